// Movie frames of every small width through the decoder, with a guard band after every allocation
// of this test program: the picture converter writes past the end of a row for many widths, and
// no such write may leave the decoder's own buffer. (Its own program, as it replaces the global
// allocator.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "kit/media_decode.h"
#include "tests/data/temp_folder.h"

namespace {

constexpr size_t kHeader = 16;   // keeps the alignment of operator new
constexpr size_t kGuard = 256;
constexpr unsigned char kGuardByte = 0xA5;
std::atomic<int> g_overruns{0};

void* GuardedNew(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size + kGuard));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    std::memset(block + kHeader + size, kGuardByte, kGuard);
    return block + kHeader;
}

void GuardedDelete(void* p) {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    for (size_t i = 0; i < kGuard; ++i) {
        if (block[kHeader + size + i] != kGuardByte) {
            ++g_overruns;
            break;
        }
    }
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return GuardedNew(size); }
void* operator new[](size_t size) { return GuardedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return GuardedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return GuardedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { GuardedDelete(p); }
void operator delete[](void* p) noexcept { GuardedDelete(p); }
void operator delete(void* p, size_t) noexcept { GuardedDelete(p); }
void operator delete[](void* p, size_t) noexcept { GuardedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GuardedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GuardedDelete(p); }

namespace {

// A raw YUV4MPEG2 movie of two frames of width×height.
std::string Y4mMovie(int width, int height) {
    std::ostringstream out;
    out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C420jpeg\n";
    const size_t frameBytes = size_t(width) * height + 2 * (size_t((width + 1) / 2) * ((height + 1) / 2));
    for (int f = 0; f < 2; ++f) out << "FRAME\n" << std::string(frameBytes, static_cast<char>(60 + 80 * f));
    return out.str();
}

TEST(MovieOverrun, FramesOfAnyWidthStayInsideTheirBuffer) {
    TempFolder folder;
    for (int width = 1; width <= 48; ++width) {
        for (const int height : {1, 2, 3, 9}) {
            const std::string path = folder.Write("m.y4m", Y4mMovie(width, height));
            const int before = g_overruns;
            {
                kitint::MovieDecoder decoder;
                ASSERT_TRUE(decoder.Open(path)) << width << "x" << height;
                const uint32_t* first = decoder.FrameAt(0);
                ASSERT_NE(first, nullptr) << width << "x" << height;
                EXPECT_EQ(first[0] >> 24, 255u);
                ASSERT_NE(decoder.FrameAt(40), nullptr) << width << "x" << height;
            }
            EXPECT_EQ(g_overruns - before, 0) << width << "x" << height;
        }
    }
}

}  // namespace
