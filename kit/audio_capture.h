// Recording of what the headless run's virtual sound device plays, so that tests can check what a
// player hears. Sample n of the recording sounds at n x 1000 / 44100 ms of the kit clock (KitNow),
// counted from KitInit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Set before KitInit, for a headless run; empty records nothing. The mixed output (44.1 kHz stereo
// 16-bit) goes to a WAV file when the kit ends (KitEnd), through the atomic writer.
void KitCaptureAudio(const std::string& wavPath);

namespace kitint {

// The longest recording kept (20 minutes, about 200 MB in memory); later sound is not recorded.
constexpr int64_t kCaptureMaxSeconds = 1200;

// A canonical 44-byte-header PCM WAV file of interleaved signed 16-bit samples.
std::string WavFileBytes(const std::vector<int16_t>& interleaved, int32_t rate, int channels);

}  // namespace kitint
