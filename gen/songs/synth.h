// Sound for the generator: a stereo sample buffer with mixing, levels and fades, and the filter the
// effect sounds are built with. Plain C++ only; encoding to files lives in media_encode.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;
    size_t Frames() const { return left.size(); }
    void Resize(size_t frames) {
        left.resize(frames, 0.0f);
        right.resize(frames, 0.0f);
    }
};

// Adds a mono voice at startFrame with a gain and a pan (-1 left .. 1 right); the buffer grows as needed.
void MixVoice(StereoBuffer& out, size_t startFrame, const std::vector<float>& voice, float gain, float pan);
// Scales the whole buffer so that its largest sample magnitude is `peak` (e.g. 0.89 for -1 dBFS).
void NormalisePeak(StereoBuffer& buffer, float peak);
float PeakOf(const StereoBuffer& buffer);
// Short fade-in/out at the ends so a file never starts or stops with a click.
void FadeEnds(StereoBuffer& buffer, double fadeInSeconds, double fadeOutSeconds);

// The drum sounds a score names; the band plays them on the General MIDI percussion keys.
enum class DrumKind { Kick, Snare, ClosedHat, OpenHat, Crash, Clap, Rim, Tom };

// Two-pole state-variable low-pass, one sample at a time; cutoff may change per sample.
struct LowPass {
    double low = 0.0;
    double band = 0.0;
    double Step(double input, double cutoffHz, double resonance);
};
