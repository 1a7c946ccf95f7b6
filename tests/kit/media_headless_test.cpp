// Sound and movies through the whole kit started headless: presented frames and waits move the
// virtual clock, and music and movies must keep step with it exactly as the play screen expects.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/kit.h"
#include "tests/kit/media_fixtures.h"

namespace {

// Each test gets its own temporary folder and a kit started headless; presented frames and waits
// then move the virtual clock that KitNow reads.
class MediaHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-media-headless");
        ASSERT_FALSE(folder_.empty());
        // The options go in through KitConfigure before KitInit, so the kit starts headless from
        // its first call.
        KitOptions options;
        options.headless = true;
        KitConfigure(options);
        ASSERT_EQ(KitInit(), 0);
    }
    void TearDown() override {
        KitEnd();
        std::filesystem::remove_all(folder_);
    }
    // Writes a stereo 16-bit WAV whose samples ramp from 0 to 2999 and repeat, the same on both
    // channels. EXPECT_TRUE is used instead of ASSERT_TRUE because this helper returns a value.
    std::string Wav(const std::string& name, int rate, int64_t frames) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(media_fixtures::WriteWav(path, rate, 2, frames, [](int64_t f, int) {
            return static_cast<int16_t>(f % 3000);
        }));
        return path;
    }
    std::string folder_;
};

TEST_F(MediaHeadlessTest, MusicKeepsStepWithPresentedFramesAndWaits) {
    const int music = LoadSoundMemBase(Wav("main.wav", 44100, 44100 * 20).c_str(), 3, -1);
    ASSERT_GE(music, 0);
    KitPlaySound(music, kKitPlayBackground, 1);
    const int32_t start = KitNow();
    // Each present moves the clock by 1000/60 ms. After frame 60 the position is 1000 ms and after
    // frame 600 it is 10000 ms. Frames 1 to 4 check the integer rounding too: frame 1 gives 16.
    for (int frame = 1; frame <= 600; ++frame) {
        KitPresent();
        if (frame % 60 == 0 || frame < 5) {
            ASSERT_EQ(KitSoundPosition(music), frame * 1000 / 60) << "frame " << frame;
        }
    }
    // A 250 ms wait moves both the clock and the position: 10000 + 250 = 10250.
    KitWait(250);
    EXPECT_EQ(KitSoundPosition(music), 10250);
    EXPECT_EQ(KitNow() - start, 10250);

    // Music speed 50: half the speed, the position still in the file's own time.
    KitSetSoundFrequency(music, 50 * 44100 / 100);
    // A frequency of 22050 is half the file's 44100 rate. The 60 presents are 1000 ms of clock, so
    // the position moves 500 ms of file time: 10250 + 500 = 10750.
    for (int frame = 0; frame < 60; ++frame) KitPresent();
    EXPECT_EQ(KitSoundPosition(music), 10750);
}

TEST_F(MediaHeadlessTest, WaitPlayReturnsWhenTheSoundHasEnded) {
    // 22050 / 5 = 4410 frames at 22050 Hz, which is 200 ms.
    const int sound = LoadSoundMemBase(Wav("click.wav", 22050, 22050 / 5).c_str(), 3, -1);  // 200 ms
    const int32_t before = KitNow();
    // kKitPlayWait returns only after the sound has ended. So the clock has moved at least the
    // sound's 200 ms, and the 300 ms bound limits any overshoot.
    KitPlaySound(sound, kKitPlayWait, 1);
    EXPECT_EQ(KitIsSoundPlaying(sound), 0);
    EXPECT_GE(KitNow() - before, 200);
    EXPECT_LT(KitNow() - before, 300);
}

TEST_F(MediaHeadlessTest, MovieImagePlaysOnTheVirtualClockAndLoopsLikeThePlayScreen) {
    const std::string path = folder_ + "/main.mpg";
    // Four colours of five frames at 25 fps make 20 frames, which is 800 ms.
    ASSERT_TRUE(media_fixtures::EncodeColourMovie(path, "mpeg1video", 64, 48, 25,
                                                  {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}, 5));
    const int image = KitLoadImage(path.c_str());
    ASSERT_GE(image, 0);
    int width = 0, height = 0;
    ASSERT_EQ(KitImageSize(image, &width, &height), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    KitSetMovieVolume(image, 0);
    EXPECT_EQ(KitMovieState(image), 0);
    KitPlayMovie(image, 1, 0);
    int restarts = 0;
    // At 1000/60 ms per present, 200 presents span about 3333 ms. The movie ends near 800, 1600,
    // 2400 and 3200 ms, so the loop restarts it four times.
    for (int frame = 0; frame < 200; ++frame) {  // 3.3 s of an 800 ms movie
        if (KitMovieState(image) == 0) {
            ++restarts;
            KitSeekMovie(image, 0);
            KitPlayMovie(image, 1, 0);
        }
        KitClearScreen();
        KitDrawImageScaled(0, 0, 640, 480, image, 0);
        KitPresent();
    }
    EXPECT_EQ(restarts, 4);
    KitFreeImage(image);
    // A freed image still answers with the stopped state 0.
    EXPECT_EQ(KitMovieState(image), 0);
}

}  // namespace
