// Song stems into one sound: the caps that hold whatever rate and length a stem's file declares,
// and the sum of several stems.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/media_decode.h"
#include "tests/kit/media_fixtures.h"

namespace {

using kitint::DecodeStems;
using kitint::SoundPcm;

class StemsTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = media_fixtures::MakeTempFolder("plektora-stems"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Wav(const std::string& name, int rate, int64_t frames, int16_t value = 8000) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(media_fixtures::WriteWav(path, rate, 2, frames, [value](int64_t, int) { return value; }));
        return path;
    }
    std::string folder_;
};

int64_t PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A stem of 1 KB at a very low rate once made the song's mix ask for gigabytes: its length at
// 44.1 kHz is 44100 times its frame count. Stems outside the rates a sound file has are left out;
// within them the output is the stem's own length at 44.1 kHz. Time and memory stay small either way.
TEST_F(StemsTest, LowRateStemsAreBoundedWhateverTheirRate) {
    struct Case {
        int rate;
        int64_t frames;
        bool decodes;
    };
    const Case cases[] = {{1, 250, false}, {100, 250, false}, {8000, 8000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        const std::string stem = Wav("stem" + std::to_string(c.rate) + ".wav", c.rate, c.frames);
        SoundPcm pcm;
        std::vector<std::string> leftOut;
        const int64_t memoryBefore = PeakResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = DecodeStems({stem}, {}, pcm, leftOut);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(ok, c.decodes);
        if (c.decodes) {
            // One second at 8 kHz is one second at 44.1 kHz, give or take the resampler's edge.
            EXPECT_EQ(pcm.sampleRate, 44100);
            EXPECT_NEAR(static_cast<double>(pcm.Frames()), 44100.0, 64.0);
        } else {
            ASSERT_EQ(leftOut.size(), 1u);
            EXPECT_NE(leftOut[0].find("sample rate " + std::to_string(c.rate) + " Hz"), std::string::npos) << leftOut[0];
            EXPECT_EQ(pcm.Frames(), 0);
        }
        // Guards against the old behaviour (minutes and gigabytes), not a speed goal.
        EXPECT_LT(seconds, 10.0);
        EXPECT_LT(PeakResidentKiB() - memoryBefore, 64 * 1024);
    }
}

// The length cap and the song's shared budget are taken before the buffer grows: a stem is cut
// there, whatever length its file announces.
TEST_F(StemsTest, StemIsCutAtItsLengthCapAndAtTheSharedBudget) {
    const std::string stem = Wav("long.wav", 44100, 44100 * 3);
    struct Case {
        int64_t maxFrames;
        int64_t budget;
        int64_t expected;
    };
    const Case cases[] = {{44100, int64_t{1} << 30, 44100}, {int64_t{1} << 30, 10000, 10000},
                          {int64_t{1} << 30, int64_t{1} << 30, 44100 * 3}};
    for (const Case& c : cases) {
        std::atomic<int64_t> budget{c.budget};
        kitint::StemDecodeLimits limits;
        limits.maxFrames = c.maxFrames;
        limits.budgetFrames = &budget;
        std::vector<int16_t> samples;
        EXPECT_EQ(kitint::DecodeSoundStem(stem, limits, samples), "");
        EXPECT_LE(static_cast<int64_t>(samples.size() / 2), c.expected);
        EXPECT_GE(static_cast<int64_t>(samples.size() / 2), c.expected - 64);
        EXPECT_GE(budget.load(), 0);
    }
}

// Stems of different lengths add up sample by sample; a sum beyond full scale turns the whole song
// down by one factor (the loudest sample lands at full scale) instead of clipping.
TEST(StemLayers, SumsAndScalesDownOnlyWhereTheSumWouldClip) {
    const std::vector<int16_t> quiet = {1000, -1000, 2000, -2000};
    const std::vector<int16_t> shorter = {500, 500};
    EXPECT_EQ(kitint::MixStemLayers({quiet, shorter}), (std::vector<int16_t>{1500, -500, 2000, -2000}));
    const std::vector<int16_t> loud = {30000, -30000, 10000, 0};
    const std::vector<int16_t> mixed = kitint::MixStemLayers({loud, loud});
    // Peak 60000 -> factor 32767 / 60000.
    EXPECT_EQ(mixed[0], 32767);
    EXPECT_EQ(mixed[1], -32767);
    EXPECT_EQ(mixed[2], static_cast<int16_t>(std::lround(20000.0 * 32767.0 / 60000.0)));
    EXPECT_EQ(mixed[3], 0);
}

// Two stems give one sound of the longer one's length; a stem that does not decode is named.
TEST_F(StemsTest, SeveralStemsBecomeOneSoundAndBadOnesAreNamed) {
    const std::string song = Wav("song.wav", 44100, 44100, 1000);
    const std::string guitar = Wav("guitar.wav", 22050, 44100, 2000);   // two seconds
    const std::string broken = folder_ + "/drums.ogg";
    media_fixtures::WriteWav(broken, 44100, 2, 0, [](int64_t, int) { return int16_t{0}; });
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "OggS but not really";
    SoundPcm pcm;
    std::vector<std::string> leftOut;
    ASSERT_TRUE(DecodeStems({song, guitar, broken}, {}, pcm, leftOut));
    EXPECT_NEAR(static_cast<double>(pcm.Frames()), 88200.0, 64.0);
    EXPECT_NEAR(pcm.samples[2 * 22050], 3000, 40);        // both stems
    EXPECT_NEAR(pcm.samples[2 * 66150], 2000, 40);        // the guitar alone
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].rfind(broken, 0), 0u);
}

// A load asked to end (window closed, SIGTERM) gives up at once and leaves nothing.
TEST_F(StemsTest, EndRequestCancelsTheLoad) {
    const std::string stem = Wav("song.wav", 44100, 44100 * 30);
    SoundPcm pcm;
    std::vector<std::string> leftOut;
    EXPECT_FALSE(DecodeStems({stem, stem}, [] { return true; }, pcm, leftOut));
    EXPECT_EQ(pcm.Frames(), 0);
}

}  // namespace
