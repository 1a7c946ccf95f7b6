// The start-up scan step in the headless kit: the five progress frames, the library, the set file
// and the skill total, in a real program folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/start_up.h"
#include "gamestate/game_records.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "temp_folder.h"

namespace {

TEST(LibraryScanScreen, ProgressFramesLibraryAndSkill) {
    TempFolder temp;
    temp.Write("conf/set.conf", Utf8ToCp932("NewVer=新曲\r\nName=PLAYER"));
    temp.Write(Utf8ToCp932("data/新曲/Song/conf.txt"), "NovG5=5.50\r\n");
    temp.Write(Utf8ToCp932("data/新曲/Song/NovG.ski"), "AchievementRate=85.23\r\nFc=1\r\n");
    temp.Write("data/Old/Other/conf.txt", "MstB5=9.00\r\n");
    temp.Write("data/Old/Other/MstB.ski", "AchievementRate=50.00\r\n");
    const std::string captures = temp.path() + "/captures";
    std::filesystem::create_directories(captures);

    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    KitOptions options;
    options.headless = true;
    options.captureDir = captures;
    options.captureFrames = "0,1,2,3,4";
    KitConfigure(options);
    KitSetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(KitInit(), 0);
    const int32_t start = KitNow();
    GameRecords game;
    RunLibraryScan(game);
    const int32_t elapsed = KitNow() - start;
    KitEnd();
    ASSERT_EQ(chdir(before.c_str()), 0);

    ASSERT_EQ(game.library.categories.size(), 2u);
    EXPECT_EQ(game.library.categories[1].name, "新曲");
    EXPECT_EQ(game.setFile.newVer, "新曲");
    // New: 8523 * 550 / 500 = 9375; old: 5000 * 900 / 500 = 9000.
    EXPECT_EQ(game.library.categories[1].songs[0].skill.best, 9375);
    EXPECT_EQ(game.library.categories[1].songs[0].skill.old, 0);
    EXPECT_EQ(game.library.categories[0].songs[0].skill.old, 1);
    EXPECT_EQ(game.library.TotalSkill, 9375 + 9000);
    EXPECT_EQ(game.version.VersionCheckResult, 2);
    // Three pauses of 100 ms on the virtual clock, plus the five presented frames.
    EXPECT_GE(elapsed, 300);
    for (int frame = 0; frame < 5; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        EXPECT_TRUE(std::filesystem::exists(captures + "/" + name)) << name;
    }
}

}  // namespace
