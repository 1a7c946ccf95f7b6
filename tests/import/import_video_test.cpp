// Community videos in containers the game does not open (MP4, Matroska) become a real AVI at
// import: copied stream for MPEG-4 Visual, re-encoded otherwise; the result is read back with the
// game's own movie decoder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/import_command.h"
#include "kit/audio_mix.h"
#include "kit/media_decode.h"
#include "kit/movie_convert.h"
#include "tests/data/temp_folder.h"
#include "tests/kit/media_fixtures.h"

namespace fs = std::filesystem;

namespace {

const char* kChart =
    "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
    "[ExpertSingle]\n{\n  0 = N 0 0\n  192 = N 1 0\n}\n";

int Import(const std::string& root, const std::string& source, std::string& output) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const int code = RunImportCommand(root, {source}, "Imported", out);
    std::fclose(out);
    output.assign(buffer, size);
    std::free(buffer);
    return code;
}

// Colour channels of a 0xAARRGGBB pixel are within tolerance of c (the encoders are lossy).
void ExpectColour(uint32_t pixel, media_fixtures::Rgb c, const std::string& what) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    EXPECT_NEAR(r, c.r, 12) << what;
    EXPECT_NEAR(g, c.g, 12) << what;
    EXPECT_NEAR(b, c.b, 12) << what;
}

struct VideoCase {
    const char* name;
    const char* encoder;
    const char* file;
    int bFrames;
};

TEST(ImportVideo, OtherContainersBecomeAnAviTheGameReads) {
    // 10 fps: red for frames 0-4 (0-499 ms), blue for frames 5-9 (500-999 ms).
    const media_fixtures::Rgb red{200, 40, 40}, blue{40, 60, 200};
    const VideoCase cases[] = {
        {"copied mpeg4 in mp4", "mpeg4", "video.mp4", 0},
        {"copied mpeg4 with frames out of order", "mpeg4", "video.mp4", 2},
        {"re-encoded ffv1 in matroska", "ffv1", "video.mkv", 0},
        {"re-encoded h264 in mp4", "libx264", "video.mp4", 0},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const std::string src = t.path() + "/src/Film";
        t.Write("src/Film/notes.chart", kChart);
        t.Write("src/Film/song.ini", std::string("[song]\nvideo = ") + c.file + "\n");
        if (!media_fixtures::EncodeColourMovie(src + "/" + c.file, c.encoder, 64, 48, 10, {red, blue}, 5, c.bFrames)) {
            // libx264 is optional in FFmpeg builds; the other two are FFmpeg's own.
            ASSERT_STREQ(c.encoder, "libx264") << "cannot make the source movie";
            continue;
        }
        ASSERT_FALSE(KitIsReadableMovie(src + "/" + c.file)) << "the source must need converting";
        t.Write("root/data/.keep", "");
        std::string output;
        ASSERT_EQ(Import(t.path() + "/root", t.path() + "/src", output), 0) << output;
        EXPECT_EQ(output.find("video"), std::string::npos) << output;
        const std::string avi = t.path() + "/root/data/Imported/Film/movie/main.avi";
        const auto bytes = fs::file_size(avi);
        ASSERT_GT(bytes, 12u);
        std::FILE* f = std::fopen(avi.c_str(), "rb");
        char head[12] = {};
        ASSERT_EQ(std::fread(head, 1, 12, f), 12u);
        std::fclose(f);
        EXPECT_EQ(std::string(head, 4), "RIFF");
        EXPECT_EQ(std::string(head + 8, 4), "AVI ");

        kitint::MovieDecoder decoder;
        ASSERT_TRUE(decoder.Open(avi));
        EXPECT_EQ(decoder.Width(), 64);
        EXPECT_EQ(decoder.Height(), 48);
        const uint32_t* early = decoder.FrameAt(250);
        ASSERT_NE(early, nullptr);
        ExpectColour(early[24 * 64 + 32], red, "frame at 250 ms");
        const uint32_t* late = decoder.FrameAt(750);
        ASSERT_NE(late, nullptr);
        ExpectColour(late[24 * 64 + 32], blue, "frame at 750 ms");
        EXPECT_TRUE(fs::exists(t.path() + "/root/data/Imported/Film/movie/AdjustTimer.txt"));
    }
}

TEST(ImportVideo, ConversionRefusesWhatIsNotAMovie) {
    TempFolder t;
    t.Write("garbage.mp4", "garbage");
    t.Write("chart.mkv", kChart);
    for (const char* name : {"garbage.mp4", "chart.mkv", "missing.webm"}) {
        std::string avi, error;
        EXPECT_FALSE(KitConvertMovieToAvi(t.path() + "/" + name, avi, error)) << name;
        EXPECT_TRUE(avi.empty()) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // A movie wider than 16384 pixels is refused before any frame is decoded.
    t.Write("wide.y4m", "YUV4MPEG2 W16386 H2 F10:1 C420jpeg\nFRAME\n" + std::string(16386 * 3, '\x80'));
    {
        std::string avi, error;
        EXPECT_FALSE(KitConvertMovieToAvi(t.path() + "/wide.y4m", avi, error));
        EXPECT_EQ(error, "the video is too large");
    }
    t.Write("narrow.y4m", "YUV4MPEG2 W16384 H2 F10:1 C420jpeg\nFRAME\n" + std::string(16384 * 3, '\x80'));
    {
        std::string avi, error;
        EXPECT_TRUE(KitConvertMovieToAvi(t.path() + "/narrow.y4m", avi, error)) << error;
    }
    // A FIFO in place of the video is refused at once, not waited on.
    const std::string fifo = t.path() + "/fifo.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string avi, error;
    EXPECT_FALSE(KitConvertMovieToAvi(fifo, avi, error));
}

}  // namespace
