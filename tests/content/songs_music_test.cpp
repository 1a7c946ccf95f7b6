// The demo songs' music as the generator wrote it (PLEKTORA_SONGS_CONTENT): its loudness measured
// with FFmpeg's ebur128 filter from the encoded files, and a second run of the generator giving
// the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gen/songs/demo_songs.h"
#include "gen/songs/loudness.h"
#include "gen/songs/media_encode.h"
#include "kit/files.h"

namespace fs = std::filesystem;

namespace {

std::string EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class SongMusic : public ::testing::Test {
protected:
    void SetUp() override {
        if (EnvPath("PLEKTORA_SONGS_CONTENT").empty()) GTEST_SKIP() << "PLEKTORA_SONGS_CONTENT is not set";
    }
};

}  // namespace

TEST_F(SongMusic, EverySongIsAtTheSameLoudnessWithTruePeaksBelowOneDecibel) {
    for (const DemoSong& song : DemoSongList()) {
        SCOPED_TRACE(song.folder);
        const std::string path = EnvPath("PLEKTORA_SONGS_CONTENT") + "/data/" + song.category + "/" + song.folder +
                                 "/" + MusicFilePath(song.music);
        const DecodedAudio music = DecodeAudioFile(path);
        ASSERT_TRUE(music.ok);
        ASSERT_EQ(music.channels, 2);
        const LoudnessReading reading = MeasureInterleavedLoudness(
            music.interleaved.data(), music.interleaved.size() / 2, 2, music.sampleRate, PeakMeasure::TruePeak);
        ASSERT_TRUE(reading.ok);
        EXPECT_NEAR(reading.integratedLufs, -14.0, 1.0);
        EXPECT_LT(reading.truePeakDbtp, -1.0);
        // No sample at full scale: nothing was clipped on the way into the file.
        float peak = 0.0f;
        for (const float v : music.interleaved) peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 0.891f);  // -1 dBFS
    }
}

TEST_F(SongMusic, ASecondGeneratorRunWritesTheSameBytes) {
    // scripts/make-content.sh writes the whole content with the same generator into the build
    // folder; when that run is newer than the generator, both must agree file for file.
    const std::string other = MADE_CONTENT_DIR;
    const std::string generator = GENERATOR_FILE;
    std::error_code ec;
    if (!fs::exists(other + "/.generated", ec) ||
        fs::last_write_time(other + "/.generated", ec) < fs::last_write_time(generator, ec)) {
        GTEST_SKIP() << "no content made by this generator in the build folder (scripts/make-content.sh)";
    }
    const std::string mine = EnvPath("PLEKTORA_SONGS_CONTENT");
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mine)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), mine).string();
        SCOPED_TRACE(relative);
        const std::optional<std::string> a = ReadWholeFile(entry.path().string());
        const std::optional<std::string> b = ReadWholeFile(other + "/" + relative);
        ASSERT_TRUE(a.has_value());
        ASSERT_TRUE(b.has_value()) << "missing from " << other;
        EXPECT_TRUE(*a == *b) << "differs between two runs";
        ++compared;
    }
    EXPECT_GT(compared, 50);
}
