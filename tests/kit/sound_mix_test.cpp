// The mixer's arithmetic on tiny hand-made sounds: what one buffer adds to the output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/sound_mix.h"

namespace {

using kitint::kDeviceRate;
using kitint::MixVoice;
using kitint::SoundPcm;
using kitint::VoiceCursor;

// Stereo sound whose left channel holds the given values and right channel their negation.
SoundPcm MakePcm(int32_t rate, const std::vector<int16_t>& left) {
    SoundPcm pcm;
    pcm.sampleRate = rate;
    for (const int16_t v : left) {
        pcm.samples.push_back(v);
        pcm.samples.push_back(static_cast<int16_t>(-v));
    }
    return pcm;
}

// Mixes `frames` frames and returns the left channel in sample units.
std::vector<float> MixLeft(const SoundPcm& pcm, int32_t playHz, float gain, VoiceCursor& voice, int frames) {
    std::vector<float> out(2 * frames, 0.0f);
    MixVoice(pcm, playHz, gain, voice, out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) {
        left.push_back(out[2 * i] * 32768.0f);
        EXPECT_FLOAT_EQ(out[2 * i + 1], -out[2 * i]) << "frame " << i;
    }
    return left;
}

void ExpectSamples(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << "frame " << i;
}

TEST(SoundMix, SameRateCopiesSamplesAndStopsAtTheEnd) {
    const SoundPcm pcm = MakePcm(kDeviceRate, {100, 200, 300, 400});
    VoiceCursor voice{0, true, false};
    ExpectSamples(MixLeft(pcm, kDeviceRate, 1.0f, voice, 6), {100, 200, 300, 400, 0, 0});
    EXPECT_FALSE(voice.playing);
    EXPECT_EQ(voice.posUnits, 4 * int64_t{kDeviceRate});
}

// A sound still being decoded: the buffer plays what is there, then waits silent at the last frame
// (neither stopping nor wrapping) and goes on once more is decoded.
TEST(SoundMix, StreamedSoundWaitsAtTheDecodedEnd) {
    SoundPcm pcm = MakePcm(kDeviceRate, {100, 200, 300});
    pcm.complete = false;
    VoiceCursor voice{0, true, true};
    ExpectSamples(MixLeft(pcm, kDeviceRate, 1.0f, voice, 4), {100, 200, 0, 0});
    EXPECT_TRUE(voice.playing);
    EXPECT_EQ(voice.posUnits, 2 * int64_t{kDeviceRate});
    kitint::AdvanceVoice(pcm, kDeviceRate, voice, 10);
    EXPECT_EQ(voice.posUnits, 2 * int64_t{kDeviceRate});
    for (const int16_t v : {400, 500}) {
        pcm.samples.push_back(v);
        pcm.samples.push_back(static_cast<int16_t>(-v));
    }
    pcm.complete = true;
    ExpectSamples(MixLeft(pcm, kDeviceRate, 1.0f, voice, 4), {300, 400, 500, 100});

    SoundPcm empty = MakePcm(kDeviceRate, {});
    empty.complete = false;
    VoiceCursor waiting{0, true, false};
    ExpectSamples(MixLeft(empty, kDeviceRate, 1.0f, waiting, 2), {0, 0});
    EXPECT_TRUE(waiting.playing);
}

TEST(SoundMix, LoopWrapsWithoutAGapAndInterpolatesAcrossTheSeam) {
    const SoundPcm pcm = MakePcm(kDeviceRate, {100, 200, 300, 400});
    VoiceCursor voice{2 * int64_t{kDeviceRate}, true, true};
    ExpectSamples(MixLeft(pcm, kDeviceRate, 1.0f, voice, 6), {300, 400, 100, 200, 300, 400});
    EXPECT_TRUE(voice.playing);
    EXPECT_EQ(voice.posUnits, 0);

    const SoundPcm slow = MakePcm(kDeviceRate / 2, {0, 1000});
    VoiceCursor half{0, true, true};
    ExpectSamples(MixLeft(slow, kDeviceRate / 2, 1.0f, half, 5), {0, 500, 1000, 500, 0});
}

TEST(SoundMix, PlayRatesReadTheFileFasterOrSlower) {
    const SoundPcm pcm = MakePcm(kDeviceRate, {0, 100, 200, 300, 400, 500, 600, 700});
    struct Case {
        int32_t playHz;
        std::vector<float> want;
    };
    const Case cases[] = {
        {kDeviceRate * 2, {0, 200, 400, 600, 0}},
        {kDeviceRate / 2, {0, 50, 100, 150, 200}},
        {kDeviceRate * 3 / 4, {0, 75, 150, 225, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playHz);
        VoiceCursor voice{0, true, false};
        ExpectSamples(MixLeft(pcm, c.playHz, 1.0f, voice, 5), c.want);
    }
}

TEST(SoundMix, AdvanceEndsWhereMixingEnds) {
    const SoundPcm pcm = MakePcm(22050, std::vector<int16_t>(1000, 5));
    for (const bool loop : {false, true}) {
        for (const int frames : {1, 735, 1999, 2000, 2001, 5003}) {
            SCOPED_TRACE(testing::Message() << "loop " << loop << " frames " << frames);
            VoiceCursor mixed{12345, true, loop};
            VoiceCursor advanced = mixed;
            std::vector<float> out(2 * frames);
            MixVoice(pcm, 22050, 1.0f, mixed, out.data(), frames);
            kitint::AdvanceVoice(pcm, 22050, advanced, frames);
            EXPECT_EQ(mixed.posUnits, advanced.posUnits);
            EXPECT_EQ(mixed.playing, advanced.playing);
        }
    }
}

TEST(SoundMix, VolumeCurveIsDecibelLike) {
    const auto db = [](int volume) { return 20.0 * std::log10(kitint::VolumeGain(volume)); };
    EXPECT_FLOAT_EQ(kitint::VolumeGain(255), 1.0f);
    EXPECT_NEAR(db(128), -10.0, 0.3);
    EXPECT_EQ(kitint::VolumeGain(0), 0.0f);
    EXPECT_EQ(kitint::VolumeGain(-5), 0.0f);
    EXPECT_FLOAT_EQ(kitint::VolumeGain(300), 1.0f);
    for (int v = 1; v <= 255; ++v) EXPECT_GT(kitint::VolumeGain(v), kitint::VolumeGain(v - 1)) << v;

    const SoundPcm pcm = MakePcm(kDeviceRate, {1000});
    VoiceCursor silent{0, true, false};
    ExpectSamples(MixLeft(pcm, kDeviceRate, kitint::VolumeGain(0), silent, 1), {0});
}

TEST(SoundMix, SumIsClippedAtFullScale) {
    const std::vector<float> in = {0.5f, -0.5f, 1.7f, -2.5f, 1.0f, -1.0f};
    std::vector<int16_t> out(in.size());
    kitint::MixToS16(in.data(), out.data(), static_cast<int>(in.size()));
    EXPECT_EQ(out, (std::vector<int16_t>{16384, -16384, 32767, -32767, 32767, -32767}));
}

// The device timeline against request patterns of sound servers. Blocks of 441 frames last
// exactly 10 ms. `requestMs(n)` is when the device asks for block n; `soundsMs(n)` when the block
// must start sounding (the device's real output, which the timeline has to find from the requests
// alone, up to one constant offset); `stallMs` how long the device stood still in all.
struct TimelineCase {
    const char* name;
    double (*requestMs)(int n);
    double (*soundsMs)(int n);
    double stallMs;
    int stalls;
};

// Lateness a busy scheduler adds: 0..9 ms, but every fourth request comes on time.
double Jitter(int n) { return n % 4 == 0 ? 0.0 : static_cast<double>((n * 7919) % 10); }

const TimelineCase kTimelineCases[] = {
    {"SteadyRequests", [](int n) { return 10.0 * n; }, [](int n) { return 10.0 * n; }, 0.0, 0},
    {"LateRequestsDoNotMoveTheOutput", [](int n) { return 10.0 * n + Jitter(n); }, [](int n) { return 10.0 * n; },
     0.0, 0},
    // The server asks for two blocks at once every 20 ms: the second one is not early output.
    {"BurstsOfTwo", [](int n) { return 20.0 * (n / 2); }, [](int n) { return 10.0 * n; }, 0.0, 0},
    // From block 150 the server keeps 6 ms more in its buffer: it asks earlier, the output stays.
    {"ServerKeepsMoreBuffered", [](int n) { return 10.0 * n + Jitter(n) - (n >= 150 ? 6.0 : 0.0); },
     [](int n) { return 10.0 * n; }, 0.0, 0},
    // The device ran dry for 30 ms before block 100: every request after it is 30 ms later.
    {"OneStallOf30ms", [](int n) { return 10.0 * n + Jitter(n) + (n >= 100 ? 30.0 : 0.0); },
     [](int n) { return 10.0 * n + (n >= 100 ? 30.0 : 0.0); }, 30.0, 1},
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class DeviceTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(DeviceTimelineTest, FindsTheOutputAndOnlyRealStalls) {
    const TimelineCase& c = GetParam();
    kitint::DeviceTimeline timeline;
    constexpr int kBlocks = 400;
    std::vector<double> startMs;
    int64_t stallFrames = 0;
    for (int n = 0; n < kBlocks; ++n) {
        const auto nowNs = static_cast<int64_t>(std::llround(c.requestMs(n) * 1e6)) + 5000000000;
        const kitint::TimelineBlock block = kitint::NextTimelineBlock(timeline, nowNs, 441);
        startMs.push_back((block.startNs - 5000000000) / 1e6);
        stallFrames += block.stallFrames;
    }
    EXPECT_EQ(timeline.stalls, c.stalls);
    EXPECT_NEAR(stallFrames / 44.1, c.stallMs, 0.05);
    // Once the window has seen the pattern, blocks start where the device sounds them, up to one
    // constant offset (the timeline cannot know the device's own latency).
    const int settled = 2 * kitint::kTimelineWindow;
    const double offset = startMs[settled] - c.soundsMs(settled);
    for (int n = settled; n < kBlocks; ++n) {
        if (c.stalls > 0 && n >= 100 && n < 100 + kitint::kTimelineWindow) continue;  // found a window late
        EXPECT_NEAR(startMs[n] - c.soundsMs(n), offset, 0.01) << "block " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, DeviceTimelineTest, ::testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device slower than the steady clock (3 %) runs dry a little at every block: the timeline
// catches each millisecond it lost, so the music skips what the device missed and never more.
TEST(DeviceTimeline, SlowDeviceLosesTimeInSmallStalls) {
    kitint::DeviceTimeline timeline;
    int64_t stallFrames = 0;
    constexpr int kBlocks = 1000;
    for (int n = 0; n < kBlocks; ++n) {
        const int64_t nowNs = static_cast<int64_t>(10300000) * n;
        stallFrames += kitint::NextTimelineBlock(timeline, nowNs, 441).stallFrames;
    }
    // Found a window late and in steps of at least the threshold.
    const double lostMs = 0.3 * (kBlocks - 1);
    EXPECT_GT(stallFrames / 44.1, lostMs - 0.3 * kitint::kTimelineWindow - kitint::kStallThresholdNs / 1e6 - 0.5);
    EXPECT_LE(stallFrames / 44.1, lostMs);
    EXPECT_GT(timeline.stalls, 100);
}

}  // namespace
