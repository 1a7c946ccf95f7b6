// The practice options of a direct play.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {

// Puts the program name in front as argv[0]; args is taken by value, so the caller's vector is
// unchanged.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "PlektoraVX");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(PracticeOptions, ReadsSpeedBarsAndLoops) {
    struct Case {
        std::vector<const char*> args;
        // Without --practice-bars the first bar is 1 and the last is 0; without --practice-loops
        // the loop count is 1.
        int speed, first, last, loops;
    };
    const Case cases[] = {
        {{"--play", "C/S", "--chart", "NovG5", "--practice-speed", "75"}, 75, 1, 0, 1},
        {{"--play", "C/S", "--chart", "NovG5", "--practice-speed", "150", "--practice-bars", "12-16", "--practice-loops", "3"},
         150, 12, 16, 3},
        {{"--practice-loops", "2", "--practice-speed", "50", "--play", "C/S", "--chart", "NovG5"}, 50, 1, 0, 2},
    };
    for (const Case& c : cases) {
        const CommandLine cl = Parse(c.args);
        EXPECT_TRUE(cl.error.empty()) << cl.error;
        EXPECT_EQ(cl.practiceSpeed, c.speed);
        EXPECT_EQ(cl.practiceFirstBar, c.first);
        EXPECT_EQ(cl.practiceLastBar, c.last);
        EXPECT_EQ(cl.practiceLoops, c.loops);
    }
}

// Cases: speeds 49 and 151, a missing speed value, bars starting at 0 or running backwards, zero
// loops, bars with no speed, and a speed with no --play.
TEST(PracticeOptions, RefusesWhatItCannotRead) {
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed", "49"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed", "151"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed", "75", "--practice-bars", "0-3"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed", "75", "--practice-bars", "4-3"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-speed", "75", "--practice-loops", "0"},
             {"--play", "C/S", "--chart", "NovG5", "--practice-bars", "1-2"},
             {"--practice-speed", "75"},
         }) {
        // The argument count tells the failing case apart.
        EXPECT_FALSE(Parse(args).error.empty()) << args.size();
    }
}

}  // namespace
