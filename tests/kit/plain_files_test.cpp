// Pictures, sounds, movies and fonts that are not plain files: a FIFO (or a link to one) in place of
// the file must fail the load at once, as a missing file does, while the plain file loads. A sound
// file that is really a playlist naming a FIFO must not reach it either. Each load runs in a child
// process with a deadline, so a load that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "kit/kit.h"
#include "tests/kit/media_fixtures.h"

namespace {

// A 2x1 PNG: one red and one blue pixel.
const char kTinyPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00"
    "\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23"
    "\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Runs load in a child process: 0 when it gave `expected` within the deadline, else the reason.
std::string LoadInChild(const std::function<bool()>& load, bool expected) {
    const pid_t child = fork();
    if (child == 0) _exit(load() == expected ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "still blocked after 15 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status)) return "crashed";
    if (WEXITSTATUS(status) != 0) return expected ? "did not load" : "loaded";
    return "";
}

class PlainFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-plain-files");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

}  // namespace

TEST_F(PlainFiles, FifosInPlaceOfPicturesSoundsMoviesAndFontsFailAtOnceWhilePlainFilesLoad) {
    const std::string& dir = folder_;
    const struct Case {
        const char* name;
        std::string file;
        std::function<void(const std::string&)> makePlain;
        std::function<bool(const std::string&)> load;
    } cases[] = {
        {"picture", "main.png", [](const std::string& p) { WriteBytes(p, std::string(kTinyPng, sizeof kTinyPng - 1)); },
         [](const std::string& p) {
             int w = 0, h = 0;
             const int image = KitLoadImage(p.c_str());
             return image != -1 && KitImageSize(image, &w, &h) == 0 && w == 2 && h == 1;
         }},
        {"picture cells", "cells.png", [](const std::string& p) { WriteBytes(p, std::string(kTinyPng, sizeof kTinyPng - 1)); },
         [](const std::string& p) {
             int cells[2] = {-1, -1};
             KitLoadImageCells(p.c_str(), 2, 2, 1, 1, 1, cells);
             return cells[0] != -1 && cells[1] != -1;
         }},
        {"sound", "main.wav",
         [](const std::string& p) {
             ASSERT_TRUE(media_fixtures::WriteWav(p, 22050, 2, 2205, [](int64_t f, int) { return int16_t(f % 100); }));
         },
         [](const std::string& p) { return LoadSoundMemBase(p.c_str(), 1, -1) != -1; }},
        {"movie", "main.mpg",
         [](const std::string& p) {
             ASSERT_TRUE(media_fixtures::EncodeColourMovie(p, "mpeg1video", 32, 16, 25, {{255, 0, 0}}, 5));
         },
         [](const std::string& p) { return KitLoadImage(p.c_str()) != -1; }},
        {"font", "cinecaption227.ttf",
         [](const std::string& p) { std::filesystem::copy_file(kSystemFont, p); },
         [](const std::string& p) { return KitRegisterFontFile(p.c_str()); }},
    };
    for (const Case& c : cases) {
        const std::string plain = dir + "/plain-" + c.file;
        c.makePlain(plain);
        EXPECT_EQ(LoadInChild([&] { return c.load(plain); }, true), "") << c.name << " (plain file)";

        const std::string fifo = dir + "/" + c.file;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        EXPECT_EQ(LoadInChild([&] { return c.load(fifo); }, false), "") << c.name << " (FIFO)";

        const std::string link = dir + "/link-" + c.file;
        ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
        EXPECT_EQ(LoadInChild([&] { return c.load(link); }, false), "") << c.name << " (link to a FIFO)";
    }
}

// A song pack's "main.ogg" that is a playlist: the decoder reads the one file it is given and
// opens nothing named inside it.
TEST_F(PlainFiles, ASoundFileThatIsAPlaylistOpensNothingItNames) {
    const std::string segment = folder_ + "/part.wav";
    ASSERT_EQ(mkfifo(segment.c_str(), 0644), 0);
    const std::string playlist = folder_ + "/main.ogg";
    WriteBytes(playlist,
               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\npart.wav\n"
               "#EXT-X-ENDLIST\n");
    EXPECT_EQ(LoadInChild([&] { return LoadSoundMemBase(playlist.c_str(), 1, -1) != -1; }, false), "");
}
