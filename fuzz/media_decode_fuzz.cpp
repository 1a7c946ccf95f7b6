// libFuzzer target: the kit's media decoders on a file of any bytes: pictures (PNG, JPEG, GIF, BMP
// through the size check and SDL_image), sounds and movies (FFmpeg). The first byte picks the
// decoder and the file name's extension; for movies it also picks the times asked for. Nothing
// may crash, hang or allocate past the decoded-size caps. The file is removed after every input
// (and its temporary folder at exit).
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

extern "C" {
#include <libavutil/log.h>
}

#include "kit/media_decode.h"

namespace {

namespace fs = std::filesystem;

std::string g_root;

void RemoveRoot() {
    std::error_code ignored;
    if (!g_root.empty()) fs::remove_all(g_root, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    std::string pattern = (fs::temp_directory_path() / "plektora-fuzz-media-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kExtensions[] = {".png", ".jpg", ".gif", ".bmp", ".wav", ".mp3", ".ogg", ".mpg", ".avi"};
    const int kind = data[0] % 3;   // 0 picture, 1 sound, 2 movie
    const char* extension = kExtensions[kind == 0 ? (data[0] >> 2) % 4 : kind == 1 ? 4 + (data[0] >> 2) % 3
                                                                                      : 7 + (data[0] >> 2) % 2];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = g_root + "/main" + extension;
    std::ofstream(path, std::ios::binary) << bytes;

    // Pictures and movie frames up to the kit's cap decode in the game, but at most 2^20 pixels are
    // filled here: a run is not spent clearing memory (the cap itself has its unit tests).
    constexpr int64_t kFuzzPixels = int64_t{1} << 20;
    if (kind == 0) {
        const kitint::PictureHeader header = kitint::ReadPictureHeader(bytes);
        if (header.width > kFuzzPixels || header.height > kFuzzPixels || header.width * header.height > kFuzzPixels) {
            std::error_code ignored;
            fs::remove(path, ignored);
            return 0;
        }
        kitint::PicturePixels picture;
        if (kitint::DecodePictureFile(path, picture)) {
            assert(kitint::IsDecodableSize(picture.width, picture.height));
            assert(picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
        }
        // The same bytes straight from memory give the same answer.
        kitint::PicturePixels again;
        assert(kitint::DecodePictureBytes(bytes, again) == !picture.pixels.empty());
    } else if (kind == 1) {
        kitint::SoundPcm pcm;
        if (kitint::DecodeSoundFile(path, pcm)) {
            assert(pcm.sampleRate > 0 && !pcm.samples.empty() && pcm.samples.size() % 2 == 0);
            assert(pcm.Frames() <= kitint::kMaxDecodedSoundFrames);
        }
    } else {
        kitint::MovieDecoder movie;
        if (movie.Open(path) && int64_t{movie.Width()} * movie.Height() <= kFuzzPixels) {
            assert(kitint::IsDecodableSize(movie.Width(), movie.Height()));
            // Forward, far ahead (a seek), and back again.
            const int64_t times[] = {0, 40, 1000 + (data[0] >> 4) * 500, 20, 100000};
            for (const int64_t ms : times) movie.FrameAt(ms);
            movie.ReachedEnd();
            movie.CurrentFrameEndMs();
        }
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    return 0;
}
