// Loudness measurement through libavfilter's ebur128, and the gain and limiter of the music's mastering.
#include "gen/songs/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

struct FilterSession {
    AVFilterGraph* graph = nullptr;
    AVFrame* frame = nullptr;
    ~FilterSession() {
        av_frame_free(&frame);
        avfilter_graph_free(&graph);
    }
};

double DbOf(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -144.0; }
double LinearOf(double db) { return std::pow(10.0, db / 20.0); }

// Reads the running values the filter attaches to a frame; they hold for everything fed so far.
void ReadMetadata(const AVFrame* frame, int channels, bool truePeak, LoudnessReading& reading) {
    const AVDictionaryEntry* integrated = av_dict_get(frame->metadata, "lavfi.r128.I", nullptr, 0);
    if (!integrated) return;
    reading.integratedLufs = std::strtod(integrated->value, nullptr);
    if (!truePeak) return;
    double peak = 0.0;
    for (int ch = 0; ch < channels; ++ch) {
        const std::string key = "lavfi.r128.true_peaks_ch" + std::to_string(ch);
        const AVDictionaryEntry* e = av_dict_get(frame->metadata, key.c_str(), nullptr, 0);
        if (e) peak = std::max(peak, std::strtod(e->value, nullptr));
    }
    reading.truePeakDbtp = DbOf(peak);
}

}  // namespace

LoudnessReading MeasureLoudness(const float* interleaved, size_t frames, int channels, int sampleRate,
                                bool truePeak) {
    LoudnessReading reading;
    if (channels < 1 || channels > 8 || sampleRate <= 0) return reading;
    // The filter prints a summary of every measurement at its end; the reading is all we want.
    av_log_set_level(AV_LOG_ERROR);
    FilterSession s;
    s.graph = avfilter_graph_alloc();
    s.frame = av_frame_alloc();
    if (!s.graph || !s.frame) return reading;
    // One thread per graph: the generator measures two songs at a time already.
    s.graph->nb_threads = 1;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    const std::string sourceArgs = "sample_rate=" + std::to_string(sampleRate) +
                                   ":sample_fmt=flt:channel_layout=" + layoutName +
                                   ":time_base=1/" + std::to_string(sampleRate);
    AVFilterContext* source = nullptr;
    AVFilterContext* meter = nullptr;
    AVFilterContext* sink = nullptr;
    const std::string meterArgs = std::string("metadata=1:peak=") + (truePeak ? "true" : "none");
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr,
                                     s.graph) < 0 ||
        avfilter_graph_create_filter(&meter, avfilter_get_by_name("ebur128"), "meter", meterArgs.c_str(), nullptr,
                                     s.graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, s.graph) <
            0 ||
        avfilter_link(source, 0, meter, 0) < 0 || avfilter_link(meter, 0, sink, 0) < 0 ||
        avfilter_graph_config(s.graph, nullptr) < 0) {
        return reading;
    }
    auto drain = [&]() {
        for (;;) {
            const int r = av_buffersink_get_frame(sink, s.frame);
            if (r < 0) return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
            ReadMetadata(s.frame, channels, truePeak, reading);
            av_frame_unref(s.frame);
        }
    };
    constexpr size_t kChunk = 4096;
    for (size_t pos = 0; pos < frames; pos += kChunk) {
        const size_t n = std::min(kChunk, frames - pos);
        AVFrame* in = av_frame_alloc();
        if (!in) return reading;
        in->nb_samples = static_cast<int>(n);
        in->format = AV_SAMPLE_FMT_FLT;
        in->sample_rate = sampleRate;
        in->pts = static_cast<int64_t>(pos);
        if (av_channel_layout_copy(&in->ch_layout, &layout) < 0 || av_frame_get_buffer(in, 0) < 0) {
            av_frame_free(&in);
            return reading;
        }
        std::memcpy(in->data[0], interleaved + pos * static_cast<size_t>(channels),
                    n * static_cast<size_t>(channels) * sizeof(float));
        const int added = av_buffersrc_add_frame(source, in);
        av_frame_free(&in);
        if (added < 0 || !drain()) return reading;
    }
    if (av_buffersrc_add_frame(source, nullptr) < 0 || !drain()) return reading;
    reading.ok = true;
    return reading;
}

LoudnessReading MeasureLoudness(const StereoBuffer& buffer, bool truePeak) {
    std::vector<float> interleaved(buffer.Frames() * 2);
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        interleaved[2 * i] = buffer.left[i];
        interleaved[2 * i + 1] = buffer.right[i];
    }
    return MeasureLoudness(interleaved.data(), buffer.Frames(), 2, kSampleRate, truePeak);
}

void LimitPeaks(StereoBuffer& buffer, float ceiling, double attackSeconds, double releaseSeconds) {
    const size_t n = buffer.Frames();
    if (n == 0 || ceiling <= 0.0f) return;
    const size_t attack = std::max<size_t>(1, static_cast<size_t>(attackSeconds * kSampleRate));
    // The gain each sample needs on its own.
    std::vector<float> gain(n);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const float peak = std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i]));
        gain[i] = peak > ceiling ? ceiling / peak : 1.0f;
        any |= peak > ceiling;
    }
    if (!any) return;
    // Smallest need over the next `attack` samples (a sliding minimum), then an instant fall and a
    // slow rise back to 1.
    std::vector<float> held(n);
    std::deque<size_t> window;
    for (size_t i = n; i-- > 0;) {
        while (!window.empty() && gain[window.back()] >= gain[i]) window.pop_back();
        window.push_back(i);
        while (window.front() > i + attack) window.pop_front();
        held[i] = gain[window.front()];
    }
    const double rise = 1.0 - std::exp(-1.0 / (std::max(releaseSeconds, 0.001) * kSampleRate));
    double level = 1.0;
    for (size_t i = 0; i < n; ++i) {
        level = std::min<double>(held[i], level + (1.0 - level) * rise);
        held[i] = static_cast<float>(level);
    }
    // The average over the last attack + 1 samples: every sample in that span stands at most
    // `attack` before this one, so its held gain is already at or below what this sample needs,
    // and the gain ramps instead of stepping.
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += held[i];
        if (i > attack) sum -= held[i - attack - 1];
        const size_t count = std::min(i + 1, attack + 1);
        // Without this the missing samples before the start would count as gain 1.
        const double g = (sum + static_cast<double>(attack + 1 - count)) / static_cast<double>(attack + 1);
        const float applied = static_cast<float>(std::min<double>(g, gain[i]));
        buffer.left[i] *= applied;
        buffer.right[i] *= applied;
    }
}

bool MasterToLoudness(StereoBuffer& buffer, double targetLufs, double ceilingDbtp, std::string& error) {
    const StereoBuffer raw = buffer;
    LoudnessReading reading = MeasureLoudness(raw, false);
    if (!reading.ok || reading.integratedLufs <= -69.0) {
        error = "cannot measure the loudness of the mix";
        return false;
    }
    double gainDb = targetLufs - reading.integratedLufs;
    // The limiter works on sample peaks; true peaks between samples lie a little higher, so its
    // ceiling starts under the true-peak ceiling and comes down further if the measurement says so.
    double limitDb = ceilingDbtp - 0.3;
    for (int attempt = 0; attempt < 8; ++attempt) {
        buffer = raw;
        const float scale = static_cast<float>(LinearOf(gainDb));
        for (size_t i = 0; i < buffer.Frames(); ++i) {
            buffer.left[i] *= scale;
            buffer.right[i] *= scale;
        }
        LimitPeaks(buffer, static_cast<float>(LinearOf(limitDb)), 0.004, 0.08);
        reading = MeasureLoudness(buffer, true);
        if (!reading.ok) {
            error = "cannot measure the loudness of the mix";
            return false;
        }
        const double missing = targetLufs - reading.integratedLufs;
        const double over = reading.truePeakDbtp - ceilingDbtp;
        if (std::fabs(missing) <= 0.1 && over <= 0.0) return true;
        gainDb += missing;
        if (over > 0.0) limitDb -= over + 0.05;
    }
    error = "cannot reach " + std::to_string(targetLufs) + " LUFS under " + std::to_string(ceilingDbtp) +
            " dBTP (at " + std::to_string(reading.integratedLufs) + " LUFS, " +
            std::to_string(reading.truePeakDbtp) + " dBTP)";
    return false;
}
