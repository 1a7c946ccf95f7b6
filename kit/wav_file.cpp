// The WAV file of a recording: RIFF header, "fmt " chunk for 16-bit PCM, "data" chunk.
#include <string>

#include "kit/audio_capture.h"

namespace kitint {

namespace {

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavFileBytes(const std::vector<int16_t>& interleaved, int32_t rate, int channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(int16_t));
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    PutLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLittleEndian(out, 16, 4);   // size of the format chunk
    PutLittleEndian(out, 1, 2);    // PCM
    PutLittleEndian(out, static_cast<uint32_t>(channels), 2);
    PutLittleEndian(out, static_cast<uint32_t>(rate), 4);
    PutLittleEndian(out, static_cast<uint32_t>(rate) * blockAlign, 4);
    PutLittleEndian(out, blockAlign, 2);
    PutLittleEndian(out, 16, 2);   // bits per sample
    out += "data";
    PutLittleEndian(out, dataBytes, 4);
    for (const int16_t sample : interleaved) PutLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return out;
}

}  // namespace kitint
