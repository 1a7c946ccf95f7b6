// Scroll, judge line and music synchronisation arithmetic.
#include <gtest/gtest.h>

#include "play/play_clock.h"

namespace {

TEST(PlayClock, NoteAtZeroReachesTheLineAfter106PixelsOfScroll) {
    const ScrollGeometry g = MakeScrollGeometry(10, false, 0, 0);
    EXPECT_EQ(g.scrollOrigin, -201);
    EXPECT_EQ(g.judgeLineY, 95);
    EXPECT_EQ(g.poorWindowPx, 14);
    const int32_t clock = ClockNoteAtJudgeLine(g, 0, 100);
    EXPECT_EQ(ScrollAt(g, clock, 100) - g.scrollOrigin, 106);
    EXPECT_EQ(ScrollAt(g, clock - 1, 100) - g.scrollOrigin, 105);
    // 106 px at 114 px per second (hi-speed 10 at MSPEED 100) takes about 930 ms.
    EXPECT_NEAR(clock, 930, 2);
}

TEST(PlayClock, GeometryFromTheSettings) {
    const struct {
        int32_t speed, reverse, judge, timing;
        int32_t origin, judgeLine;
    } cases[] = {
        {10, 0, 0, 10, -201, 94},      // default TIMING 10: one pixel earlier
        {15, 0, 10, 0, -95 - 159 - 4, 99},
        {10, 1, 0, 0, 106 - 418, 422},
        {20, 1, 25, 100, 212 + 10 - 418, 422 + 22 - 10},
    };
    for (const auto& c : cases) {
        const ScrollGeometry g = MakeScrollGeometry(c.speed, c.reverse != 0, c.judge, c.timing);
        // Each case checks both values MakeScrollGeometry derives from speed, reverse, judge and
        // timing.
        EXPECT_EQ(g.scrollOrigin, c.origin);
        EXPECT_EQ(g.judgeLineY, c.judgeLine);
    }
}

TEST(PlayClock, ScrollTruncatesAndScalesWithMusicSpeed) {
    const ScrollGeometry g = MakeScrollGeometry(10, false, 0, 0);
    EXPECT_EQ(ScrollAt(g, 1000, 100), g.scrollOrigin + 114);
    EXPECT_EQ(ScrollAt(g, 1000, 50), g.scrollOrigin + 57);
    // 8 ms moves under one pixel, and the fraction is dropped.
    EXPECT_EQ(ScrollAt(g, 8, 100), g.scrollOrigin + 0);
    EXPECT_EQ(ScrollAt(g, 1000, 0), g.scrollOrigin + 1) << "MSPEED 0 counts as 1";
    const ScrollGeometry r = MakeScrollGeometry(10, true, 0, 0);
    // Reverse scrolls the other way by the same 114 px per second.
    EXPECT_EQ(ScrollAt(r, 1000, 100), r.scrollOrigin - 114);
}

TEST(PlayClock, ReverseNoteMeetsTheLineAtTheComputedClock) {
    const ScrollGeometry g = MakeScrollGeometry(10, true, 0, 0);
    const int32_t clock = ClockNoteAtJudgeLine(g, 500, 100);
    // In reverse a note's y is -position - scroll.
    EXPECT_EQ(-500 - ScrollAt(g, clock, 100), g.judgeLineY);
}

TEST(MusicSync, OffsetsDriftAndResyncTarget) {
    const MusicTiming t{500, 0, 100};
    EXPECT_EQ(StartWaitMs(t), 500);
    const MusicTiming early{-300, 0, 100};
    EXPECT_EQ(MusicStartClockMs(early), 300);
    const MusicTiming half{-300, 0, 50};
    EXPECT_EQ(MusicStartClockMs(half), 600) << "offsets double in clock time at half speed";
    // Music 40 ms behind the clock: a drift above the 30 ms limit; 30 ms is within it.
    const MusicTiming none{0, 0, 100};
    // The drift is the clock minus the music position. ClockFromMusic undoes
    // MusicPositionForClock, and half speed doubles the clock.
    EXPECT_EQ(MusicDriftMs(none, 960, 1000), 40);
    EXPECT_EQ(MusicDriftMs(none, 970, 1000), 30);
    EXPECT_EQ(MusicPositionForClock(MusicTiming{200, 10, 100}, 1000), 1210);
    EXPECT_EQ(ClockFromMusic(MusicTiming{200, 10, 100}, 1210), 1000);
    EXPECT_EQ(ClockFromMusic(MusicTiming{0, 0, 50}, 1000), 2000);
}

TEST(PlayClock, LastNoteLeavesTheScreenPastThePoorWindow) {
    const ScrollGeometry g = MakeScrollGeometry(10, false, 0, 0);
    EXPECT_FALSE(LastNoteGone(g, 1000, 1000 + 13));
    // The last note is gone once it lies the 14 px POOR window past the line. In reverse the tests
    // need 494 px.
    EXPECT_TRUE(LastNoteGone(g, 1000, 1000 + 14));
    const ScrollGeometry r = MakeScrollGeometry(10, true, 0, 0);
    EXPECT_FALSE(LastNoteGone(r, -1000, -1000 - 493));
    EXPECT_TRUE(LastNoteGone(r, -1000, -1000 - 494));
}

}  // namespace
