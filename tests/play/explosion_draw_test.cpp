// The hit explosion over the judge line, drawn by the play field's own routine in the headless
// kit: while it brightens (the first 40 ms) it only adds light, so the judge line under a fresh
// explosion is never darker than without it.
#include <gtest/gtest.h>

#include "play/play_draw.h"
#include "tests/kit/frame_test_util.h"

namespace {

using frame_test::Rgb;
using frame_test::ScreenPixel;

class ExplosionTest : public frame_test::HeadlessKit {};

int Luminance(uint32_t c) { return ((c >> 16) & 255) * 3 + ((c >> 8) & 255) * 6 + (c & 255); }

// A coloured judge line (a bar 130 x 6 at (53, 85)) and a 60 x 60 explosion cell: a warm disc on
// the black colour key.
struct Scene {
    int judgeLine = -1;
    int explosion = -1;
};

Scene MakeScene() {
    Scene s;
    s.judgeLine = frame_test::MakeImageFrom(130, 6, [](int, int y) { return y < 3 ? Rgb(220, 90, 40) : Rgb(60, 160, 220); });
    s.explosion = frame_test::MakeImageFrom(60, 60, [](int x, int y) {
        const int dx = x - 30, dy = y - 30;
        return dx * dx + dy * dy < 26 * 26 ? Rgb(250, 210, 120) : Rgb(0, 0, 0);
    });
    KitSetTransColor(0, 0, 0);
    return s;
}

void DrawJudgeLine(const Scene& s) {
    KitClearScreen();
    KitDrawImage(53, 85, s.judgeLine, 1);
}

TEST_F(ExplosionTest, BrighteningExplosionNeverDarkensTheJudgeLine) {
    const Scene scene = MakeScene();
    DrawJudgeLine(scene);
    uint32_t without[130 * 6];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 130; ++x) without[y * 130 + x] = ScreenPixel(53 + x, 85 + y);
    // Lane R at x 59: the cell covers x 40 .. 99, y 68 .. 127, the judge line's left part.
    for (const int32_t elapsedMs : {0, 1, 8, 16, 17, 25, 33, 39}) {
        DrawJudgeLine(scene);
        DrawHitExplosion(59, 85, scene.explosion, elapsedMs);
        int darker = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 130; ++x)
                darker += Luminance(ScreenPixel(53 + x, 85 + y)) < Luminance(without[y * 130 + x]) ? 1 : 0;
        EXPECT_EQ(darker, 0) << "at " << elapsedMs << " ms";
    }
    // It does light the line up (the explosion is drawn at all), more as it brightens.
    DrawJudgeLine(scene);
    DrawHitExplosion(59, 85, scene.explosion, 33);
    int lighter = 0;
    for (int x = 0; x < 130; ++x) lighter += Luminance(ScreenPixel(53 + x, 86)) > Luminance(without[130 + x]) ? 1 : 0;
    EXPECT_GT(lighter, 30);
}

TEST_F(ExplosionTest, FullCellThenTheBlackCircleAfterFortyMilliseconds) {
    const Scene scene = MakeScene();
    DrawJudgeLine(scene);
    DrawHitExplosion(59, 85, scene.explosion, 40);
    // The cell is drawn as it is from 40 ms; its centre (70, 98) is then under the circle of
    // radius trunc(40 / 0.4 * 0.04) = 4 centred at (70, 97).
    EXPECT_EQ(ScreenPixel(70, 97), Rgb(0, 0, 0));
    EXPECT_EQ(ScreenPixel(80, 108), Rgb(250, 210, 120));
    DrawJudgeLine(scene);
    DrawHitExplosion(59, 85, scene.explosion, 80);
    EXPECT_EQ(ScreenPixel(80, 108), Rgb(0, 0, 0));   // nothing after 80 ms
}

}  // namespace
