// The player's name on the play screen's name plate, through the headless game: a name the plate's
// letter sheet can draw keeps its letters; a name with lower-case letters or kanji is drawn whole
// with the font, readable, in the box the sheet's letters would take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// The static background puts img/Name.png at (240, 230); the sheet's 15 x 20 letters stand from
// y 258 centred on x 319, eight of them at most (x 259 .. 379).
constexpr int kPlateX = 240, kPlateY = 230;
constexpr int kBoxLeft = kPlateX + 79 - 60, kBoxRight = kPlateX + 79 + 60;
constexpr int kBoxTop = kPlateY + 28, kBoxBottom = kPlateY + 48;
// A frame of the running play, after the fade-in, while the chart still runs.
constexpr int kFrame = 150;

// The play field of the song "Cat/Plate" with the given Name (Shift_JIS bytes) in conf/set.conf.
sh::Picture PlayFrameWithName(const std::string& root, const std::string& nameCp932) {
    sh::WriteText(root + "/conf/set.conf", "NewVer=Fretmania VX\r\nName=" + nameCp932);
    sh::RunOptions options;
    options.extraArgs = {"--play", "Cat/Plate", "--chart", "NovG5"};
    options.captureFrames = std::to_string(kFrame);
    options.maxFrames = kFrame + 1;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return sh::LoadPicture(sh::CapturePath(run, kFrame));
}

// Pixels that differ from the blank plate in the columns [x1, x2) of the rows [y1, y2).
int Changed(const sh::Picture& a, const sh::Picture& blank, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += a.at(x, y) != blank.at(x, y) ? 1 : 0;
    return n;
}

struct Box {
    int left = 9999, top = 9999, right = -1, bottom = -1;   // right and bottom exclusive
    int count = 0;
};
// Where a frame differs from the blank plate, around the plate.
Box ChangedBox(const sh::Picture& a, const sh::Picture& blank) {
    Box box;
    for (int y = kPlateY; y < kPlateY + 100; ++y)
        for (int x = kPlateX; x < kPlateX + 160; ++x) {
            if (a.at(x, y) == blank.at(x, y)) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

// The widest run of columns in [box.left, box.right) without a changed pixel: the gap a character
// that vanished leaves.
int WidestGap(const sh::Picture& a, const sh::Picture& blank, const Box& box) {
    int widest = 0, run = 0;
    for (int x = box.left; x < box.right; ++x) {
        run = Changed(a, blank, x, box.top, x + 1, box.bottom) == 0 ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    return widest;
}

}  // namespace

TEST(NamePlate, NamesTheSheetCannotDrawAreDrawnWithTheFontInThePlatesBox) {
    const std::string root = sh::MakeProgramFolder("name-plate", {false, true});
    const std::string folder = root + "/data/Cat/Plate/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    sh::WriteText(folder + "conf.txt", "NovG5=1.00\r\n");
    sh::WriteText(folder + "NovG5.dat", "bpm=120\r\nnote=r4g4b4y4 r4g4b4y4 r4g4b4y4 r4g4b4y4 ;1\r\n");

    // Eight spaces: a name of eight places, none of which draws anything.
    const sh::Picture blank = PlayFrameWithName(root, "        ");
    ASSERT_TRUE(blank.ok());
    // "Ab名前xy": the sheet would draw its "A" only.
    const sh::Picture mixed = PlayFrameWithName(root, "Ab\x96\xbc\x91\x4fxy");
    ASSERT_TRUE(mixed.ok());
    const sh::Picture sheet = PlayFrameWithName(root, "AB-9");
    ASSERT_TRUE(sheet.ok());

    // The mixed name: drawn whole, about the box's centre, across much of its width and inside it.
    const Box m = ChangedBox(mixed, blank);
    EXPECT_GE(m.left, kBoxLeft);
    EXPECT_LE(m.right, kBoxRight);
    EXPECT_GE(m.top, kBoxTop - 1);
    EXPECT_LE(m.bottom, kBoxBottom + 1);
    EXPECT_GE(m.right - m.left, 60) << "the name is not drawn whole";
    EXPECT_GE(m.bottom - m.top, 12) << "the name is too small to read";
    EXPECT_NEAR((m.left + m.right) / 2.0, kPlateX + 79, 4.0);
    // No character is missing: the sheet alone drew "A" and, from the kanji's second byte, "O",
    // with four empty places between them.
    EXPECT_LE(WidestGap(mixed, blank, m), 8);
    // Each half of the name has ink.
    const int centre = kPlateX + 79;
    EXPECT_GT(Changed(mixed, blank, m.left, kBoxTop, centre, kBoxBottom), 40);
    EXPECT_GT(Changed(mixed, blank, centre, kBoxTop, m.right, kBoxBottom), 40);

    // A name the sheet draws keeps its four 15 x 20 cells from x 319 - 30, each with a letter.
    const Box a = ChangedBox(sheet, blank);
    EXPECT_GE(a.left, centre - 30);
    EXPECT_LE(a.right, centre + 30);
    EXPECT_GE(a.top, kBoxTop);
    EXPECT_LE(a.bottom, kBoxBottom);
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(Changed(sheet, blank, centre - 30 + 15 * cell, kBoxTop, centre - 15 + 15 * cell, kBoxBottom), 10)
            << "cell " << cell;
}
