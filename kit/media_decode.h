// Decoding of sound and movie files with FFmpeg for the kit's sound and movie parts. FFmpeg types
// stay inside media_decode.cpp; this header is for kit/ (and its tests) only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kitint {

// A whole sound in memory: interleaved stereo signed 16-bit at the file's own rate. s16 keeps a
// two-minute 44.1 kHz song at about 21 MB.
struct SoundPcm {
    int32_t sampleRate = 0;
    std::vector<int16_t> samples;
    int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// Decodes the first audio stream of a WAV, MP3 or OGG file (anything FFmpeg reads). False, with out
// left empty, when the file cannot be opened or holds no decodable sound.
bool DecodeSoundFile(const std::string& path, SoundPcm& out);

// A movie file's video stream, decoded forward on demand. Pixels are 0xAARRGGBB with alpha 255.
class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    bool Open(const std::string& path);
    int Width() const;
    int Height() const;
    // The picture shown at ms (the last frame whose time is at most ms), decoding forward from the
    // current frame; moving backwards or far ahead seeks the demuxer. nullptr before the first frame.
    const uint32_t* FrameAt(int64_t ms);
    // True once the decoder has run out of frames after the current one.
    bool ReachedEnd() const;
    // Time at which the current (last) frame stops being shown.
    int64_t CurrentFrameEndMs() const;
    // Frames decoded since Open (to check that moving forward decodes each frame once).
    int64_t DecodedFrames() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kitint
