// The loudness meter, the limiter and the FluidSynth band of the song generator, on signals and
// scores made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "gen/songs/band_render.h"
#include "gen/songs/composer.h"
#include "gen/songs/loudness.h"
#include "gen/songs/media_encode.h"
#include "kit/files.h"
#include "tests/data/temp_folder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

StereoBuffer Sine(double hz, double amplitude, double phase, double seconds) {
    StereoBuffer b;
    b.Resize(static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < b.Frames(); ++i) {
        const float v = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / kSampleRate + phase));
        b.left[i] = v;
        b.right[i] = v;
    }
    // 50 ms fades: a tone that starts or stops at once rings in the meter's oversampling filter.
    FadeEnds(b, 0.05, 0.05);
    return b;
}

float PeakBetween(const StereoBuffer& b, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, b.Frames()); ++i) {
        peak = std::max({peak, std::fabs(b.left[i]), std::fabs(b.right[i])});
    }
    return peak;
}

// Eight bars of the rock groove at 150 BPM: a short song with every part.
SongScore ShortScore() {
    SongPlan plan;
    plan.seed = 77;
    plan.groove = Groove::Rock;
    plan.keyRoot = 40;
    plan.leadInSeconds = 0.5;
    plan.sound = {35, 1, 16};  // pick bass, grand piano, power kit
    SectionPlan a;
    a.name = 'A';
    a.bars = 8;
    a.bpm = 150;
    a.chords = {0, 4, 5, 3};
    a.melodyDensity = 1;
    plan.sections = {a};
    return ComposeSong(plan);
}

}  // namespace

// A sine in both channels reads its peak level in LUFS near 1 kHz, where the K-weighting gain is
// the 0.691 dB that the loudness formula takes off again (ITU-R BS.1770): 20 log10(A) in total.
TEST(SongLoudness, MeterReadsKnownSignals) {
    struct Case {
        const char* what;
        double hz, amplitude, phase;
        double lufs;       // expected integrated loudness, or NAN for no check
        double truePeakDb;  // expected true peak
    };
    const Case cases[] = {
        {"1 kHz at -20 dBFS", 997.0, 0.1, 0.0, -20.0, -20.0},
        {"1 kHz at -6 dBFS", 997.0, 0.5, 0.0, -6.02, -6.02},
        // At a quarter of the sample rate with a 45-degree phase every sample sits 3 dB under the
        // crest: the true peak lies between the samples.
        {"11025 Hz at -6 dBFS between samples", 11025.0, 0.5, kPi / 4.0, NAN, -6.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StereoBuffer b = Sine(c.hz, c.amplitude, c.phase, 5.0);
        const LoudnessReading r = MeasureLoudness(b, PeakMeasure::TruePeak);
        ASSERT_TRUE(r.ok);
        if (!std::isnan(c.lufs)) {
            EXPECT_NEAR(r.integratedLufs, c.lufs, 0.15);
            EXPECT_NEAR(QuickLoudness(b), c.lufs, 0.15) << "the generator's own meter";
        }
        EXPECT_NEAR(r.truePeakDbtp, c.truePeakDb, 0.25);
    }
    StereoBuffer silence;
    silence.Resize(5 * kSampleRate);
    const LoudnessReading quiet = MeasureLoudness(silence, PeakMeasure::TruePeak);
    ASSERT_TRUE(quiet.ok);
    EXPECT_LE(quiet.integratedLufs, -69.0);
    EXPECT_LE(QuickLoudness(silence), -69.0);
}

// The generator's own meter steers the mastering; on music with pauses (the gates at work) it must
// read what FFmpeg's meter reads.
TEST(SongLoudness, QuickMeterAgreesWithFfmpegOnMusic) {
    StereoBuffer guitar;
    std::string error;
    ASSERT_TRUE(RenderBandPart(ShortScore(), BandPart::Guitar, guitar, error)) << error;
    // A quieter second half moves the relative gate.
    for (size_t i = guitar.Frames() / 2; i < guitar.Frames(); ++i) {
        guitar.left[i] *= 0.3f;
        guitar.right[i] *= 0.3f;
    }
    const LoudnessReading r = MeasureLoudness(guitar, PeakMeasure::None);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(QuickLoudness(guitar), r.integratedLufs, 0.2);
}

TEST(SongLoudness, LimiterHoldsTheCeilingAndLeavesTheRestAlone) {
    // A quiet tone with a burst four times louder in the middle.
    StereoBuffer b = Sine(220.0, 0.2, 0.0, 2.0);
    const size_t burstFrom = kSampleRate, burstTo = kSampleRate + kSampleRate / 10;
    for (size_t i = burstFrom; i < burstTo; ++i) {
        b.left[i] *= 4.0f;
        b.right[i] *= 4.0f;
    }
    const StereoBuffer before = b;
    LimitPeaks(b, 0.5f, 0.004, 0.08);
    EXPECT_LE(PeakOf(b), 0.5f + 1e-6f);
    EXPECT_GT(PeakBetween(b, burstFrom, burstTo), 0.45f) << "the burst is brought to the ceiling, not far below";
    // Well before the burst (more than the 4 ms attack) and well after it (many release times)
    // the tone is untouched.
    const size_t attack = static_cast<size_t>(0.004 * kSampleRate);
    for (size_t i = 0; i + attack + 1 < burstFrom; ++i) ASSERT_EQ(b.left[i], before.left[i]) << i;
    for (size_t i = burstTo + kSampleRate / 2; i < b.Frames(); ++i) EXPECT_NEAR(b.left[i], before.left[i], 0.002f) << i;
    // The gain ramps down instead of stepping: no sample changes by more than the tone itself can.
    float largestStep = 0.0f;
    for (size_t i = 1; i < b.Frames(); ++i) largestStep = std::max(largestStep, std::fabs(b.left[i] - b.left[i - 1]));
    EXPECT_LT(largestStep, 0.5f * 2.0f * kPi * 220.0 / kSampleRate * 1.5f);
}

TEST(SongLoudness, MasteringReachesTheLoudnessUnderTheCeiling) {
    // A tone with sharp clicks: too peaky to reach -14 LUFS under -2 dBTP by gain alone.
    StereoBuffer b = Sine(440.0, 0.05, 0.0, 6.0);
    for (size_t i = 0; i < b.Frames(); i += kSampleRate / 4) {
        for (size_t k = 0; k < 40 && i + k < b.Frames(); ++k) {
            b.left[i + k] += 0.9f * (1.0f - k / 40.0f);
            b.right[i + k] -= 0.9f * (1.0f - k / 40.0f);
        }
    }
    std::string error;
    ASSERT_TRUE(MasterToLoudness(b, -14.0, -2.0, error)) << error;
    const LoudnessReading r = MeasureLoudness(b, PeakMeasure::TruePeak);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.integratedLufs, -14.0, 0.15);
    EXPECT_LE(r.truePeakDbtp, -2.0);
}

// Every part sounds where its first event lies, and nothing sounds in the lead-in before it.
TEST(SongBand, EachPartStartsOnItsFirstNote) {
    const SongScore score = ShortScore();
    struct Case {
        BandPart part;
        int firstTick;
    };
    const Case cases[] = {
        {BandPart::Drums, score.drums.front().tick},
        {BandPart::Guitar, score.lead.front().tick},
        {BandPart::Bass, score.bass.front().tick},
        {BandPart::Keys, score.pads.front().tick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        StereoBuffer sound;
        std::string error;
        ASSERT_TRUE(RenderBandPart(score, c.part, sound, error)) << error;
        const float peak = PeakOf(sound);
        ASSERT_GT(peak, 0.01f);
        size_t first = 0;
        const auto level = [&](size_t i) { return std::max(std::fabs(sound.left[i]), std::fabs(sound.right[i])); };
        while (first < sound.Frames() && level(first) < peak * 0.01f) ++first;
        const double expected = score.leadInSeconds + TickToSeconds(score, c.firstTick);
        // The synthesizer starts notes on 64-frame blocks (0.73 ms either way) and samples begin
        // with a short attack (1.5 to 6 ms to a hundredth of the part's peak).
        EXPECT_NEAR(static_cast<double>(first) / kSampleRate, expected, 0.010);
    }
}

TEST(SongBand, TheSameScoreGivesTheSameFiles) {
    const SongScore score = ShortScore();
    StereoBuffer a, b;
    std::string error;
    ASSERT_TRUE(RenderSong(score, a, error)) << error;
    ASSERT_TRUE(RenderSong(score, b, error)) << error;
    ASSERT_EQ(a.Frames(), b.Frames());
    EXPECT_TRUE(a.left == b.left && a.right == b.right);
    const TempFolder folder;
    for (const char* name : {"a.ogg", "b.ogg", "a.mp3", "b.mp3", "a.wav", "b.wav"}) {
        const std::string path = folder.path() + "/" + name;
        const StereoBuffer& music = name[0] == 'a' ? a : b;
        ASSERT_TRUE(std::string(name).substr(2) == "wav" ? WriteWavFile(path, music) : EncodeAudioFile(path, music));
    }
    for (const char* ending : {".ogg", ".mp3", ".wav"}) {
        SCOPED_TRACE(ending);
        const std::optional<std::string> first = ReadWholeFile(folder.path() + "/a" + ending);
        const std::optional<std::string> second = ReadWholeFile(folder.path() + "/b" + ending);
        ASSERT_TRUE(first.has_value() && second.has_value());
        EXPECT_GT(first->size(), 10000u);
        EXPECT_TRUE(*first == *second);
    }
}

TEST(SongBand, AMissingSoundFontIsNamedWithItsPackage) {
    const TempFolder folder;
    StereoBuffer sound;
    std::string error;
    EXPECT_FALSE(RenderBandPart(ShortScore(), BandPart::Bass, sound, error, folder.path() + "/FluidR3_GM.sf2"));
    EXPECT_NE(error.find(folder.path() + "/FluidR3_GM.sf2"), std::string::npos) << error;
    EXPECT_NE(error.find("fluid-soundfont-gm"), std::string::npos) << error;
}
