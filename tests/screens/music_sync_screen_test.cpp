// The music starts at the sample that belongs to the play clock: played headless (the virtual
// sound device moves exactly with the virtual clock), the music position checked on every frame
// never strays from the chart clock by more than the millisecond both are counted in, whichever
// way the music offset starts it, and the resync never fires.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";

struct DriftLine {
    int largestMs = 9999;
    int resyncs = -1;
};

DriftLine ReadDriftLine(const std::string& output) {
    DriftLine d;
    const size_t at = output.find("music drift largest");
    if (at != std::string::npos) std::sscanf(output.c_str() + at, "music drift largest %d ms, %d resyncs", &d.largestMs, &d.resyncs);
    return d;
}

}  // namespace

TEST(MusicSync, MusicStartsOnTheSampleOfThePlayClock) {
    struct Case {
        const char* name;
        int musicOffsetMs;   // music/AdjustTimer.txt
        int avDelayMs;       // AVDELAY
        int mspeed;          // MSPEED
    };
    // A negative offset starts the music while the clock runs (it used to start on the first frame
    // after the moment, up to a frame late); a positive one starts it before the clock.
    const Case cases[] = {
        {"late start between frames", -300, 0, 100}, {"late start with AVDELAY", -250, 7, 100},
        {"start with the clock", 0, 0, 100},          {"early start", 500, 0, 100},
        {"early start, odd offset", 37, 13, 100},     {"half speed", -300, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = sh::MakeProgramFolder(std::string("music-sync-") + std::to_string(&c - cases));
        Settings s;
        s.SYNCHRONISM = 0;
        s.SYNCHRO_INTERVAL = 1;   // the resync would fire on the first frame 30 ms off
        s.AVDELAY = c.avDelayMs;
        s.MSPEED = c.mspeed;
        sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
        sh::WriteText(root + "/data/" + kSong + "/music/AdjustTimer.txt", std::to_string(c.musicOffsetMs));
        sh::RunOptions options;
        options.script = "play 6000 key down Esc\n";
        options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
        options.maxFrames = 3000;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find("play: ended by Esc"), std::string::npos) << run.output;
        const DriftLine drift = ReadDriftLine(run.output);
        // Clock and position are each whole milliseconds; at half speed a position millisecond is two of the clock's.
        EXPECT_LE(std::abs(drift.largestMs), c.mspeed < 100 ? 2 : 1) << run.output;
        EXPECT_EQ(drift.resyncs, 0) << run.output;
    }
}
