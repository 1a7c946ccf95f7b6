// Music played at another speed with its pitch kept: a Rubber Band stretcher in real-time mode fed
// from a decoded sound at the device rate. Kit-internal (the mixer's thread uses it under the
// mixer's lock); no SDL here and no Rubber Band types in the header.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/sound_mix.h"

namespace kitint {

// Speeds the practice mode offers, in percent.
constexpr int32_t kMinStretchPercent = 50;
constexpr int32_t kMaxStretchPercent = 150;

// Device frames a sound moves on per output frame, in position units (see VoiceCursor): a sound of
// playHz played at speedPercent. 44.1 kHz and 48 kHz files give whole numbers at every 5% step.
inline int32_t StretchedPlayHz(int32_t playHz, int32_t speedPercent) {
    return static_cast<int32_t>(int64_t{playHz} * speedPercent / 100);
}

// One stretcher for one playing buffer. Output frame k after Restart(from) sounds the file at
// position from + k x speed exactly: the stretcher's own start delay is padded and trimmed away.
class MusicStretcher {
public:
    MusicStretcher();
    ~MusicStretcher();
    MusicStretcher(const MusicStretcher&) = delete;
    MusicStretcher& operator=(const MusicStretcher&) = delete;

    // Starts again at the file position `fromUnits` (position units) at speedPercent.
    void Restart(const SoundPcm& pcm, int32_t speedPercent, int64_t fromUnits);
    // Adds `frames` stretched device frames at gain into out (interleaved stereo).
    void MixInto(const SoundPcm& pcm, int32_t playHz, float gain, float* out, int frames);

private:
    void Feed(const SoundPcm& pcm, int32_t playHz, int frames);
    void FeedSilence(int frames);

    struct Engine;
    std::unique_ptr<Engine> engine_;
    VoiceCursor feed_;                 // where the next frame fed to the stretcher is read
    std::vector<float> interleaved_;
    std::vector<float> left_, right_;
};

}  // namespace kitint
