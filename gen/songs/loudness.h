// Loudness of the generator's music: measured with FFmpeg's ebur128 filter (integrated loudness
// after ITU-R BS.1770 / EBU R 128 and the 4x oversampled true peak), and brought to a target with
// a gain and a look-ahead peak limiter.
#pragma once

#include <cstddef>
#include <string>

#include "gen/songs/synth.h"

struct LoudnessReading {
    bool ok = false;
    double integratedLufs = -70.0;  // the filter's floor for silence
    double truePeakDbtp = -144.0;   // the highest channel's true peak
};

// Integrated loudness only is quicker: the true peak needs the signal oversampled.
enum class PeakMeasure { None, TruePeak };

// `interleaved` holds frames * channels samples (-1 .. 1) at `sampleRate`.
LoudnessReading MeasureInterleavedLoudness(const float* interleaved, size_t frames, int channels, int sampleRate,
                                           PeakMeasure peak);
LoudnessReading MeasureLoudness(const StereoBuffer& buffer, PeakMeasure peak);

// Integrated loudness (LUFS) by the same rules (K-weighting, 400 ms blocks every 100 ms, absolute
// and relative gates) computed here directly at the buffer's rate: quick enough to balance parts
// and steer the mastering, with FFmpeg's reading as the final word.
double QuickLoudness(const StereoBuffer& buffer);

// Look-ahead limiter: the gain falls linearly over `attackSeconds` before a sample that would pass
// `ceiling` (linear sample peak) and recovers over about `releaseSeconds`; samples at or under
// the ceiling everywhere leave the buffer untouched.
void LimitPeaks(StereoBuffer& buffer, float ceiling, double attackSeconds, double releaseSeconds);

// Scales and limits the buffer until its integrated loudness is within 0.15 LU of `targetLufs` and
// its true peak is at or below `ceilingDbtp`. False with a message in `error` when the
// measurement fails or the target cannot be reached.
bool MasterToLoudness(StereoBuffer& buffer, double targetLufs, double ceilingDbtp, std::string& error);
