// The test and tool options.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

// A program name is put in front as argv[0], so each test lists only its options.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "PlektoraVX");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineOptions, ReadsEveryOption) {
    const CommandLine cl = Parse({"--root", "/g", "--headless", "--input", "s.txt", "--capture", "c", "--capture-frames",
                                  "every:30", "--max-frames", "600", "--play", "Cat/Song", "--chart", "MstG5",
                                  "--capture-audio", "heard.wav"});
    EXPECT_TRUE(cl.error.empty()) << cl.error;
    EXPECT_EQ(cl.root, "/g");
    EXPECT_TRUE(cl.kit.headless);
    EXPECT_EQ(cl.kit.inputScript, "s.txt");
    EXPECT_EQ(cl.kit.captureFrames, "every:30");
    EXPECT_EQ(cl.kit.maxFrames, 600);
    EXPECT_EQ(cl.playSong, "Cat/Song");
    EXPECT_EQ(cl.playChart, "MstG5");
    EXPECT_EQ(cl.captureAudio, "heard.wav");
}

// Each argument set listed must give an error; the first argument names the failing set. The
// rejects include an option missing its value, a non-numeric frame count, speed 0, --classic or
// --stem without --chart-info, the stem BscG3, and --stem with --classic.
TEST(CommandLineOptions, RejectsWhatItCannotRead) {
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"--bogus"}, {"--root"}, {"--max-frames", "x"}, {"--play", "A/B"}, {"--speed", "0"}, {"--classic"},
             {"--capture-audio", "a.wav"}, {"--headless", "--capture-audio"}, {"--stem", "MstG5"},
             {"--chart-info", "s", "--stem", "BscG3"}, {"--chart-info", "s", "--stem", "MstG5", "--classic"}}) {
        EXPECT_FALSE(Parse(args).error.empty()) << args[0];
    }
    // An empty argument list is accepted with no error.
    EXPECT_TRUE(Parse({}).error.empty());
    EXPECT_EQ(Parse({"--chart-info", "f.dat", "--speed", "25"}).speedTenths, 25);
    EXPECT_FALSE(Parse({"--chart-info", "f.dat"}).chartInfoClassic);
    const CommandLine classic = Parse({"--chart-info", "f.dat", "--classic"});
    EXPECT_TRUE(classic.error.empty()) << classic.error;
    EXPECT_TRUE(classic.chartInfoClassic);
    const CommandLine song = Parse({"--chart-info", "data/c/s", "--stem", "ExpB5"});
    EXPECT_TRUE(song.error.empty()) << song.error;
    // The stem is stored as a number: ExpB5 reads as 14.
    EXPECT_EQ(song.chartInfoStem, 14);
}

// Each argument after --import up to the next option is one folder, so "b c" stays a single folder
// despite its space.
TEST(CommandLineOptions, ImportTakesEveryFolderUpToTheNextOption) {
    const CommandLine cl = Parse({"--root", "/g", "--import", "a", "b c", "--into", "Cat"});
    EXPECT_TRUE(cl.error.empty()) << cl.error;
    EXPECT_EQ(cl.importSources, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(cl.importCategory, "Cat");
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"--import"}, {"--import", "--into", "Cat"}, {"--into", "Cat"}, {"--import", "a", "--into"}}) {
        EXPECT_FALSE(Parse(args).error.empty()) << args.size();
    }
}

}  // namespace
