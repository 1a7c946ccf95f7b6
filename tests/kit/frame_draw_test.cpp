// The compositor: blend modes, colour key, brightness, scaled, partial and mirrored draws, and the
// shapes, checked pixel by pixel on the headless back buffer.
#include <gtest/gtest.h>

#include "tests/kit/frame_test_util.h"

namespace {

using frame_test::HeadlessKit;
using frame_test::MakeImageFrom;
using frame_test::Rgb;
using frame_test::ScreenPixel;

// Tests here expect an untouched back buffer pixel to read 0, as the checks against 0u show.
class DrawTest : public HeadlessKit {};

// One blend case: the mode and parameter given to KitSetBlend, and the colour expected wherever
// the source lands.
struct BlendCase {
    const char* name;
    int mode;
    int param;
    uint32_t expected;
};

// Destination (100, 150, 200), source (200, 100, 50); channels truncate after each step.
const BlendCase kBlendCases[] = {
    {"none ignores the parameter", kKitBlendNone, 10, Rgb(200, 100, 50)},
    {"alpha 128", kKitBlendAlpha, 128, Rgb(150, 124, 124)},
    {"alpha 0 leaves the destination", kKitBlendAlpha, 0, Rgb(100, 150, 200)},
    {"alpha 255 replaces", kKitBlendAlpha, 255, Rgb(200, 100, 50)},
    {"add 128", kKitBlendAdd, 128, Rgb(200, 200, 225)},
    {"add 255 saturates", kKitBlendAdd, 255, Rgb(255, 250, 250)},
    {"subtract 128", kKitBlendSub, 128, Rgb(0, 100, 175)},
    {"subtract 255 stops at zero", kKitBlendSub, 255, Rgb(0, 50, 150)},
    {"multiply", kKitBlendMul, 255, Rgb(78, 58, 39)},
};

// Each case is drawn three ways (a box at the origin, an image at x 10, a scaled image below it),
// and all three must match; e.g. subtract 128 truncates the source term first, 100*128/255 to 50,
// so green is 150-50 = 100, and multiply gives red 100*200/255 = 78.
TEST_F(DrawTest, BlendModesGiveTheSameResultForBoxesAndImages) {
    const int source = MakeImageFrom(4, 4, [](int, int) { return Rgb(200, 100, 50); });
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        // The destination is repainted opaquely before every case, so one case's result never
        // becomes the next case's destination.
        KitSetBlend(kKitBlendNone, 255);
        KitDrawBox(0, 0, 20, 10, KitColor(100, 150, 200), 1);
        KitSetBlend(c.mode, c.param);
        KitDrawBox(0, 0, 4, 4, KitColor(200, 100, 50), 1);
        KitDrawImage(10, 0, source, 0);
        // Stretches the 4x4 image to 8x4 over x 10..17, y 5..8, so (15,6) falls inside the
        // stretched copy.
        KitDrawImageScaled(10, 5, 18, 9, source, 1);
        KitSetBlend(kKitBlendNone, 255);
        EXPECT_EQ(ScreenPixel(1, 1), c.expected);
        EXPECT_EQ(ScreenPixel(11, 1), c.expected);
        EXPECT_EQ(ScreenPixel(15, 6), c.expected);
        // (5,5) is below the 4x4 box and left of the images at x 10, so only the base colour may
        // show there.
        EXPECT_EQ(ScreenPixel(5, 5), Rgb(100, 150, 200)) << "outside the box";
    }
}

TEST_F(DrawTest, KeyedAndOpaqueDrawsDifferOnlyOnKeyPixels) {
    // A pattern with black pixels, near-black pixels and colours.
    const auto pattern = [](int x, int y) -> uint32_t {
        if ((x + y) % 3 == 0) return 0;
        // One step above black, so only exact black counts as the key.
        if ((x + y) % 3 == 1) return Rgb(1, 0, 0);
        return Rgb(40 * x, 30 * y, 200);
    };
    const int image = MakeImageFrom(6, 5, pattern);
    KitDrawBox(0, 0, 640, 480, KitColor(77, 77, 77), 1);
    // The last argument 1 draws with the colour key; the copy at x 20 uses 0 and is drawn opaque.
    KitDrawImage(0, 0, image, 1);
    KitDrawImage(20, 0, image, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint32_t src = pattern(x, y);
            EXPECT_EQ(ScreenPixel(20 + x, y), src) << x << "," << y;
            // Only exact black lets the grey 77 background through.
            EXPECT_EQ(ScreenPixel(x, y), src == 0 ? Rgb(77, 77, 77) : src) << x << "," << y;
        }
}

TEST_F(DrawTest, TransColourAppliesToImagesMadeAfterIt) {
    KitSetTransColor(255, 0, 255);
    const int magentaKeyed = MakeImageFrom(2, 1, [](int x, int) { return x == 0 ? Rgb(255, 0, 255) : Rgb(0, 0, 0); });
    // The image already holds magenta as its key, so resetting the key to black afterwards must
    // not change how it draws.
    KitSetTransColor(0, 0, 0);
    KitDrawBox(0, 0, 10, 10, KitColor(9, 9, 9), 1);
    KitDrawImage(0, 0, magentaKeyed, 1);
    EXPECT_EQ(ScreenPixel(0, 0), Rgb(9, 9, 9));
    EXPECT_EQ(ScreenPixel(1, 0), Rgb(0, 0, 0)) << "black is not the key of this image";
}

TEST_F(DrawTest, BrightnessScalesLaterDrawsOnly) {
    // Brightness levels are out of 255 per channel; white drawn under (128, 0, 255) comes out as
    // exactly those values.
    KitSetBrightness(128, 0, 255);
    KitDrawBox(0, 0, 2, 2, KitColor(255, 255, 255), 1);
    KitSetBrightness(255, 255, 255);
    // Full brightness again; the first box keeps its dimmed colour.
    KitDrawBox(2, 0, 4, 2, KitColor(255, 255, 255), 1);
    EXPECT_EQ(ScreenPixel(0, 0), Rgb(128, 0, 255));
    EXPECT_EQ(ScreenPixel(2, 0), Rgb(255, 255, 255));
}

TEST_F(DrawTest, PartialMirroredAndScaledDraws) {
    const auto colour = [](int x, int y) { return Rgb(10 + 10 * x, 10 + 10 * y, 0); };
    const int image = MakeImageFrom(4, 3, colour);
    // Source origin (1,1) with width and height 2, so screen (0,0) shows source pixel (1,1).
    KitDrawImagePart(0, 0, 1, 1, 2, 2, image, 0);
    EXPECT_EQ(ScreenPixel(0, 0), colour(1, 1));
    EXPECT_EQ(ScreenPixel(1, 1), colour(2, 2));
    EXPECT_EQ(ScreenPixel(2, 0), 0u) << "only the part is drawn";

    // The trailing 1 mirrors horizontally: screen x 10+x shows source column 3-x.
    KitDrawImagePart(10, 0, 0, 0, 4, 1, image, 0, 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ScreenPixel(10 + x, 0), colour(3 - x, 0));

    // Right and bottom edges are exclusive, so 4x3 becomes 8x6 and each source pixel fills a 2x2
    // block.
    KitDrawImageScaled(20, 0, 28, 6, image, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(ScreenPixel(20 + x, y), colour(x / 2, y / 2)) << x << "," << y;
}

// Smoothed scaling mixes neighbours, but a keyed pixel must not darken its neighbours' edges.
TEST_F(DrawTest, BilinearScalingKeepsFlatColoursAndKeyedEdgesClean) {
    const int image = MakeImageFrom(4, 4, [](int x, int y) { return x == 1 && y == 1 ? 0u : Rgb(255, 0, 0); });
    KitDrawBox(0, 0, 640, 480, KitColor(0, 255, 0), 1);
    // Mode 1 turns on smoothed scaling for the two draws below; mode 0 turns it back off.
    KitSetDrawMode(1);
    // Scaled eightfold to 32x32 with the key on; the black source pixel (1,1) covers 108..115,
    // centred at 112, where green must show through.
    KitDrawImageScaled(100, 100, 132, 132, image, 1);
    KitDrawImageScaled(200, 100, 203, 131, image, 0);
    KitSetDrawMode(0);
    // Source pixel (3,3) is far from the keyed one, so flat red must stay exactly red.
    EXPECT_EQ(ScreenPixel(128, 128), Rgb(255, 0, 0));
    EXPECT_GT(int((ScreenPixel(112, 112) >> 8) & 255), 200) << "the keyed pixel's centre shows the background";
    for (int y = 100; y < 132; ++y)
        for (int x = 100; x < 132; ++x) {
            const uint32_t p = ScreenPixel(x, y);
            EXPECT_EQ(p & 255, 0u);
            // Every pixel must be a mix of red and green summing to about 255; mixing in the keyed
            // black would lower the sum.
            EXPECT_NEAR(int(p >> 16) + int((p >> 8) & 255), 255, 2) << x << "," << y;
        }
    // Drawn 3 wide by 31 tall without the key; this bottom spot still shows plain red.
    EXPECT_EQ(ScreenPixel(201, 130), Rgb(255, 0, 0));
}

TEST_F(DrawTest, DrawsOutsideTheScreenAreClipped) {
    const int image = MakeImageFrom(10, 10, [](int, int) { return Rgb(1, 2, 3); });
    KitDrawImage(-5, -5, image, 0);
    KitDrawImage(635, 475, image, 0);
    // Scaled over -100..100 by 470..900; only the on-screen part may be drawn.
    KitDrawImageScaled(-100, 470, 100, 900, image, 0);
    // Spans y -10..0, so row 0 is the only visible row.
    KitDrawBox(-10, -10, 2000, 1, KitColor(9, 9, 9), 1);
    EXPECT_EQ(ScreenPixel(4, 4), Rgb(1, 2, 3));
    EXPECT_EQ(ScreenPixel(639, 479), Rgb(1, 2, 3));
    EXPECT_EQ(ScreenPixel(639, 0), Rgb(9, 9, 9));
}

TEST_F(DrawTest, WildCoordinatesCostNothingAndDrawRight) {
    // Endpoints near the int limits must be clipped to the screen rather than stepped through, yet
    // the line must still cross every column.
    KitDrawLine(-2000000000, 240, 2000000000, 240, KitColor(255, 255, 255), 1);
    KitDrawLine(320, -2000000000, 320, 2000000000, KitColor(255, 255, 255), 1);
    KitDrawCircle(100, 100, 2000000000, KitColor(0, 0, 255), 0);
    KitDrawCircle(-2000000000, 100, 5, KitColor(0, 0, 255), 1);
    EXPECT_EQ(ScreenPixel(0, 240), Rgb(255, 255, 255));
    EXPECT_EQ(ScreenPixel(639, 240), Rgb(255, 255, 255));
    EXPECT_EQ(ScreenPixel(320, 0), Rgb(255, 255, 255));
    EXPECT_EQ(ScreenPixel(320, 479), Rgb(255, 255, 255));
    const int image = MakeImageFrom(4, 4, [](int, int) { return Rgb(9, 9, 9); });
    // Starts far past the screen's right and bottom edges.
    KitDrawImage(2147483000, 2147483000, image, 0);
    KitDrawImagePart(10, 10, 2147483000, 0, 2147483000, 4, image, 0);
    KitDrawImageScaled(-2000000000, -2000000000, 2000000000, 2000000000, image, 0);
    EXPECT_EQ(ScreenPixel(5, 5), Rgb(9, 9, 9)) << "one source pixel stretched over the whole screen";
}

TEST_F(DrawTest, BoxesAreExclusiveAndOutlinesHollow) {
    KitDrawBox(10, 10, 20, 15, KitColor(255, 0, 0), 1);
    // Right and bottom edges are exclusive: the box covers x 10..19 and y 10..14.
    EXPECT_EQ(ScreenPixel(19, 14), Rgb(255, 0, 0));
    EXPECT_EQ(ScreenPixel(20, 14), 0u);
    EXPECT_EQ(ScreenPixel(19, 15), 0u);
    // The last argument 0 draws only the outline; its centre stays empty.
    KitDrawBox(30, 10, 40, 20, KitColor(0, 255, 0), 0);
    EXPECT_EQ(ScreenPixel(30, 10), Rgb(0, 255, 0));
    EXPECT_EQ(ScreenPixel(39, 19), Rgb(0, 255, 0));
    EXPECT_EQ(ScreenPixel(35, 15), 0u);
}

// Shapes drawn at half alpha must cover each pixel once; a pixel blended twice shows brighter.
TEST_F(DrawTest, TranslucentShapesBlendEachPixelOnce) {
    KitSetBlend(kKitBlendAlpha, 128);
    // An outline whose sides met at shared corners would blend those corners twice.
    KitDrawBox(100, 100, 140, 140, KitColor(200, 200, 200), 0);
    KitDrawLine(200, 100, 260, 140, KitColor(200, 200, 200), 5);
    KitDrawCircle(320, 120, 20, KitColor(200, 200, 200), 0);
    KitDrawCircle(400, 120, 20, KitColor(200, 200, 200), 1);
    KitDrawTriangle(450, 100, 500, 140, 440, 150, KitColor(200, 200, 200), 1);
    KitSetBlend(kKitBlendNone, 255);
    int covered = 0;
    for (int y = 80; y < 170; ++y)
        for (int x = 80; x < 520; ++x) {
            const uint32_t p = ScreenPixel(x, y);
            if (p == 0) continue;
            ++covered;
            // Half of 200 over black is 100; a pixel blended twice would read 150.
            ASSERT_EQ(p, Rgb(100, 100, 100)) << x << "," << y;
        }
    // Shows the shapes were drawn at all, not merely that no pixel was wrong.
    EXPECT_GT(covered, 2000);
}

TEST_F(DrawTest, CircleHasItsRadius) {
    KitDrawCircle(100, 100, 10, KitColor(255, 255, 255), 1);
    EXPECT_NE(ScreenPixel(110, 100), 0u);
    EXPECT_NE(ScreenPixel(90, 100), 0u);
    EXPECT_NE(ScreenPixel(100, 110), 0u);
    // Radius 10 includes x 110 but not 111; (108,108) is about 11.3 from the centre and stays
    // outside.
    EXPECT_EQ(ScreenPixel(111, 100), 0u);
    EXPECT_EQ(ScreenPixel(108, 108), 0u);
    KitDrawCircle(200, 100, 10, KitColor(255, 255, 255), 0);
    EXPECT_NE(ScreenPixel(210, 100), 0u);
    // The outlined circle leaves its centre empty.
    EXPECT_EQ(ScreenPixel(200, 100), 0u);
}

TEST_F(DrawTest, OffscreenImagesAreDrawTargets) {
    const int target = KitMakeImage(50, 40);
    // Draws go into the image until the target is set back to kKitBackBuffer.
    KitSetDrawTarget(target);
    KitDrawBox(0, 0, 50, 40, KitColor(0, 0, 255), 1);
    KitDrawBox(10, 10, 20, 20, KitColor(255, 0, 0), 1);
    KitSetDrawTarget(kKitBackBuffer);
    EXPECT_EQ(ScreenPixel(15, 15), 0u) << "the screen is untouched while drawing off screen";
    KitDrawImage(100, 100, target, 0);
    EXPECT_EQ(ScreenPixel(115, 115), Rgb(255, 0, 0));
    EXPECT_EQ(ScreenPixel(149, 139), Rgb(0, 0, 255));
    // The 50x40 image drawn at (100,100) ends at (149,139).
    EXPECT_EQ(ScreenPixel(150, 140), 0u);
}

TEST_F(DrawTest, GrabScreenCopiesTheBackBuffer) {
    KitDrawBox(0, 0, 640, 480, KitColor(10, 20, 30), 1);
    KitDrawBox(5, 5, 6, 6, KitColor(250, 0, 0), 1);
    const int snapshot = KitMakeImage(640, 480);
    // Returns 0 on success, copying the whole 640x480 back buffer into the image.
    ASSERT_EQ(KitGrabScreen(0, 0, 640, 480, snapshot), 0);
    KitClearScreen();
    EXPECT_EQ(ScreenPixel(5, 5), 0u);
    KitDrawImage(0, 0, snapshot, 0);
    EXPECT_EQ(ScreenPixel(5, 5), Rgb(250, 0, 0));
    EXPECT_EQ(ScreenPixel(600, 400), Rgb(10, 20, 30));
}

TEST_F(DrawTest, FailedAndFreedHandlesDrawNothing) {
    const int image = MakeImageFrom(4, 4, [](int, int) { return Rgb(255, 255, 255); });
    KitFreeImage(image);
    KitDrawImage(0, 0, image, 0);
    KitDrawImage(0, 0, -1, 0);
    // 12345 was never returned by any image call here.
    KitDrawImageScaled(0, 0, 10, 10, 12345, 0);
    EXPECT_EQ(ScreenPixel(1, 1), 0u);
    int w = 0, h = 0;
    // A freed handle also fails a size query, with -1.
    EXPECT_EQ(KitImageSize(image, &w, &h), -1);
}

TEST_F(DrawTest, RotatedHalfTurnMirrorsBothAxes) {
    const auto colour = [](int x, int y) { return Rgb(50 + 50 * x, 50 + 50 * y, 9); };
    const int image = MakeImageFrom(4, 2, colour);
    // Centre (102,101) at scale 1 puts the 4x2 image over 100..103 by 100..101; a half turn flips
    // both axes.
    KitDrawImageRotated(102, 101, 1.0, 3.14159265358979, image, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ScreenPixel(100 + x, 100 + y), colour(3 - x, 1 - y)) << x << "," << y;
}

TEST_F(DrawTest, PositiveAnglesTurnClockwise) {
    const int image = MakeImageFrom(2, 2, [](int x, int) { return x == 0 ? Rgb(255, 0, 0) : Rgb(0, 0, 255); });
    // A quarter turn about (101,101) keeps the 2x2 image over 100..101; the red left column
    // becomes the top row.
    KitDrawImageRotated(101, 101, 1.0, 3.14159265358979 / 2, image, 0);
    EXPECT_EQ(ScreenPixel(100, 100), Rgb(255, 0, 0)) << "the left column turns to the top";
    EXPECT_EQ(ScreenPixel(101, 100), Rgb(255, 0, 0));
    EXPECT_EQ(ScreenPixel(100, 101), Rgb(0, 0, 255));
}

}  // namespace
