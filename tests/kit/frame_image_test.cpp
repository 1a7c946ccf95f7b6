// Image files: PNG, JPEG and GIF made on the spot in a temporary folder, cell sheets, paths
// written the Windows way, and the alpha channel of PNG files.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/kit/frame_test_util.h"

namespace {

using frame_test::HeadlessKit;
using frame_test::Rgb;
using frame_test::ScreenPixel;

class ImageTest : public HeadlessKit {
protected:
    void SetUp() override {
        HeadlessKit::SetUp();
        dir_ = frame_test::MakeTempFolder("image");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        HeadlessKit::TearDown();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Writes a w x h picture (0xAARRGGBB from colourAt) as PNG or JPEG through SDL_image.
    template <typename F>
    std::string Write(const std::string& name, int w, int h, F colourAt, bool jpeg = false) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[size_t(y) * size_t(s->pitch / 4) + size_t(x)] = colourAt(x, y);
        const std::string path = dir_ + "/" + name;
        const int rc = jpeg ? IMG_SaveJPG(s, path.c_str(), 100) : IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        EXPECT_EQ(rc, 0) << path;
        return path;
    }

    std::string dir_;
};

// A 2 x 2 GIF written byte by byte: palette red, green, blue, white; pixels 0 1 / 2 3.
std::vector<unsigned char> TinyGif() {
    return {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,
            255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
            ',', 0, 0, 0, 0, 2, 0, 2, 0, 0,
            // LZW, minimum code size 2, a clear code before each pixel so every code is 3 bits:
            // clear 0 clear 1 clear 2 clear 3 end
            2, 4, 0x04, 0x43, 0x71, 0x05, 0, ';'};
}

TEST_F(ImageTest, LoadsPngJpegAndGif) {
    const std::string png = Write("a.png", 3, 2, [](int x, int) { return 0xFF000000u | Rgb(10 * x, 200, 30); });
    const std::string jpg = Write("b.jpg", 16, 8, [](int, int) { return 0xFF000000u | Rgb(200, 40, 40); }, true);
    const std::string gif = dir_ + "/c.gif";
    const std::vector<unsigned char> bytes = TinyGif();
    FILE* f = std::fopen(gif.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    struct Case {
        std::string path;
        int w, h;
    };
    for (const Case& c : {Case{png, 3, 2}, Case{jpg, 16, 8}, Case{gif, 2, 2}}) {
        SCOPED_TRACE(c.path);
        const int image = KitLoadImage(c.path.c_str());
        ASSERT_NE(image, -1);
        int w = 0, h = 0;
        EXPECT_EQ(KitImageSize(image, &w, &h), 0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    KitDrawImage(0, 0, KitLoadImage(png.c_str()), 0);
    EXPECT_EQ(ScreenPixel(2, 1), Rgb(20, 200, 30));
    KitDrawImage(0, 10, KitLoadImage(gif.c_str()), 0);
    EXPECT_EQ(ScreenPixel(0, 10), Rgb(255, 0, 0));
    EXPECT_EQ(ScreenPixel(1, 10), Rgb(0, 255, 0));
    EXPECT_EQ(ScreenPixel(0, 11), Rgb(0, 0, 255));
    EXPECT_EQ(ScreenPixel(1, 11), Rgb(255, 255, 255));
    KitDrawImage(0, 20, KitLoadImage(jpg.c_str()), 0);
    const uint32_t p = ScreenPixel(8, 24);
    EXPECT_NEAR(int(p >> 16), 200, 6);
    EXPECT_NEAR(int((p >> 8) & 255), 40, 6);

    EXPECT_EQ(KitLoadImage((dir_ + "/missing.png").c_str()), -1);
    EXPECT_EQ(KitLoadImage(nullptr), -1);
}

TEST_F(ImageTest, PathsMayUseAnyCaseAndShiftJisFolders) {
    std::system(("mkdir -p '" + dir_ + "/Img'").c_str());
    Write("Img/NoteBack.png", 1, 1, [](int, int) { return 0xFF00FF00u; });
    EXPECT_NE(KitLoadImage((dir_ + "/img/noteback.PNG").c_str()), -1);
    // A song picture in a folder named 表示 (95 5C 8E A6): the byte 0x5C belongs to the name.
    const std::string song = "\x95\x5c\x8e\xa6";
    std::system(("mkdir -p '" + dir_ + "/" + song + "/img'").c_str());
    Write(song + "/img/main.png", 1, 1, [](int, int) { return 0xFF0000FFu; });
    EXPECT_NE(KitLoadImage((dir_ + "/" + song + "/IMG/main.png").c_str()), -1);
}

TEST_F(ImageTest, CellSheetsAreCutRowByRow) {
    // 3 columns x 2 rows of 4 x 5 cells, each cell one colour; one column of spare pixels.
    const auto cellColour = [](int cell) { return Rgb(40 * cell + 10, 255 - 30 * cell, 7); };
    const std::string sheet = Write("sheet.png", 13, 10, [&](int x, int y) {
        if (x >= 12) return 0xFFFFFFFFu;
        return 0xFF000000u | cellColour((y / 5) * 3 + x / 4);
    });
    int handles[5];
    ASSERT_EQ(KitLoadImageCells(sheet.c_str(), 5, 3, 2, 4, 5, handles), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        int w = 0, h = 0;
        KitImageSize(handles[i], &w, &h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 5);
        KitDrawImage(10 * i, 0, handles[i], 0);
        EXPECT_EQ(ScreenPixel(10 * i, 0), cellColour(i));
        EXPECT_EQ(ScreenPixel(10 * i + 3, 4), cellColour(i));
        EXPECT_EQ(ScreenPixel(10 * i + 4, 0), 0u);
    }
    // Part of a cell stays inside that cell.
    KitDrawImagePart(100, 100, 2, 0, 4, 5, handles[1], 0);
    EXPECT_EQ(ScreenPixel(100, 100), cellColour(1));
    EXPECT_EQ(ScreenPixel(102, 100), 0u);
}

TEST_F(ImageTest, CellSheetLargerThanTheFileFails) {
    const std::string sheet = Write("small.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    int handles[4] = {7, 7, 7, 7};
    EXPECT_EQ(KitLoadImageCells(sheet.c_str(), 4, 4, 1, 4, 4, handles), -1);
    for (const int h : handles) EXPECT_EQ(h, -1);
    EXPECT_EQ(KitLoadImageCells(sheet.c_str(), 3, 1, 2, 4, 4, handles), -1) << "more cells than columns x rows";
}

// An image with an alpha channel is transparent by its alpha, not by the colour key: its opaque
// black pixels stay black.
TEST_F(ImageTest, PngAlphaCountsOnlyForTransparentDraws) {
    const std::string png = Write("alpha.png", 3, 1, [](int x, int) {
        return x == 0 ? 0x80FF0000u : x == 1 ? 0x00FFFFFFu : 0xFF000000u;
    });
    const int image = KitLoadImage(png.c_str());
    KitDrawBox(0, 0, 640, 10, KitColor(0, 0, 200), 1);
    KitDrawImage(0, 0, image, 1);
    KitDrawImage(10, 0, image, 0);
    EXPECT_EQ(ScreenPixel(0, 0), Rgb(128, 0, 99));
    EXPECT_EQ(ScreenPixel(1, 0), Rgb(0, 0, 200));
    EXPECT_EQ(ScreenPixel(2, 0), Rgb(0, 0, 0));
    EXPECT_EQ(ScreenPixel(10, 0), Rgb(255, 0, 0));
    EXPECT_EQ(ScreenPixel(11, 0), Rgb(255, 255, 255));
}

}  // namespace
