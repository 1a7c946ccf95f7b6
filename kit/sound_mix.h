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

// How many buffers of a sound are playing right now (-1 for a bad handle).
int SoundBuffersPlaying(int sound);

}  // namespace kitint
