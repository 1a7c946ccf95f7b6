// libFuzzer target: bytes as a downloaded update archive through the real reader, the entry checks
// and the extraction into a temporary program folder, then the removal of the extracted data/ and
// conf/ and the installation. Nothing may land outside the program folder, the program file must
// stay whole, and the folder is removed after every input (and the temporary folder at exit).
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "update/update_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kTop = "PlektoraVX_1_3_2";
const std::string kOldProgram = "old program";
std::string g_root;

void RemoveRoot() {
    std::error_code ignored;
    if (!g_root.empty()) fs::remove_all(g_root, ignored);
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "plektora-fuzz-archive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string game = g_root + "/game";
    std::error_code ignored;
    fs::remove_all(game, ignored);
    fs::create_directories(game + "/temp");
    fs::create_directories(game + "/data");
    Write(game + "/PlektoraVX", kOldProgram);
    const std::string archive = game + "/temp/plektora.zip";
    Write(archive, std::string(reinterpret_cast<const char*>(data), size));

    ArchiveLimits limits;
    limits.maxTotalBytes = uint64_t{64} << 20;   // the input is small; a bomb is refused well before this
    const std::string extraction = game + "/temp/" + kTop;
    const bool extracted = ExtractArchive(game + "/temp", archive, kTop, limits);
    // Only the top folder (and the archive) may be in temp/, and nothing beside the program folder.
    for (const auto& entry : fs::directory_iterator(game + "/temp")) {
        const std::string name = entry.path().filename().string();
        assert(name == "plektora.zip" || name == kTop);
    }
    for (const auto& entry : fs::directory_iterator(g_root)) assert(entry.path().filename() == "game");
    if (extracted) {
        assert(fs::is_regular_file(extraction + "/PlektoraVX"));
        if (RemoveTree(extraction + "/data") && RemoveTree(extraction + "/conf")) {
            const std::string newProgram = Read(extraction + "/PlektoraVX");
            const bool installed = InstallExtractedTree(extraction, game);
            const std::string program = Read(game + "/PlektoraVX");
            assert(program == (installed ? newProgram : kOldProgram));
            assert(fs::is_directory(game + "/data") && fs::is_empty(game + "/data"));
        }
    }
    for (const auto& entry : fs::directory_iterator(g_root)) assert(entry.path().filename() == "game");
    fs::remove_all(game, ignored);
    return 0;
}
