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

LoudnessReading MeasureInterleavedLoudness(const float* interleaved, size_t frames, int channels, int sampleRate,
                                           PeakMeasure peak) {
    const bool truePeak = peak == PeakMeasure::TruePeak;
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

LoudnessReading MeasureLoudness(const StereoBuffer& buffer, PeakMeasure peak) {
    std::vector<float> interleaved(buffer.Frames() * 2);
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        interleaved[2 * i] = buffer.left[i];
        interleaved[2 * i + 1] = buffer.right[i];
    }
    return MeasureInterleavedLoudness(interleaved.data(), buffer.Frames(), 2, kSampleRate, peak);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// One biquad section in direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting (a high shelf of about +4 dB above 1.7 kHz and a high pass
// near 38 Hz), derived for any sample rate from their analogue prototypes.
Biquad ShelfStage(double rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad HighPassStage(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

}  // namespace

double QuickLoudness(const StereoBuffer& buffer) {
    const size_t step = kSampleRate / 10;  // 100 ms
    const size_t steps = buffer.Frames() / step;
    // Mean square of the K-weighted signal in every 100 ms step, both channels summed.
    std::vector<double> power(steps, 0.0);
    for (const std::vector<float>* channel : {&buffer.left, &buffer.right}) {
        Biquad shelf = ShelfStage(kSampleRate), highPass = HighPassStage(kSampleRate);
        for (size_t s = 0; s < steps; ++s) {
            double sum = 0.0;
            for (size_t i = s * step; i < (s + 1) * step; ++i) {
                const double z = highPass.Step(shelf.Step((*channel)[i]));
                sum += z * z;
            }
            power[s] += sum / static_cast<double>(step);
        }
    }
    const auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(std::max(meanSquare, 1e-30)); };
    std::vector<double> blocks;
    for (size_t s = 0; s + 4 <= steps; ++s) {
        const double block = (power[s] + power[s + 1] + power[s + 2] + power[s + 3]) / 4.0;
        if (lufs(block) > -70.0) blocks.push_back(block);
    }
    if (blocks.empty()) return -70.0;
    double sum = 0.0;
    for (const double b : blocks) sum += b;
    const double relativeGate = lufs(sum / static_cast<double>(blocks.size())) - 10.0;
    double gated = 0.0;
    size_t count = 0;
    for (const double b : blocks) {
        if (lufs(b) > relativeGate) {
            gated += b;
            ++count;
        }
    }
    return count ? lufs(gated / static_cast<double>(count)) : -70.0;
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
    const double rawLoudness = QuickLoudness(raw);
    if (rawLoudness <= -69.0) {
        error = "the mix is silent";
        return false;
    }
    // The gain is steered by the quick meter; each candidate that meets it goes to FFmpeg's meter,
    // whose reading decides and corrects the quick one's small difference.
    double gainDb = targetLufs - rawLoudness;
    double offsetDb = 0.0;  // FFmpeg's reading minus the quick one
    // The limiter works on sample peaks; true peaks between samples lie a little higher, so its
    // ceiling starts under the true-peak ceiling and comes down further if the measurement says so.
    double limitDb = ceilingDbtp - 0.5;
    LoudnessReading reading;
    int checks = 0;
    for (int attempt = 0; attempt < 24 && checks < 6; ++attempt) {
        buffer = raw;
        const float scale = static_cast<float>(LinearOf(gainDb));
        for (size_t i = 0; i < buffer.Frames(); ++i) {
            buffer.left[i] *= scale;
            buffer.right[i] *= scale;
        }
        LimitPeaks(buffer, static_cast<float>(LinearOf(limitDb)), 0.004, 0.08);
        const double quickMissing = targetLufs - (QuickLoudness(buffer) + offsetDb);
        if (std::fabs(quickMissing) > 0.05) {
            gainDb += quickMissing;
            continue;
        }
        reading = MeasureLoudness(buffer, PeakMeasure::TruePeak);
        ++checks;
        if (!reading.ok) {
            error = "cannot measure the loudness of the mix";
            return false;
        }
        offsetDb = reading.integratedLufs - QuickLoudness(buffer);
        const double missing = targetLufs - reading.integratedLufs;
        const double over = reading.truePeakDbtp - ceilingDbtp;
        if (std::fabs(missing) <= 0.15 && over <= 0.0) return true;
        gainDb += missing;
        if (over > 0.0) limitDb -= over + 0.05;
    }
    error = "cannot reach " + std::to_string(targetLufs) + " LUFS under " + std::to_string(ceilingDbtp) +
            " dBTP (at " + std::to_string(reading.integratedLufs) + " LUFS, " +
            std::to_string(reading.truePeakDbtp) + " dBTP)";
    return false;
}
