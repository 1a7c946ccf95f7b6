// A pass's clock against the kit clock (for input stamps and scripted lines) and the movie time of
// a play clock, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "practice/practice_rules.h"

namespace {

TEST(PassClock, StampsBecomeSongTimeAtTheSpeed) {
    struct Case {
        int32_t passStart, kitStart, speed;
        double kitMs, songMs;
    };
    const Case cases[] = {
        {-2000, 5000, 100, 5000, -2000},    // the pass's own start
        {-2000, 5000, 100, 7500, 500},
        {-2000, 5000, 50, 7500, -750},      // 2500 ms of real time are 1250 ms of song
        {10000, 5000, 75, 5040, 10030},     // 40 ms after the start at 75%: 30 ms of song
        {10000, 5000, 150, 6000.5, 11500.75},
        {10000, 5000, 150, 4990, 9985},     // a stamp just before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kitMs);
        const PassClock clock{c.passStart, c.kitStart, c.speed};
        EXPECT_DOUBLE_EQ(PassClockAtKitMs(clock, c.kitMs), c.songMs);
        EXPECT_NEAR(KitMsAtPassClock(clock, c.songMs), c.kitMs, 1e-9);
    }
    // The frame clock agrees with the stamp conversion at whole kit milliseconds (truncated).
    const PassClock clock{-1500, 123, 75};
    for (int32_t real = 0; real < 5000; real += 37)
        EXPECT_EQ(PracticeClockMs(clock.passStartMs, real, clock.speedPercent),
                  static_cast<int32_t>(std::floor(PassClockAtKitMs(clock, clock.kitStartMs + real))))
            << real;
}

TEST(PassClock, MovieTimeFollowsTheOffsetsOfNormalPlay) {
    struct Case {
        int32_t clock, movieOffset, musicOffset, avDelay, movieMs;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {2500, 0, 0, 0, 2500},
        {2500, 400, 0, 0, 2900},      // the movie seeked to its offset at the start
        {2500, -400, 0, 0, 2100},     // the movie starts 400 ms into the play
        {300, -400, -50, 20, -100},   // not started yet
        {2500, 400, 0, 30, 2900},     // a music offset below 1 leaves the movie alone
        {2500, 400, 300, 30, 2570},   // the music first: its offset and AVDELAY come off
        {2500, 0, 1, 0, 2499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clock << " " << c.movieOffset << " " << c.musicOffset);
        EXPECT_EQ(PracticeMovieMs(c.clock, c.movieOffset, MusicTiming{c.musicOffset, c.avDelay, 100}), c.movieMs);
    }
}

}  // namespace
