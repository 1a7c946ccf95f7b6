// The audio, picture and movie of an imported song, through FFmpeg: stems mixed peak-safe into
// music/main.ogg, a click track that lines up with the note at tick 0 under song.ini delay = 100,
// album art and a video that FFmpeg reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gen/songs/media_encode.h"
#include "gen/songs/synth.h"
#include "import/import_command.h"
#include "tests/data/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A stem of the given length with a 5 ms click of amplitude `level` at each time (seconds).
StereoBuffer ClickTrack(double seconds, std::initializer_list<double> clicks, float level) {
    StereoBuffer b;
    b.Resize(static_cast<size_t>(seconds * kSampleRate));
    for (const double at : clicks) {
        const size_t start = static_cast<size_t>(at * kSampleRate);
        for (size_t i = 0; i < 220 && start + i < b.Frames(); ++i) {
            const float v = level * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / kSampleRate));
            b.left[start + i] = v;
            b.right[start + i] = v;
        }
    }
    return b;
}

// Seconds of the first sample louder than threshold, -1 when none.
double FirstLoud(const DecodedAudio& a, float threshold, double from = 0.0) {
    for (size_t i = static_cast<size_t>(from * a.sampleRate) * a.channels; i < a.interleaved.size(); ++i)
        if (std::fabs(a.interleaved[i]) > threshold) return static_cast<double>(i / a.channels) / a.sampleRate;
    return -1.0;
}

int Import(const std::string& root, const std::string& source, std::string* output = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const int code = RunImportCommand(root, {source}, "Imported", out);
    std::fclose(out);
    if (output) output->assign(buffer, size);
    std::free(buffer);
    return code;
}

const char* kChart =
    "[Song]\n{\n  Resolution = 192\n  Offset = 0.3\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
    "[ExpertSingle]\n{\n  0 = N 0 0\n  192 = N 1 0\n}\n";

TEST(ImportMedia, ClickTrackLinesUpWithTheNoteAtTickZero) {
    TempFolder t;
    const std::string src = t.path() + "/src/Click Song";
    t.Write("src/Click Song/notes.chart", kChart);
    // delay wins over the chart's Offset: the audio runs 100 ms ahead of the chart's time.
    t.Write("src/Click Song/song.ini", "[song]\ndelay = 100\n");
    ASSERT_TRUE(EncodeAudioFile(src + "/song.ogg", ClickTrack(1.5, {0.100}, 0.8f)));
    ASSERT_TRUE(WriteWavFile(src + "/guitar.wav", ClickTrack(1.5, {0.100}, 0.8f)));
    ASSERT_TRUE(EncodeAudioFile(src + "/crowd.ogg", ClickTrack(1.5, {0.700}, 0.8f)));
    ASSERT_TRUE(EncodeAudioFile(src + "/preview.ogg", ClickTrack(1.5, {0.900}, 0.8f)));
    t.Write("root/data/.keep", "");
    std::string output;
    ASSERT_EQ(Import(t.path() + "/root", t.path() + "/src", &output), 0) << output;
    const std::string song = t.path() + "/root/data/Imported/Click Song/";

    // The offset file: the play screen plays music position clock + offset, and a note at chart
    // position 0 meets the judge line (y 95, scroll -95 - 106 + trunc(114 clock / 1000)) at clock
    // 930 ms; the click must sound then, at music position 100 ms: offset = 100 - 930.
    std::FILE* f = std::fopen((song + "music/AdjustTimer.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(line, "-830\r\n");
    const int32_t judgeClockMs = 930;
    const int32_t musicAtJudgeMs = judgeClockMs + std::atoi(line);

    const DecodedAudio mix = DecodeAudioFile(song + "music/main.ogg");
    ASSERT_TRUE(mix.ok);
    EXPECT_EQ(mix.sampleRate, 44100);
    EXPECT_EQ(mix.channels, 2);
    const double click = FirstLoud(mix, 0.3f);
    EXPECT_NEAR(click * 1000.0, musicAtJudgeMs, 3.0);
    // Two clicks of 0.8 summed stay below full scale; crowd and preview are not in the mix.
    float peak = 0.0f;
    for (const float v : mix.interleaved) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(FirstLoud(mix, 0.3f, 0.3), 0.0) << "crowd or preview audio in the mix";
}

TEST(ImportMedia, AlbumArtVideoAndSongsWithoutAudio) {
    TempFolder t;
    const std::string src = t.path() + "/src/Art Song";
    t.Write("src/Art Song/notes.chart", kChart);
    t.Write("src/Art Song/album.jpg", "\xFF\xD8\xFF not really a jpeg");
    ASSERT_TRUE(EncodeMovieFile(src + "/video.avi", 64, 48, 10, 5, [](int, uint32_t* argb, int w, int h) {
        for (int i = 0; i < w * h; ++i) argb[i] = 0xFF336699;
    }));
    t.Write("src/Broken Video/notes.chart", kChart);
    t.Write("src/Broken Video/video.mp4", "garbage");
    t.Write("root/data/.keep", "");
    std::string output;
    ASSERT_EQ(Import(t.path() + "/root", t.path() + "/src", &output), 0) << output;
    const std::string art = t.path() + "/root/data/Imported/Art Song/";
    EXPECT_TRUE(fs::exists(art + "img/main.jpg"));
    EXPECT_TRUE(fs::exists(art + "movie/main.avi"));
    EXPECT_TRUE(fs::exists(art + "movie/AdjustTimer.txt"));
    EXPECT_FALSE(fs::exists(art + "music")) << "a song without audio imports silently";
    const std::string broken = t.path() + "/root/data/Imported/Broken Video/";
    EXPECT_TRUE(fs::exists(broken + "MstG5.dat"));
    EXPECT_FALSE(fs::exists(broken + "movie"));
    EXPECT_NE(output.find("video video.mp4 cannot be read"), std::string::npos) << output;
}

}  // namespace
