// libFuzzer target: a community song's stems through the kit's stem path (decode under the caps,
// resample, sum). The first byte picks how many stems (1 to 3) and their file endings; the rest is
// split evenly among them. Nothing may crash, hang or allocate past the stem caps, whatever rate or
// length a file declares. The files are removed after every input (and their folder at exit).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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
    std::string pattern = (fs::temp_directory_path() / "plektora-fuzz-stems-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kExtensions[] = {".wav", ".ogg", ".opus", ".mp3"};
    const int count = 1 + data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t share = bytes.size() / static_cast<size_t>(count);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = g_root + "/stem" + std::to_string(i) + kExtensions[(data[0] >> (2 + 2 * i)) % 4];
        const size_t from = share * static_cast<size_t>(i);
        std::ofstream(path, std::ios::binary) << bytes.substr(from, i + 1 == count ? std::string::npos : share);
        paths.push_back(path);
    }
    kitint::SoundPcm pcm;
    std::vector<std::string> leftOut;
    if (kitint::DecodeStems(paths, {}, pcm, leftOut)) {
        if (pcm.sampleRate != 44100) std::abort();
        if (pcm.Frames() > kitint::kMaxStemSeconds * 44100) std::abort();
    }
    for (const std::string& path : paths) ::unlink(path.c_str());
    return 0;
}
