// The sound device paths that run on the real clock: SDL's dummy driver (the callback mixes as a
// sound card would) and the silent stand-in used when no device opens. Only the outcome is checked
// (a sound runs to its end, a loop stays inside the sound), never how long it took.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "tests/kit/media_fixtures.h"

namespace {

struct DriverCase {
    const char* name;
    const char* driver;  // SDL_AUDIODRIVER
};
const DriverCase kDrivers[] = {{"SdlDummyDevice", "dummy"}, {"NoDeviceAtAll", "no-such-driver"}};

class SoundDeviceTest : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-device");
        ASSERT_FALSE(folder_.empty());
        setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
        ASSERT_TRUE(kitint::AudioStart(false));  // never fails, device or not
    }
    void TearDown() override {
        kitint::AudioStop();
        unsetenv("SDL_AUDIODRIVER");
        std::filesystem::remove_all(folder_);
    }
    int LoadWav(const std::string& name, int64_t frames) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(media_fixtures::WriteWav(path, 44100, 2, frames, [](int64_t f, int) {
            return static_cast<int16_t>((f % 100) * 50);
        }));
        return LoadSoundMemBase(path.c_str(), 3, -1);
    }
    // Polls until the sound stops or the (generous) deadline passes.
    static bool WaitUntilStopped(int sound) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (KitIsSoundPlaying(sound) == 1) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::string folder_;
};

TEST_P(SoundDeviceTest, SoundsRunToTheirEndOnTheRealClock) {
    const int shortSound = LoadWav("short.wav", 4410);  // 100 ms
    const int looped = LoadWav("loop.wav", 2205);       // 50 ms
    ASSERT_GE(shortSound, 0);
    ASSERT_GE(looped, 0);
    KitPlaySound(looped, kKitPlayLoop);
    KitPlaySound(shortSound, kKitPlayBackground);
    int32_t last = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (KitIsSoundPlaying(shortSound) == 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sound never ended";
        const int32_t now = KitSoundPosition(shortSound);
        EXPECT_GE(now, last);  // positions never run backwards while playing
        last = now;
        const int32_t loopPos = KitSoundPosition(looped);
        EXPECT_GE(loopPos, 0);
        EXPECT_LT(loopPos, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(KitSoundPosition(shortSound), 100);
    EXPECT_EQ(KitIsSoundPlaying(looped), 1);
    KitStopSound(looped);
    EXPECT_EQ(KitIsSoundPlaying(looped), 0);

    KitSetSoundPosition(shortSound, 60);
    KitPlaySound(shortSound, kKitPlayBackground, 0);
    EXPECT_TRUE(WaitUntilStopped(shortSound));
    EXPECT_EQ(KitSoundPosition(shortSound), 100);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundDeviceTest, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<DriverCase>& info) { return info.param.name; });

}  // namespace
