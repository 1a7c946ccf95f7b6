// Decoding of sound and movie files with FFmpeg and of pictures with SDL_image for the kit's sound,
// movie and image parts. FFmpeg and SDL types stay inside media_decode.cpp and media_picture.cpp;
// this header is for kit/ (and its tests) only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kitint {

// The largest picture or movie frame the kit decodes: a hostile file that declares more is refused
// before anything is allocated. 2^26 pixels take 256 MiB at 32 bits.
constexpr int64_t kMaxDecodedSide = 16384;
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 26;
bool IsDecodableSize(int64_t width, int64_t height);
// The longest sound kept: 2^26 frames (about 25 minutes at 44.1 kHz, 256 MiB); the rest is cut.
constexpr int64_t kMaxDecodedSoundFrames = int64_t{1} << 26;

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kBmp };
struct PictureHeader {
    PictureFormat format = PictureFormat::kUnknown;
    int64_t width = 0;
    int64_t height = 0;
};
// The format and size a picture file declares (for a GIF the larger of its screen and its first
// image); kUnknown for any other format or a header that cannot be read.
PictureHeader ReadPictureHeader(std::string_view bytes);

// A decoded picture: 0xAARRGGBB pixels, rows top to bottom.
struct PicturePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool hasAlpha = false;   // some pixel is not opaque
};
constexpr size_t kMaxPictureFileBytes = size_t{64} << 20;
// PNG, JPEG, GIF or BMP whose declared size IsDecodableSize; false, with out empty, otherwise or
// when the decoder fails.
bool DecodePictureBytes(const std::string& bytes, PicturePixels& out);
bool DecodePictureFile(const std::string& path, PicturePixels& out);

// A whole sound in memory: interleaved stereo signed 16-bit at the file's own rate. s16 keeps a
// two-minute 44.1 kHz song at about 21 MB.
struct SoundPcm {
    int32_t sampleRate = 0;
    std::vector<int16_t> samples;
    // False while a worker still decodes the rest: the mixer then holds a buffer that reaches the
    // end of what is there (silent) instead of stopping or wrapping.
    bool complete = true;
    int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// Decodes the first audio stream of a WAV, MP3 or OGG file (anything FFmpeg reads), at most
// kMaxDecodedSoundFrames of it. False, with out left empty, when the file cannot be opened or holds
// no decodable sound.
bool DecodeSoundFile(const std::string& path, SoundPcm& out);

// Song stems (the community's song.ogg, guitar.opus, ...) are decoded to one common rate and
// summed. Every stem is held to these before anything is allocated, whatever rate and length its
// file declares: a rate outside [kMinStemRate, kMaxStemRate] leaves the stem out (a WAV at 1 Hz
// would ask the resampler for 44100 frames per frame), no stem runs longer than kMaxStemSeconds,
// and all stems of a song together take at most kStemBudgetFrames decoded frames.
constexpr int32_t kMinStemRate = 4000;
constexpr int32_t kMaxStemRate = 384000;
constexpr int64_t kMaxStemSeconds = 20 * 60;
constexpr int64_t kStemBudgetFrames = int64_t{1} << 27;   // 512 MiB of stereo s16 in all
struct StemDecodeLimits {
    int32_t outRate = 44100;
    int64_t maxFrames = kMaxStemSeconds * 44100;
    std::atomic<int64_t>* budgetFrames = nullptr;   // shared by the stems of one song; taken before each growth
    const std::atomic<bool>* cancel = nullptr;      // checked between packets
};
// Decodes the file's first audio stream to interleaved stereo s16 at limits.outRate into samples.
// Returns "" or why the stem is left out ("sample rate 1 Hz", "no sound", ...); a stem cut at a
// cap keeps what was decoded up to it.
std::string DecodeSoundStem(const std::string& path, const StemDecodeLimits& limits, std::vector<int16_t>& samples);

// Every stem on a worker thread (DecodeSoundStem), then summed at 44.1 kHz (MixStemLayers).
// endRequested is asked every few milliseconds on the calling thread; true cancels the load.
// False when no stem decodes or the load was cancelled; leftOut names the stems left out and why.
bool DecodeStems(const std::vector<std::string>& paths, const std::function<bool()>& endRequested, SoundPcm& out,
                 std::vector<std::string>& leftOut);
// Sums interleaved s16 layers (of any lengths); a sum that would pass full scale turns the whole
// result down by one factor instead of clipping.
std::vector<int16_t> MixStemLayers(const std::vector<std::vector<int16_t>>& layers);

// The same decoding handed on in pieces of about kSoundChunkSamples samples as it goes, for a sound
// that plays while it is decoded. begin gets the rate and the frames the file announces (0 when
// unknown); chunk gets interleaved stereo samples in order. Either returning false stops the
// decoding. True when some sound was handed on.
constexpr size_t kSoundChunkSamples = size_t{2} * 8192;
struct SoundChunkSink {
    std::function<bool(int32_t sampleRate, int64_t expectedFrames)> begin;
    std::function<bool(const std::vector<int16_t>& samples)> chunk;
};
bool DecodeSoundFileInChunks(const std::string& path, const SoundChunkSink& sink);

// A movie file's video stream, decoded forward on demand. Pixels are 0xAARRGGBB with alpha 255.
class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // False for a file without a decodable video stream or whose frames are not IsDecodableSize.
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
