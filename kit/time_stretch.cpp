// The Rubber Band stretcher behind MusicStretcher: real-time mode with the finer engine. The faster
// engine costs half as much but wavers a pure tone by a few Hz when it speeds music up; the finer
// one holds it and still takes about a tenth of a core at 75% (bench/kit_media_bench, Stretch).
#include "kit/time_stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace kitint {

namespace {
constexpr int kFeedBlock = 512;
constexpr auto kOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime |
                          RubberBand::RubberBandStretcher::OptionEngineFiner;
}  // namespace

struct MusicStretcher::Engine {
    RubberBand::RubberBandStretcher stretcher{static_cast<size_t>(kDeviceRate), 2, kOptions};
    int64_t trimLeft = 0;   // output frames of the start delay still to throw away
};

MusicStretcher::MusicStretcher() : engine_(std::make_unique<Engine>()) {
    engine_->stretcher.setMaxProcessSize(kFeedBlock);
}

MusicStretcher::~MusicStretcher() = default;

void MusicStretcher::Restart(const SoundPcm& pcm, int32_t speedPercent, int64_t fromUnits) {
    auto& s = engine_->stretcher;
    s.reset();
    s.setTimeRatio(100.0 / std::clamp(speedPercent, kMinStretchPercent, kMaxStretchPercent));
    feed_.posUnits = std::clamp<int64_t>(fromUnits, 0, pcm.Frames() * kDeviceRate);
    feed_.playing = feed_.posUnits < pcm.Frames() * kDeviceRate;
    feed_.loop = false;
    // The pad makes the first input frame come out at output frame StartDelay; trimmed below.
    FeedSilence(static_cast<int>(s.getPreferredStartPad()));
    engine_->trimLeft = static_cast<int64_t>(s.getStartDelay());
}

void MusicStretcher::FeedSilence(int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kFeedBlock);
        left_.assign(n, 0.0f);
        right_.assign(n, 0.0f);
        const float* channels[2] = {left_.data(), right_.data()};
        engine_->stretcher.process(channels, static_cast<size_t>(n), false);
        frames -= n;
    }
}

void MusicStretcher::Feed(const SoundPcm& pcm, int32_t playHz, int frames) {
    interleaved_.assign(2 * static_cast<size_t>(frames), 0.0f);
    // The file read at the device rate (past its end: silence, so the tail still comes out).
    MixVoice(pcm, playHz, 1.0f, feed_, interleaved_.data(), frames);
    left_.resize(frames);
    right_.resize(frames);
    for (int i = 0; i < frames; ++i) {
        left_[i] = interleaved_[2 * i];
        right_[i] = interleaved_[2 * i + 1];
    }
    const float* channels[2] = {left_.data(), right_.data()};
    engine_->stretcher.process(channels, static_cast<size_t>(frames), false);
}

void MusicStretcher::MixInto(const SoundPcm& pcm, int32_t playHz, float gain, float* out, int frames) {
    auto& s = engine_->stretcher;
    int done = 0;
    while (done < frames) {
        int available = s.available();
        if (available <= 0) {
            const size_t wanted = std::clamp<size_t>(s.getSamplesRequired(), 1, kFeedBlock);
            Feed(pcm, playHz, static_cast<int>(wanted));
            continue;
        }
        if (engine_->trimLeft > 0) {
            const int n = static_cast<int>(std::min<int64_t>(engine_->trimLeft, available));
            left_.resize(n);
            right_.resize(n);
            float* channels[2] = {left_.data(), right_.data()};
            s.retrieve(channels, static_cast<size_t>(n));
            engine_->trimLeft -= n;
            continue;
        }
        const int n = std::min(available, frames - done);
        left_.resize(n);
        right_.resize(n);
        float* channels[2] = {left_.data(), right_.data()};
        const int got = static_cast<int>(s.retrieve(channels, static_cast<size_t>(n)));
        for (int i = 0; i < got; ++i) {
            out[2 * (done + i)] += left_[i] * gain;
            out[2 * (done + i) + 1] += right_[i] * gain;
        }
        done += got;
        if (got == 0) break;
    }
}

}  // namespace kitint
