// Sound handles over the headless virtual device: decoding of each file type, positions against the
// virtual clock, seeking, frequency, loops, buffers and failed handles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kit/files.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/media_decode.h"
#include "kit/sound_mix.h"
#include "tests/kit/fake_frame_side.h"
#include "tests/kit/media_fixtures.h"

namespace {

using media_fixtures::EncodeTone;
using media_fixtures::WriteWav;

// A ramp that differs per channel, so that swapped or dropped channels show.
int16_t Ramp(int64_t frame, int channel) { return static_cast<int16_t>((frame % 20000) * (channel == 0 ? 1 : -1)); }

// Each test gets a fresh temporary folder, a virtual clock reset to its start and audio started
// headless, where positions follow the frames that fake_frame_side presents (1000/60 ms each).
// TearDown stops audio, which frees every handle, and then deletes the folder.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-sound");
        ASSERT_FALSE(folder_.empty());
        // The clock is reset before audio starts, so each test counts its frames from the same
        // zero.
        fake_frame_side::ResetClock();
        ASSERT_TRUE(kitint::AudioStart(true));
    }
    void TearDown() override {
        kitint::AudioStop();
        std::filesystem::remove_all(folder_);
    }
    // A WAV of the given length; returns its handle.
    int LoadWav(const std::string& name, int rate, int channels, int64_t frames, int buffers = 1) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(WriteWav(path, rate, channels, frames, Ramp));
        return LoadSoundMemBase(path.c_str(), buffers, -1);
    }
    std::string folder_;
};

// Each file type must decode at its declared rate, and its handle must report the length that rate
// gives. Lossy coders may run up to toleranceMs long but only a quarter of it short. For
// tone44.mp3 the length must be at least 985 ms.
TEST_F(SoundTest, EachFileTypeDecodesWithItsRateAndLength) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        int64_t frames;
        int toleranceMs;  // lossy coders pad to whole coder frames
    };
    const Case cases[] = {
        {"stereo44.wav", 44100, 2, 44100, 0},  {"mono22.wav", 22050, 1, 11025, 0},
        {"stereo48.wav", 48000, 2, 24000, 0},  {"tone44.mp3", 44100, 2, 44100, 60},
        {"tone22.mp3", 22050, 1, 22050, 120},  {"tone44.ogg", 44100, 2, 44100, 30},
        {"tone32.ogg", 32000, 1, 16000, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ + "/" + c.name;
        const std::string ext = std::filesystem::path(path).extension().string();
        // WAVs are written directly; MP3 and Ogg tones go through an encoder given by name.
        if (ext == ".wav") {
            ASSERT_TRUE(WriteWav(path, c.rate, c.channels, c.frames, Ramp));
        } else if (ext == ".mp3") {
            ASSERT_TRUE(EncodeTone(path, {"libmp3lame"}, c.rate, c.channels, c.frames));
        } else {
            ASSERT_TRUE(EncodeTone(path, {"libvorbis", "vorbis"}, c.rate, c.channels, c.frames));
        }
        kitint::SoundPcm pcm;
        ASSERT_TRUE(kitint::DecodeSoundFile(path, pcm));
        EXPECT_EQ(pcm.sampleRate, c.rate);
        const int handle = LoadSoundMemBase(path.c_str(), 3, -1);
        ASSERT_GE(handle, 0);
        // Truncating division: mono22 gives 11025 * 1000 / 22050 = 500 ms, and stereo48 gives 500
        // ms too.
        const int64_t expectedMs = c.frames * 1000 / c.rate;
        EXPECT_NEAR(KitSoundLength(handle), expectedMs, c.toleranceMs);
        EXPECT_GE(KitSoundLength(handle), expectedMs - c.toleranceMs / 4);
    }
}

// Decoding must keep the samples themselves and not only the length. Ramp makes the right channel
// the negated left one, so a channel swap flips the sign and a dropped channel leaves zeros.
TEST_F(SoundTest, WavSamplesArriveUnchangedAndMonoFillsBothSides) {
    const std::string stereo = folder_ + "/s.wav";
    const std::string mono = folder_ + "/m.wav";
    ASSERT_TRUE(WriteWav(stereo, 44100, 2, 1000, Ramp));
    ASSERT_TRUE(WriteWav(mono, 44100, 1, 1000, Ramp));
    kitint::SoundPcm s;
    kitint::SoundPcm m;
    ASSERT_TRUE(kitint::DecodeSoundFile(stereo, s));
    ASSERT_TRUE(kitint::DecodeSoundFile(mono, m));
    ASSERT_EQ(s.Frames(), 1000);
    ASSERT_EQ(m.Frames(), 1000);
    // Covers the first, second, a middle and the last frame. At frame 517 the expected pair is 517
    // and -517.
    for (const int64_t f : {int64_t{0}, int64_t{1}, int64_t{517}, int64_t{999}}) {
        EXPECT_EQ(s.samples[2 * f], Ramp(f, 0));
        EXPECT_EQ(s.samples[2 * f + 1], Ramp(f, 1));
        // A mono file is spread to both channels (the resampler may lower it by -3 dB, not more).
        EXPECT_EQ(m.samples[2 * f], m.samples[2 * f + 1]);
        // A gain of about 0.707 (-3 dB) loses 29 % of the value, which stays inside the 30 %
        // tolerance. The +1 keeps frame 0 from needing an exact 0.
        EXPECT_NEAR(m.samples[2 * f], Ramp(f, 0), std::abs(Ramp(f, 0)) * 0.3 + 1);
    }
}

// A streamed sound: the worker takes the first path that holds sound; the whole of it arrives
// (the same samples as a whole load), and it plays from a position like any other sound.
TEST_F(SoundTest, StreamedSoundDecodesTheFirstFileThatHoldsSound) {
    // The list skips a missing path and a file that is not sound, and stops at the three-second
    // WAV, so the one-second Ogg behind it is never used. The streamed length must then match the
    // same WAV loaded whole.
    const std::string wav = folder_ + "/main.wav";
    const std::string ogg = folder_ + "/main.ogg";
    const std::string broken = folder_ + "/broken.mp3";
    ASSERT_TRUE(WriteWav(wav, 44100, 2, 44100 * 3, Ramp));
    ASSERT_TRUE(EncodeTone(ogg, {"libvorbis", "vorbis"}, 44100, 2, 44100));
    ASSERT_TRUE(WriteFileAtomic(broken, "not a sound file at all"));
    const int whole = LoadSoundMemBase(wav.c_str(), 1, -1);

    const int streamed = KitStreamSound({folder_ + "/missing.wav", broken, wav, ogg});
    ASSERT_GE(streamed, 0);
    int32_t decodedMs = -1;
    EXPECT_EQ(KitSoundLoadStatus(streamed, &decodedMs), 1);   // headless: waits for the end
    EXPECT_EQ(decodedMs, 3000);
    EXPECT_EQ(KitSoundLength(streamed), KitSoundLength(whole));
    // 30 frames are 500 ms, so playing on from 2000 reads 2500.
    KitSetSoundPosition(streamed, 2000);
    KitPlaySound(streamed, kKitPlayLoop, 0);
    fake_frame_side::AdvanceFrames(30);
    EXPECT_EQ(KitSoundPosition(streamed), 2500);
    EXPECT_EQ(KitIsSoundPlaying(streamed), 1);

    // When no path holds sound, the status is -1 and play leaves the handle silent. An ordinarily
    // loaded sound reports 1, and a handle never handed out reports -1.
    const int nothing = KitStreamSound({folder_ + "/missing.wav", broken});
    EXPECT_EQ(KitSoundLoadStatus(nothing, &decodedMs), -1);
    KitPlaySound(nothing, kKitPlayLoop, 0);
    fake_frame_side::AdvanceFrames(2);
    EXPECT_EQ(KitIsSoundPlaying(nothing), 0);
    EXPECT_EQ(KitSoundLoadStatus(whole, &decodedMs), 1);
    EXPECT_EQ(KitSoundLoadStatus(9999, &decodedMs), -1);
}

// Freeing a streamed sound at once, before or while it decodes, stops the worker's job cleanly;
// the next sound still decodes (the sanitizer build checks the threads' sharing).
TEST_F(SoundTest, StreamedSoundsFreedWhileDecodingLeaveTheWorkerReady) {
    // A 60-second file keeps the worker decoding when each handle is freed, one frame after it
    // starts playing. Five rounds repeat the free before and during decoding.
    const std::string wav = folder_ + "/long.wav";
    ASSERT_TRUE(WriteWav(wav, 44100, 2, 44100 * 60, Ramp));
    for (int i = 0; i < 5; ++i) {
        const int s = KitStreamSound({wav});
        KitPlaySound(s, kKitPlayLoop, 0);
        fake_frame_side::AdvanceFrames(1);
        KitFreeSound(s);
    }
    const int last = KitStreamSound({wav});
    // The decoded-length pointer may be null here. The full 60000 ms must still arrive after the
    // freed jobs.
    EXPECT_EQ(KitSoundLoadStatus(last, nullptr), 1);
    EXPECT_EQ(KitSoundLength(last), 60000);
}

// The position comes from the clock and the file's own rate, so every rate gives the same
// milliseconds. The 12-second files outlast the 600 frames (10 s) checked.
TEST_F(SoundTest, PositionFollowsTheVirtualClockAtTheFilesOwnRate) {
    for (const int rate : {44100, 22050, 48000, 11025}) {
        const int handle = LoadWav("p" + std::to_string(rate) + ".wav", rate, 2, int64_t{rate} * 12);
        ASSERT_GE(handle, 0);
        KitPlaySound(handle, kKitPlayBackground);
        int frames = 0;
        for (const int target : {1, 2, 59, 60, 61, 299, 600}) {
            // AdvanceFrames takes a step, so only the difference to the last target is presented.
            fake_frame_side::AdvanceFrames(target - frames);
            frames = target;
            SCOPED_TRACE(testing::Message() << "rate " << rate << " frames " << frames);
            // Truncated milliseconds of N x 1000/60 ms: exact to the sample.
            EXPECT_EQ(KitSoundPosition(handle), frames * 1000 / 60);
        }
        EXPECT_EQ(KitIsSoundPlaying(handle), 1);
        KitFreeSound(handle);
    }
}

// KitPlaySoundAt places sample 0 at a clock moment in milliseconds. A moment already past starts
// the sound part way in, and one still to come keeps it silent at 0 while it counts as playing.
TEST_F(SoundTest, TimedStartPlacesTheFirstSampleAtItsMoment) {
    struct Case {
        const char* name;
        int framesBefore;     // presented frames before the call (1000/60 ms each)
        int32_t atMs;         // the moment the first sample belongs to
        int framesAfter;
        int32_t expectedMs;   // position then: (clock - atMs), 0 before the moment
        int playing;
    };
    const Case cases[] = {
        {"moment between two frames, noticed a frame late", 7, 100, 0, 16, 1},   // 116.67 - 100
        {"one frame on", 7, 100, 1, 33, 1},
        {"moment now", 6, 100, 3, 50, 1},
        {"moment to come: silent until then", 6, 130, 1, 0, 1},                 // 116.67 < 130
        {"moment to come, passed", 6, 130, 3, 20, 1},                           // 150 - 130
        {"moment longer ago than the sound", 120, 0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting clock and audio for each case puts every case's moments on a clock that
        // starts at zero.
        fake_frame_side::ResetClock();
        ASSERT_TRUE(kitint::AudioStart(true));
        const int handle = LoadWav("t.wav", 44100, 2, 44100);  // 1 s
        ASSERT_GE(handle, 0);
        fake_frame_side::AdvanceFrames(c.framesBefore);
        KitPlaySoundAt(handle, c.atMs);
        fake_frame_side::AdvanceFrames(c.framesAfter);
        EXPECT_EQ(KitSoundPosition(handle), c.expectedMs);
        EXPECT_EQ(KitIsSoundPlaying(handle), c.playing);
        KitFreeSound(handle);
    }
}

// Seeks must read back exactly at each rate, including 11025 Hz, where a millisecond is not a
// whole number of frames.
TEST_F(SoundTest, SetPositionReadsBackAndPlaysOnFromThere) {
    for (const int rate : {44100, 22050, 32000, 11025}) {
        const int handle = LoadWav("s" + std::to_string(rate) + ".wav", rate, 1, int64_t{rate} * 10);
        for (const int32_t ms : {0, 1, 7, 999, 1234, 4321, 5000, 7777}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " ms " << ms);
            KitSetSoundPosition(handle, ms);
            EXPECT_EQ(KitSoundPosition(handle), ms);
        }
        KitSetSoundPosition(handle, 2000);
        KitPlaySound(handle, kKitPlayBackground, 0);
        fake_frame_side::AdvanceFrames(60);
        // From 2000, 60 frames (1000 ms) reach 3000.
        EXPECT_EQ(KitSoundPosition(handle), 3000);
        // Stop keeps the place; playing on from it continues there, from the top starts again.
        KitStopSound(handle);
        fake_frame_side::AdvanceFrames(30);
        EXPECT_EQ(KitSoundPosition(handle), 3000);
        // A last argument of 0 continues from the kept 3000, giving 3100 after 100 ms. A 1 starts
        // from the top, giving 100.
        KitPlaySound(handle, kKitPlayBackground, 0);
        fake_frame_side::AdvanceFrames(6);
        EXPECT_EQ(KitSoundPosition(handle), 3100);
        KitPlaySound(handle, kKitPlayBackground, 1);
        fake_frame_side::AdvanceFrames(6);
        EXPECT_EQ(KitSoundPosition(handle), 100);
        KitFreeSound(handle);
    }
}

// Requests outside the sound clamp to its ends: -50 becomes 0, and 60000 becomes the 1000 ms
// length.
TEST_F(SoundTest, SetPositionClampsToTheSound) {
    const int handle = LoadWav("c.wav", 44100, 2, 44100);
    KitSetSoundPosition(handle, -50);
    EXPECT_EQ(KitSoundPosition(handle), 0);
    KitSetSoundPosition(handle, 60000);
    EXPECT_EQ(KitSoundPosition(handle), 1000);
}

// After one virtual second the position is playHz / fileRate * 1000 ms of file time. For example,
// 33075 Hz on a 44100 Hz file gives 750.
TEST_F(SoundTest, FrequencyChangesSpeedWhilePositionStaysInFileTime) {
    struct Case {
        int fileRate;
        int playHz;
        int32_t afterOneSecondMs;
    };
    const Case cases[] = {
        {44100, 88200, 2000},   // twice the rate, twice the speed
        {44100, 22050, 500},    // music speed 50
        {44100, 44100 * 75 / 100, 750},
        {22050, 44100, 2000},
        {44100, -1, 1000},      // the file's own rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << " at " << c.playHz);
        const int handle = LoadWav("f.wav", c.fileRate, 2, int64_t{c.fileRate} * 5);
        // Setting an unrelated rate first shows that the second call replaces it, and that -1 goes
        // back to the file's rate.
        KitSetSoundFrequency(handle, 12345);
        KitSetSoundFrequency(handle, c.playHz);
        KitPlaySound(handle, kKitPlayBackground);
        fake_frame_side::AdvanceFrames(60);
        EXPECT_EQ(KitSoundPosition(handle), c.afterOneSecondMs);
        KitFreeSound(handle);
    }
}

// After 59 frames (983 ms) the one-shot sound still plays, and at 60 frames (1000 ms) it has
// ended. After 90 frames the loop sits at 1500 mod 1000 = 500, and after 690 frames at 11500 mod
// 1000 = 500.
TEST_F(SoundTest, LoopWrapsAndBackgroundPlayStopsAtTheEnd) {
    const int looped = LoadWav("l.wav", 44100, 2, 44100);
    const int once = LoadWav("o.wav", 44100, 2, 44100);
    KitPlaySound(looped, kKitPlayLoop);
    KitPlaySound(once, kKitPlayBackground);
    fake_frame_side::AdvanceFrames(59);
    EXPECT_EQ(KitIsSoundPlaying(once), 1);
    fake_frame_side::AdvanceFrames(1);
    EXPECT_EQ(KitIsSoundPlaying(once), 0);  // exactly one second of sound
    fake_frame_side::AdvanceFrames(30);
    EXPECT_EQ(KitIsSoundPlaying(looped), 1);
    EXPECT_EQ(KitSoundPosition(looped), 500);
    EXPECT_EQ(KitSoundPosition(once), 1000);
    fake_frame_side::AdvanceFrames(600);
    EXPECT_EQ(KitSoundPosition(looped), 500);
    // Played on from its end, a finished sound starts again from the top.
    KitPlaySound(once, kKitPlayBackground, 0);
    fake_frame_side::AdvanceFrames(6);
    EXPECT_EQ(KitSoundPosition(once), 100);
}

// With kKitPlayWait the call returns only after the 500 ms sound has ended on the virtual clock.
// The upper bound allows about one frame past the end.
TEST_F(SoundTest, WaitPlayBlocksUntilTheEndOnTheVirtualClock) {
    const int handle = LoadWav("w.wav", 22050, 1, 11025);  // 500 ms
    const int32_t before = KitNow();
    KitPlaySound(handle, kKitPlayWait);
    const int32_t waited = KitNow() - before;
    EXPECT_EQ(KitIsSoundPlaying(handle), 0);
    EXPECT_GE(waited, 500);
    EXPECT_LE(waited, 520);
}

// The sound has two buffers. The position reported is that of the buffer started last.
TEST_F(SoundTest, BuffersOverlapAndTheOldestIsRestartedWhenAllAreBusy) {
    const int handle = LoadWav("b.wav", 44100, 2, 44100, 2);
    KitPlaySound(handle, kKitPlayBackground);  // buffer A at frame 0
    fake_frame_side::AdvanceFrames(10);
    KitPlaySound(handle, kKitPlayBackground);  // buffer B at frame 10
    EXPECT_EQ(kitint::SoundBuffersPlaying(handle), 2);
    EXPECT_EQ(KitSoundPosition(handle), 0);
    fake_frame_side::AdvanceFrames(10);
    // B started at frame 10, so A is the older one and is restarted. Its position after 45 more
    // frames is 45 * 1000 / 60 = 750 ms.
    KitPlaySound(handle, kKitPlayBackground);  // both busy: A, the older, starts again at frame 20
    fake_frame_side::AdvanceFrames(45);        // frame 65: B (ends at 70) and A (ends at 80) still sound
    EXPECT_EQ(kitint::SoundBuffersPlaying(handle), 2);
    EXPECT_EQ(KitSoundPosition(handle), 45 * 1000 / 60);
    // B ended at frame 70 (10 + 60) and A ends at frame 80, so one buffer remains at frame 75.
    fake_frame_side::AdvanceFrames(10);  // frame 75: only A
    EXPECT_EQ(kitint::SoundBuffersPlaying(handle), 1);
    KitStopSound(handle);
    EXPECT_EQ(KitIsSoundPlaying(handle), 0);

    // One buffer: playing again restarts it.
    const int single = LoadWav("single.wav", 44100, 2, 44100, 1);
    KitPlaySound(single, kKitPlayBackground);
    fake_frame_side::AdvanceFrames(30);
    KitPlaySound(single, kKitPlayBackground);
    EXPECT_EQ(kitint::SoundBuffersPlaying(single), 1);
    EXPECT_EQ(KitSoundPosition(single), 0);
}

// A missing path, a non-sound file and a null path all fail with -1. After that, every call on -1,
// on a freed handle or on an unknown handle has no effect, and every query returns -1.
TEST_F(SoundTest, FailedAndFreedHandlesDoNothing) {
    const std::string garbage = folder_ + "/garbage.mp3";
    {
        std::FILE* f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a sound at all", f);
        std::fclose(f);
    }
    EXPECT_EQ(LoadSoundMemBase((folder_ + "/missing.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(LoadSoundMemBase(garbage.c_str(), 3, -1), -1);
    EXPECT_EQ(LoadSoundMemBase(nullptr, 3, -1), -1);

    const int freed = LoadWav("f.wav", 44100, 2, 4410);
    ASSERT_GE(freed, 0);
    KitPlaySound(freed, kKitPlayLoop);
    KitFreeSound(freed);
    // The freed handle was looping when it was freed, which checks that freeing also stopped it.
    for (const int handle : {-1, freed, 987654}) {
        SCOPED_TRACE(handle);
        KitPlaySound(handle, kKitPlayWait);
        KitPlaySound(handle, kKitPlayBackground);
        KitSetSoundPosition(handle, 100);
        KitSetSoundVolume(handle, 100);
        KitSetSoundFrequency(handle, 22050);
        KitStopSound(handle);
        KitFreeSound(handle);
        EXPECT_EQ(KitIsSoundPlaying(handle), -1);
        EXPECT_EQ(KitSoundPosition(handle), -1);
        EXPECT_EQ(KitSoundLength(handle), -1);
    }
    // A later load never reuses a freed handle.
    EXPECT_NE(LoadWav("g.wav", 44100, 2, 4410), freed);
}

// File lookup ignores case in both folder and file names. 0x5C is the ASCII backslash, so the
// lookup must not treat that Shift_JIS trail byte as a separator, and case folding is checked
// through that folder too.
TEST_F(SoundTest, PathsInOtherCaseAndShiftJisFoldersAreFound) {
    std::filesystem::create_directories(folder_ + "/Music");
    ASSERT_TRUE(WriteWav(folder_ + "/Music/Main.WAV", 44100, 2, 4410, Ramp));
    EXPECT_GE(LoadSoundMemBase((folder_ + "/music/main.wav").c_str(), 3, -1), 0);
    // ソ is 83 5C in Shift_JIS: its second byte is part of the folder's name.
    const std::string sjis = folder_ + "/\x83\x5c";
    std::filesystem::create_directories(sjis + "/music");
    ASSERT_TRUE(WriteWav(sjis + "/music/main.wav", 44100, 2, 4410, Ramp));
    EXPECT_GE(LoadSoundMemBase((sjis + "/Music/main.wav").c_str(), 3, -1), 0);
}

// AudioStop frees every handle, so queries afterwards return -1. Audio is started again so that
// TearDown's AudioStop has a running device to stop.
TEST_F(SoundTest, StopFreesEverySound) {
    const int handle = LoadWav("x.wav", 44100, 2, 4410);
    kitint::AudioStop();
    EXPECT_EQ(KitSoundLength(handle), -1);
    ASSERT_TRUE(kitint::AudioStart(true));
}

}  // namespace
