// Program folders and headless runs of the game binary for whole-screen tests.
#include "tests/screens/screen_harness.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "menus/settings.h"

namespace screen_harness {

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Every program folder holds a copy of the program and the content (about 50 MB), and a whole
// run makes a few hundred of them: they are removed when the test process ends with every test
// passed. A failed test keeps its folders (captures and output.txt) for a look, and so does every
// test when PLEKTORA_KEEP_TEST_FOLDERS is set.
std::vector<std::string>& MadeFolders() {
    static std::vector<std::string> folders;
    return folders;
}

class RemoveProgramFolders : public ::testing::Environment {
public:
    void TearDown() override {
        if (std::getenv("PLEKTORA_KEEP_TEST_FOLDERS") != nullptr) return;
        if (!::testing::UnitTest::GetInstance()->Passed()) return;
        for (const std::string& root : MadeFolders()) Shell("rm -rf " + Quote(root));
    }
};

// The environment is registered before main runs the tests; gtest owns it afterwards.
[[maybe_unused]] ::testing::Environment* const removeProgramFolders =
    ::testing::AddGlobalTestEnvironment(new RemoveProgramFolders);

}  // namespace

std::string ContentDir() { return PLEKTORA_CONTENT_DIR; }

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    // A test's own file that did not reach the disk (a full disk, say) ends the test with the reason.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string MakeProgramFolder(const std::string& testName, const FolderOptions& options) {
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps two test runs at the same time (two build folders) apart.
    const std::string root = std::string(tmp != nullptr ? tmp : "/tmp") + "/plektora-screen-" + testName + "-" +
                             std::to_string(getpid());
    Shell("rm -rf " + Quote(root));
    // Laid out as ./run.sh lays out a player's program folder, with its first-time conf/key.conf.
    if (Shell(Quote(std::string(PLEKTORA_SOURCE_DIR) + "/scripts/layout.sh") + " " + Quote(PLEKTORA_BUILD_DIR) + " " +
              Quote(root)) != 0) {
        // Without its program folder the test has nothing to run (a full disk, say): it ends here.
        throw std::runtime_error("scripts/layout.sh failed for " + root);
    }
    if (!options.content) Shell("cd " + Quote(root) + " && rm -rf img sound KD KD.gvp");
    if (!options.demoSongs) Shell("rm -rf " + Quote(root + "/data") + " && mkdir " + Quote(root + "/data"));
    if (std::find(MadeFolders().begin(), MadeFolders().end(), root) == MadeFolders().end()) MadeFolders().push_back(root);
    return root;
}

RunResult RunGameHeadless(const std::string& root, const RunOptions& options) {
    RunResult result;
    result.captureDir = root + "/captures";
    // Without a LANGUAGE line in conf/set.conf the game follows the locale; the tests' runs see none,
    // so such a run is in Japanese whatever the machine's locale.
    std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG " + options.environment + " timeout " +
                          std::to_string(options.timeoutSeconds) + " " + Quote(PLEKTORA_BINARY) +
                          " --root " + Quote(root) + " --headless --max-frames " + std::to_string(options.maxFrames);
    if (!options.script.empty()) {
        WriteText(root + "/script.txt", options.script);
        command += " --input " + Quote(root + "/script.txt");
    }
    if (!options.captureFrames.empty()) {
        command += " --capture " + Quote(result.captureDir) + " --capture-frames " + Quote(options.captureFrames);
    }
    for (const std::string& arg : options.extraArgs) command += " " + Quote(arg);
    const std::string outputFile = root + "/output.txt";
    result.exitCode = Shell(command + " > " + Quote(outputFile) + " 2>&1");
    result.output = ReadText(outputFile);
    return result;
}

std::string CapturePath(const RunResult& run, int64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
    return run.captureDir + name;
}

Picture LoadPicture(const std::string& pngPath) {
    Picture picture;
    SDL_Surface* loaded = IMG_Load(pngPath.c_str());
    if (loaded == nullptr) return picture;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return picture;
    picture.width = rgb->w;
    picture.height = rgb->h;
    picture.pixels.resize(static_cast<size_t>(rgb->w) * rgb->h);
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) picture.pixels[static_cast<size_t>(y) * rgb->w + x] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(rgb);
    return picture;
}

PlayKeys DefaultPlayKeys(const std::string& root) {
    const Bindings bindings = ParseBindingsText(ReadText(root + "/conf/key.conf"));
    auto name = [&bindings](int function) {
        EXPECT_EQ(bindings[function].kind, 2) << kFunctionNames[function];
        std::string n = KeyboardKeyTable[std::clamp(bindings[function].value, 0, kKeyboardKeyCount - 1)].name;
        n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
        return n;
    };
    PlayKeys keys;
    for (int lane = 0; lane < 5; ++lane) keys.fret[lane] = name(kFuncR + lane);
    keys.pickUp = name(kFuncPickUp);
    keys.pickDown = name(kFuncPickDown);
    keys.wailing = name(kFuncWailing);
    return keys;
}

std::string PickStroke(int32_t ms, int wantLanes, int laneCount, bool* held, int stroke, const PlayKeys& keys) {
    const std::string at = "play " + std::to_string(ms) + " key ";
    std::string script;
    for (int lane = 0; lane < laneCount; ++lane) {
        const bool want = (wantLanes >> lane) & 1;
        if (want == held[lane]) continue;
        script += at + (want ? "down " : "up ") + keys.fret[lane] + "\n";
        held[lane] = want;
    }
    const bool up = stroke % 2 == 0;
    script += at + "up " + (up ? keys.pickDown : keys.pickUp) + "\n";
    script += at + "down " + (up ? keys.pickUp : keys.pickDown) + "\n";
    return script;
}

}  // namespace screen_harness
