// Helpers for the frame-side tests: a headless kit for the length of a test, temporary folders,
// and reading back pixels of the logical screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "kit/frame_internal.h"
#include "kit/kit.h"
#include "tests/data/temp_folder.h"

namespace frame_test {

inline std::string MakeTempFolder(const std::string& stem) { return MakeTestTempFolder("plektora-kit-" + stem); }

// The kit started headless in SetUp and ended in TearDown.
class HeadlessKit : public ::testing::Test {
protected:
    void SetUp() override {
        KitOptions options;
        options.headless = true;
        Configure(options);
        ASSERT_EQ(KitInit(), 0);
        KitSetDrawTarget(kKitBackBuffer);
        KitClearScreen();
    }
    void TearDown() override { KitEnd(); }
    virtual void Configure(KitOptions& options) { KitConfigure(options); }
};

inline uint32_t ScreenPixel(int x, int y) {
    const kitf::Surface& back = kitf::BackBuffer();
    return back.pixels[size_t(y) * size_t(back.width) + size_t(x)] & 0xFFFFFFu;
}

inline uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// An opaque image w x h whose pixels come from colourAt(x, y), drawn through the kit itself.
template <typename F>
int MakeImageFrom(int w, int h, F colourAt) {
    const int image = KitMakeImage(w, h);
    KitSetDrawTarget(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) KitDrawPixel(x, y, colourAt(x, y));
    KitSetDrawTarget(kKitBackBuffer);
    return image;
}

}  // namespace frame_test
