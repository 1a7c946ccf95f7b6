// Music at practice speed through the mixer on the virtual device: a 440 Hz tone keeps its pitch
// at 75% and 150% and lasts 1/speed as long; the position reads the file's own time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/audio_capture.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/sound_stretch.h"
#include "tests/kit/fake_frame_side.h"
#include "tests/kit/media_fixtures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kToneFrames = 44100 * 4;
constexpr double kToneHz = 440.0;

// Left channel of a 16-bit stereo PCM WAV as the capture writes it (44-byte header).
std::vector<double> ReadLeft(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    for (size_t at = 44; at + 3 < bytes.size(); at += 4) {
        const auto lo = static_cast<uint8_t>(bytes[at]);
        const auto hi = static_cast<uint8_t>(bytes[at + 1]);
        left.push_back(static_cast<int16_t>(lo | hi << 8));
    }
    return left;
}

// The frequency with the most energy in [lowHz, highHz] in `step` Hz steps, over the samples from
// `from` (a Hann-windowed Fourier sum at each frequency).
double StrongestFrequency(const std::vector<double>& x, size_t from, size_t count, double lowHz, double highHz,
                          double step) {
    double bestHz = 0.0, bestPower = -1.0;
    for (double hz = lowHz; hz <= highHz + step / 2; hz += step) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * M_PI * hz / kRate;
        for (size_t n = 0; n < count; ++n) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (count - 1));
            re += x[from + n] * hann * std::cos(w * n);
            im += x[from + n] * hann * std::sin(w * n);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

class StretchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-stretch");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_F(StretchTest, ToneKeepsItsPitchAndLastsOneOverTheSpeed) {
    const std::string tone = folder_ + "/tone.wav";
    ASSERT_TRUE(media_fixtures::WriteWav(tone, 44100, 2, kToneFrames, [](int64_t f, int) {
        return static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * kToneHz * f / kRate)));
    }));
    struct Case {
        int speedPercent;
    };
    for (const Case c : {Case{75}, Case{150}}) {
        SCOPED_TRACE(c.speedPercent);
        const std::string heard = folder_ + "/heard" + std::to_string(c.speedPercent) + ".wav";
        fake_frame_side::ResetClock();
        KitCaptureAudio(heard);
        ASSERT_TRUE(kitint::AudioStart(true));
        const int sound = LoadSoundMemBase(tone.c_str(), 1, -1);
        ASSERT_GE(sound, 0);
        KitSetSoundStretch(sound, c.speedPercent);
        KitPlaySoundFromAt(sound, 0, KitNow());
        // One real second in, the position reads the file's own time: speed x 1 s.
        fake_frame_side::AdvanceMs(1000.0);
        EXPECT_NEAR(KitSoundPosition(sound), 10 * c.speedPercent, 1);
        const double expectedMs = 4000.0 * 100.0 / c.speedPercent;
        fake_frame_side::AdvanceMs(expectedMs - 1000.0 + 500.0);
        EXPECT_EQ(KitIsSoundPlaying(sound), 0);
        kitint::AudioStop();
        const std::vector<double> left = ReadLeft(heard);
        ASSERT_GT(left.size(), static_cast<size_t>(kRate * expectedMs / 1000.0));

        // Length: from the first to the last sample above a quarter of the tone's amplitude.
        size_t first = 0, last = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            if (std::fabs(left[i]) < 3000.0) continue;
            if (first == 0) first = i;
            last = i;
        }
        const double heardMs = (last - first) * 1000.0 / kRate;
        EXPECT_NEAR(heardMs, expectedMs, expectedMs * 0.01);
        EXPECT_LT(first, 441u) << "the stretched tone starts late";

        // Pitch: half a second at a quarter, the half and three quarters of the tone, in 1 Hz steps
        // and then in 0.05 Hz steps around the strongest.
        const size_t window = 22050;
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const size_t at = first + (last - first) * quarter / 4 - window / 2;
            const double coarse = StrongestFrequency(left, at, window, 400.0, 480.0, 1.0);
            const double fine = StrongestFrequency(left, at, window, coarse - 1.0, coarse + 1.0, 0.05);
            EXPECT_NEAR(fine, kToneHz, 1.0) << "at quarter " << quarter;
        }
        std::filesystem::remove(heard);
    }
}

}  // namespace
