// The desktop icon at every size: a transparent outside, an opaque dark tile, the magenta plectrum
// and the five lane gems in their lane colours, where the design puts them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "gen/skin/app_icon.h"

namespace {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

class DrawnIcon {
public:
    explicit DrawnIcon(int sizePx)
        : sizePx_(sizePx), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sizePx, sizePx)) {
        cairo_t* cr = cairo_create(surface_);
        PaintAppIcon(cr, sizePx);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }
    ~DrawnIcon() { cairo_surface_destroy(surface_); }
    DrawnIcon(const DrawnIcon&) = delete;
    DrawnIcon& operator=(const DrawnIcon&) = delete;

    // The pixel under a point of the 512-unit design square.
    Pixel At(double xUnits, double yUnits) const {
        const int x = static_cast<int>(xUnits * sizePx_ / 512);
        const int y = static_cast<int>(yUnits * sizePx_ / 512);
        const int stride = cairo_image_surface_get_stride(surface_);
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * stride;
        uint32_t argb = 0;
        std::memcpy(&argb, row + x * 4, 4);
        return Pixel{static_cast<int>((argb >> 16) & 255), static_cast<int>((argb >> 8) & 255),
                     static_cast<int>(argb & 255), static_cast<int>(argb >> 24)};
    }

private:
    int sizePx_;
    cairo_surface_t* surface_;
};

std::string Describe(const Pixel& p) {
    return "rgba(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// Which channels must lead in each lane's gem: R, G, B, Y (red and green over blue), P (red and blue
// over green).
bool LooksLikeLane(int lane, const Pixel& p) {
    switch (lane) {
        case 0: return p.r > p.g + 60 && p.r > p.b + 60;
        case 1: return p.g > p.r + 60 && p.g > p.b + 60;
        case 2: return p.b > p.r + 60 && p.b > p.g + 30;
        case 3: return p.r > p.b + 60 && p.g > p.b + 60;
        default: return p.r > p.g + 60 && p.b > p.g + 60;
    }
}

TEST(AppIcon, EverySizeShowsTheTileThePlectrumAndTheFiveGems) {
    for (const int sizePx : kAppIconSizesPx) {
        SCOPED_TRACE("size " + std::to_string(sizePx));
        const DrawnIcon icon(sizePx);
        for (const auto& corner : {std::pair{0.0, 0.0}, {511.0, 0.0}, {0.0, 511.0}, {511.0, 511.0}}) {
            EXPECT_EQ(icon.At(corner.first, corner.second).a, 0) << "corner " << corner.first << "," << corner.second;
        }
        const Pixel tile = icon.At(60, 250);
        EXPECT_EQ(tile.a, 255) << Describe(tile);
        EXPECT_LT(std::max({tile.r, tile.g, tile.b}), 160) << "the tile is dark: " << Describe(tile);
        const Pixel plectrum = icon.At(150, 200);
        EXPECT_TRUE(plectrum.a == 255 && plectrum.r > 200 && plectrum.r > plectrum.b && plectrum.b > plectrum.g + 40)
            << "magenta plectrum: " << Describe(plectrum);
        for (int lane = 0; lane < 5; ++lane) {
            const Pixel gem = icon.At(96 + lane * 80, 420);
            EXPECT_TRUE(gem.a == 255 && LooksLikeLane(lane, gem)) << "gem of lane " << lane << ": " << Describe(gem);
        }
    }
}

}  // namespace
