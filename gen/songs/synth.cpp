// The sample buffer of the generator's sounds: mixing, levels, fades and a low-pass filter.
#include "gen/songs/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Negative durations count as zero frames.
size_t FramesFor(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate); }

}  // namespace

double LowPass::Step(double input, double cutoffHz, double resonance) {
    // The cutoff is capped at a fifth of the sample rate (8820 Hz), which keeps the coefficient f
    // at or below 2·sin(0.2π) ≈ 1.18.
    const double f = 2.0 * std::sin(kPi * std::min(cutoffHz, kSampleRate * 0.2) / kSampleRate);
    // Damping q is 1 − resonance kept within 0.05..1, e.g. resonance 0.75 gives q = 0.25.
    const double q = std::clamp(1.0 - resonance, 0.05, 1.0);
    // low and band persist between calls, so each voice needs its own LowPass, fed one sample per
    // call in order.
    const double high = input - low - q * band;
    band += f * high;
    low += f * band;
    return low;
}

void MixVoice(StereoBuffer& out, size_t startFrame, const std::vector<float>& voice, float gain, float pan) {
    if (out.Frames() < startFrame + voice.size()) out.Resize(startFrame + voice.size());
    // Equal-power pan: pan −1 gives angle 0 (left gain·√2, right 0), and pan 0 gives about gain on
    // both sides; pans outside −1..1 are clamped.
    const float angle = static_cast<float>((std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi / 4.0);
    const float gl = gain * std::cos(angle) * 1.41421356f;
    const float gr = gain * std::sin(angle) * 1.41421356f;
    for (size_t i = 0; i < voice.size(); ++i) {
        out.left[startFrame + i] += voice[i] * gl;
        out.right[startFrame + i] += voice[i] * gr;
    }
}

float PeakOf(const StereoBuffer& buffer) {
    float peak = 0.0f;
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        peak = std::max(peak, std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i])));
    }
    return peak;
}

void NormalisePeak(StereoBuffer& buffer, float peak) {
    const float current = PeakOf(buffer);
    // A silent or empty buffer is left as it is, avoiding a division by zero.
    if (current <= 0.0f) return;
    const float scale = peak / current;
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        buffer.left[i] *= scale;
        buffer.right[i] *= scale;
    }
}

void FadeEnds(StereoBuffer& buffer, double fadeInSeconds, double fadeOutSeconds) {
    const size_t n = buffer.Frames();
    const size_t in = std::min(n, FramesFor(fadeInSeconds));
    const size_t out = std::min(n, FramesFor(fadeOutSeconds));
    for (size_t i = 0; i < in; ++i) {
        // Fade-in gain rises from 0 at the first frame; the fade-out mirrors this from the last
        // frame, which gets 0. In a buffer shorter than both fades the two ramps overlap and
        // multiply.
        const float g = static_cast<float>(i) / static_cast<float>(in);
        buffer.left[i] *= g;
        buffer.right[i] *= g;
    }
    for (size_t i = 0; i < out; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(out);
        buffer.left[n - 1 - i] *= g;
        buffer.right[n - 1 - i] *= g;
    }
}
