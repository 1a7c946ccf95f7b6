// The sound mixer's arithmetic: one playing buffer of a sound added into the device's output. No
// device, no locks, no handles; for kit/sound.cpp, its tests and benchmarks.
#pragma once

#include <cstdint>

#include "kit/media_decode.h"

namespace kitint {

constexpr int32_t kDeviceRate = 44100;

// Where one buffer of a sound stands. The position counts file frames in units of 1/kDeviceRate,
// so a buffer played at playHz moves exactly playHz units per device frame and never drifts.
struct VoiceCursor {
    int64_t posUnits = 0;
    bool playing = false;
    bool loop = false;
};

// Gain of a volume 0..255: (volume / 255)^(5/3), so 255 is 0 dB, 128 about -10 dB and 0 silent.
float VolumeGain(int volume);

// Adds `frames` device frames of the buffer into out (interleaved stereo floats) at gain, reading
// the sound at playHz (linear interpolation between file frames). A buffer that runs past the end
// wraps when looped and otherwise stops with its position at the end.
void MixVoice(const SoundPcm& pcm, int32_t playHz, float gain, VoiceCursor& voice, float* out, int frames);

// Moves the buffer on by `frames` device frames without producing sound (same end and loop rules).
void AdvanceVoice(const SoundPcm& pcm, int32_t playHz, VoiceCursor& voice, int64_t frames);

// Converts a mixed float block to signed 16-bit, clipping the sum at full scale.
void MixToS16(const float* in, int16_t* out, int samples);

// The device timeline: when each block the device asks for starts sounding, in ns of the steady
// clock. Blocks follow each other without gaps, so block n starts at origin + (frames before n) +
// baseline. A sound server asks for blocks late when the scheduler is slow and early in bursts or
// when it decides to keep more in its buffer; none of these moves its output. Only a device that
// ran dry moves it: from then on even its most prompt requests are later by the time it stood
// still. So when the earliest request of the last kTimelineWindow blocks is later than the
// baseline by more than kStallThresholdNs, the baseline moves there and the caller skips the
// playing sounds by `stallFrames`, so that the music stays with the clock. Earlier requests never
// move the output (a device clock that runs a little fast is left to the play's resync).
constexpr int kTimelineWindow = 16;
constexpr int64_t kStallThresholdNs = 2000000;

struct DeviceTimeline {
    int64_t originNs = 0;        // request moment of the first block
    int64_t framesBefore = 0;    // device frames handed out before the next block
    int64_t baselineNs = 0;      // how much later than the origin's pace the blocks sound
    int64_t recentNs[kTimelineWindow] = {};  // request moments against the origin's pace
    int recentCount = 0;
    int recentNext = 0;
    int32_t stalls = 0;          // how often the device ran dry
    int64_t stalledNs = 0;       // how long it stood still in all
    int64_t stalledFrames = 0;   // the same in whole frames, as skipped so far
};

struct TimelineBlock {
    int64_t startNs = 0;         // when the block starts sounding
    int64_t stallFrames = 0;     // device frames the device stood still before it (0: none)
};

// The device asks at `nowNs` for the next block of `frames` frames.
TimelineBlock NextTimelineBlock(DeviceTimeline& t, int64_t nowNs, int frames);

// How many buffers of a sound are playing right now (-1 for a bad handle).
int SoundBuffersPlaying(int sound);

}  // namespace kitint
