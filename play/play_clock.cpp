// Play clock, scroll and synchronisation arithmetic; every division truncates toward zero.
#include "play/play_clock.h"

// Builds the geometry from the settings. The lead is 10.6 pixels per tenth of hi-speed, and
// judgeOffset moves the judge line away from the screen edge it sits at. For hi-speed 10 with
// judge 0 and timing 0, normal mode gives lead 106, scrollOrigin -201 and judgeLineY 95, and
// reverse gives scrollOrigin -312 and judgeLineY 422.
ScrollGeometry MakeScrollGeometry(int32_t hiSpeedTenths, bool reverse, int32_t judge, int32_t timing) {
    ScrollGeometry g;
    g.hiSpeedTenths = hiSpeedTenths;
    g.reverse = reverse;
    g.judgeOffset = static_cast<int32_t>(judge * 0.4);
    g.timingOffset = TimingOffsetPx(timing, hiSpeedTenths);
    const int32_t lead = hiSpeedTenths * 106 / 10;
    if (!reverse) {
        g.scrollOrigin = -95 - lead - g.judgeOffset;
        g.judgeLineY = 95 + g.judgeOffset - g.timingOffset;
    } else {
        g.scrollOrigin = lead + g.judgeOffset - 418;
        g.judgeLineY = 422 + g.timingOffset - g.judgeOffset;
    }
    // 114 * 32 / 256 truncates to 14 before the hi-speed scaling, so the window is 14 pixels at
    // hi-speed 10 and 28 at hi-speed 20.
    g.poorWindowPx = (114 * 32 / 256) * hiSpeedTenths / 10;
    return g;
}

int32_t TimingOffsetPx(int32_t timingMs, int32_t hiSpeedTenths) {
    // The inner division is real but is truncated before the hi-speed scaling. For TIMING 20 at
    // hi-speed 10: 114 * 20 / 1000 = 2.28, truncated to 2, then 2 * 10 / 10 = 2 pixels.
    return static_cast<int32_t>(114.0 * timingMs / 1000.0) * hiSpeedTenths / 10;
}

namespace {
// Scroll pixels after clockMs at the given music speed. Each division truncates in this order, so
// at 114 pixels per second a clock of 999 ms gives 113 and 1000 ms gives 114. The 64-bit product
// keeps long clocks at high speeds from overflowing.
int64_t ScrollDistance(int32_t hiSpeedTenths, int32_t clockMs, int32_t mspeed) {
    const int64_t pixelsPerSecond = hiSpeedTenths * 114 / 10;
    return pixelsPerSecond * clockMs / 1000 * mspeed / 100;
}
}  // namespace

int32_t ScrollAt(const ScrollGeometry& geometry, int32_t clockMs, int32_t mspeed) {
    const int64_t s = ScrollDistance(geometry.hiSpeedTenths, clockMs, SafeDivisor(mspeed));
    return static_cast<int32_t>(geometry.reverse ? geometry.scrollOrigin - s : geometry.scrollOrigin + s);
}

int32_t ClockForScrollDistance(int32_t hiSpeedTenths, int32_t mspeed, int32_t distancePx) {
    // The scroll is monotonic in the clock: a short search from an estimate finds the first clock.
    const int32_t speed = SafeDivisor(mspeed);
    const int64_t pixelsPerSecond = hiSpeedTenths * 114 / 10;
    // A zero speed or a note already at or past the line (distance <= 0) needs clock 0.
    if (pixelsPerSecond <= 0 || distancePx <= 0) return 0;
    // The estimate inverts ScrollDistance without its truncations. The two loops then step down
    // past any clock that already reaches the distance and back up to the first one that does. For
    // 114 pixels at 114 pixels per second and speed 100, the estimate is 1000; 999 gives 113, so
    // 1000 is returned.
    int64_t clock = static_cast<int64_t>(distancePx) * 1000 * 100 / (pixelsPerSecond * speed);
    while (clock > 0 && ScrollDistance(hiSpeedTenths, static_cast<int32_t>(clock), speed) >= distancePx) --clock;
    while (ScrollDistance(hiSpeedTenths, static_cast<int32_t>(clock), speed) < distancePx) ++clock;
    return static_cast<int32_t>(clock);
}

int32_t ClockNoteAtJudgeLine(const ScrollGeometry& geometry, int32_t chartPosition, int32_t mspeed) {
    // Normal: position - scroll = judge; reverse: the negated position falls to the judge line.
    const int32_t distance = geometry.reverse ? geometry.scrollOrigin - (-chartPosition - geometry.judgeLineY)
                                              : chartPosition - geometry.judgeLineY - geometry.scrollOrigin;
    // Both branches reduce to the scroll distance the note needs to travel from clock 0 until it
    // sits on judgeLineY.
    return ClockForScrollDistance(geometry.hiSpeedTenths, mspeed, distance);
}

int32_t StartWaitMs(const MusicTiming& t) {
    // With offset 100, AVDELAY 0 and MSPEED 100 this is a wait of 100 ms. At MSPEED 50 the clock
    // runs slower against the music and the wait doubles to 200.
    return (t.musicOffsetMs + t.avDelayMs) * 100 / SafeDivisor(t.mspeed);
}

int32_t MusicStartClockMs(const MusicTiming& t) {
    // The same quantity negated. Truncation toward zero makes it exactly -StartWaitMs, so both
    // start modes put the music's first sample at the same clock.
    return (t.musicOffsetMs + t.avDelayMs) * -100 / SafeDivisor(t.mspeed);
}

int32_t MusicDriftMs(const MusicTiming& t, int32_t musicPositionMs, int32_t clockMs) {
    // This equals clockMs minus ClockFromMusic(musicPositionMs) up to truncation. A positive
    // result past kMaxMusicDriftMs means the music lags the clock.
    return (t.musicOffsetMs + t.avDelayMs - musicPositionMs) * 100 / SafeDivisor(t.mspeed) + clockMs;
}

int32_t MusicPositionForClock(const MusicTiming& t, int32_t clockMs) {
    // This inverts ClockFromMusic. The 64-bit product keeps a long clock times a large MSPEED from
    // overflowing.
    return static_cast<int32_t>(static_cast<int64_t>(clockMs) * SafeDivisor(t.mspeed) / 100) + t.musicOffsetMs +
           t.avDelayMs;
}

int32_t ClockFromMusic(const MusicTiming& t, int32_t musicPositionMs) {
    return (musicPositionMs - t.musicOffsetMs - t.avDelayMs) * 100 / SafeDivisor(t.mspeed);
}

bool LastNoteGone(const ScrollGeometry& g, int32_t lastNotePosition, int32_t scrollPx) {
    // y is the note's screen position. It counts as gone only once it is a full poor window beyond
    // the screen edge, so a late hit on it can still be judged.
    const int32_t y = lastNotePosition - scrollPx;
    return g.reverse ? y >= 480 + g.poorWindowPx : y <= -g.poorWindowPx;
}
