// A song's files through the real game, headless: a song pack with Shift_JIS folder names played
// to its record, and the order of the load messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "menus/settings.h"
#include "play/play_clock.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoSong = "Plektora Classics/Circuit Breaker";
// ソング (83 5C 83 93 83 4F) and 表示 (95 5C 8E A6): both hold the byte 0x5C, "\" in ASCII.
const std::string kSjisCategory = "\x83\x5c\x83\x93\x83\x4f";
const std::string kSjisSong = "\x95\x5c\x8e\xa6";

int WhitePixels(const sh::Picture& p, int y1, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = 0; x < 640; ++x) n += (p.at(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    return n;
}

// The demo song moved into a category and a song folder named with such characters: the scan
// finds it, the play reads its chart, music and offset, the statistics write its cache file and
// the result is stored in its record file. The chart is four open notes a quarter apart, each
// picked where it meets the judge line.
TEST(SongFiles, ShiftJisFolderNamesPlayToTheirRecord) {
    const std::string root = sh::MakeProgramFolder("sjis-folders");
    const std::string song = root + "/data/" + kSjisCategory + "/" + kSjisSong + "/";
    fs::create_directories(root + "/data/" + kSjisCategory);
    fs::rename(root + "/data/" + kDemoSong, song);
    fs::remove(song + "MstG5.info");
    sh::WriteText(song + "MstG5.dat", "bpm=120\r\nnote=l4 k k k k\r\n");
    sh::WriteText(song + "music/AdjustTimer.txt", "0\r\n");
    const std::string pick = sh::DefaultPlayKeys(root).pickUp;
    const Settings s;

    const ScrollGeometry g = MakeScrollGeometry(s.SPEED, false, s.JUDGE, s.TIMING);
    std::string script;
    int32_t last = 0;
    for (const int32_t position : {0, 57, 114, 171}) {
        last = ClockNoteAtJudgeLine(g, position, s.MSPEED);
        script += "play " + std::to_string(last) + " key down " + pick + "\nplay " + std::to_string(last + 50) +
                  " key up " + pick + "\n";
    }
    // Enter, held from a moment after the last note, leaves the result screen.
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.extraArgs = {"--play", kSjisCategory + "/" + kSjisSong, "--chart", "MstG5"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("開けません"), std::string::npos) << run.output;
    // The music played: the play ran on well past the last note (at about 2 s) to its end.
    int endClock = -1;
    const size_t at = run.output.find("play: ended by song end at clock ");
    ASSERT_NE(at, std::string::npos) << run.output;
    std::sscanf(run.output.c_str() + at, "play: ended by song end at clock %d", &endClock);
    EXPECT_GT(endClock, last + 5000) << run.output;
    EXPECT_NE(run.output.find("result: player 1"), std::string::npos) << run.output;

    const std::string record = sh::ReadText(song + "MstG.ski");
    EXPECT_NE(record.find("AchievementRate=100.00\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Perfect=4\r\n"), std::string::npos) << record;
    // r g b y a quarter apart at hi-speed 1.0: radar0 = 4 * 10 * 200 / 171 = 46.
    const std::string info = sh::ReadText(song + "MstG5.info");
    EXPECT_NE(info.find("radar0 = 46\r\n"), std::string::npos) << info;
    // Nothing was written where the byte 0x5C would have split the names.
    EXPECT_FALSE(sh::Exists(root + "/data/\x83"));
}

// Part of the load's messages come before the chart is parsed: a missing wailing sound is reported
// first, and the chart's format error after it.
TEST(SongFiles, EffectSoundMessageComesBeforeTheChartError) {
    const std::string root = sh::MakeProgramFolder("load-order");
    fs::remove_all(root + "/sound");   // a link to the shared sounds goes, not the sounds
    fs::create_directories(root + "/sound");
    for (const fs::directory_entry& e : fs::directory_iterator(sh::ContentDir() + "/sound"))
        if (e.path().filename() != "bomb.wav") fs::copy(e.path(), root + "/sound/" + e.path().filename().string());
    sh::WriteText(root + "/data/" + kDemoSong + "/MstB5.dat", "bpm=120\r\nnote=z3 r4\r\n");
    sh::RunOptions options;
    options.script = "40 key down Space\n41 key up Space\n80 key down Space\n81 key up Space\n";
    options.captureFrames = "30,70";
    options.extraArgs = {"--play", kDemoSong, "--chart", "MstB5"};
    options.maxFrames = 400;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("play: Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"),
              std::string::npos)
        << run.output;
    // First the two lines of the sound message, then the one line of the chart error.
    const sh::Picture sound = sh::LoadPicture(sh::CapturePath(run, 30));
    const sh::Picture chart = sh::LoadPicture(sh::CapturePath(run, 70));
    ASSERT_TRUE(sound.ok() && chart.ok()) << run.output;
    EXPECT_GT(WhitePixels(sound, 0, 16), 50);
    EXPECT_GT(WhitePixels(sound, 20, 36), 50) << "no second line: not the sound message";
    EXPECT_GT(WhitePixels(chart, 0, 16), 50);
    EXPECT_EQ(WhitePixels(chart, 20, 36), 0) << "a second line: not the chart error";
}

}  // namespace
