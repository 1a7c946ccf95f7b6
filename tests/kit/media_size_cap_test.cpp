// The decoded-size cap of pictures and movie frames: a file that declares a huge size is refused
// before the decoder allocates for it, and pictures within the cap still decode.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "kit/media_decode.h"
#include "tests/data/temp_folder.h"

namespace {

using kitint::PictureFormat;

// Writes v big-endian into four bytes that already exist, the byte order PNG uses for its header
// fields.
void PutBe32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
// Writes little-endian, as BMP and GIF store their fields; PutLe32 is built from two of these
// calls.
void PutLe16(std::string& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
}
void PutLe32(std::string& bytes, size_t at, uint32_t v) {
    PutLe16(bytes, at, v);
    PutLe16(bytes, at + 2, v >> 16);
}

// CRC-32 as PNG chunks carry it: the reflected polynomial 0xEDB88320, a start value of all ones
// and a final inversion. The expression 0u - (crc & 1u) is all ones when the low bit is set, which
// picks the polynomial without a branch.
uint32_t Crc32(const std::string& bytes, size_t from, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < from + count; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real 4×3 picture saved by SDL_image in the named format ("png", "jpg", "bmp").
std::string SavedPicture(const std::string& format) {
    // Every pixel is opaque (200, 40, 10). PicturesWithinTheCapDecode reads these values back.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 10, 255));
    TempFolder folder;
    const std::string path = folder.path() + "/p." + format;
    if (format == "png") IMG_SavePNG(surface, path.c_str());
    if (format == "jpg") IMG_SaveJPG(surface, path.c_str(), 90);
    if (format == "bmp") SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
    return folder.Read("p." + format);
}

// The same picture declaring another size in its header (checksums kept right).
std::string WithDeclaredSize(std::string bytes, PictureFormat format, uint32_t width, uint32_t height) {
    switch (format) {
        case PictureFormat::kPng:
            // The PNG signature is 8 bytes, and the IHDR length and type follow at 8 and 12. Width
            // sits at 16 and height at 20. The CRC at 29 covers the type and the 13 data bytes,
            // offsets 12 to 28, so the edited header still has a valid checksum.
            PutBe32(bytes, 16, width);
            PutBe32(bytes, 20, height);
            PutBe32(bytes, 29, Crc32(bytes, 12, 17));
            break;
        case PictureFormat::kJpeg:
            // Finds the first SOF0 (0xC0) or SOF2 (0xC2) marker. After FF Cx come a 2-byte length
            // and a 1-byte precision, then height at +5 and width at +7, both big-endian. The at +
            // 9 bound keeps all four writes inside the string.
            for (size_t at = 2; at + 9 < bytes.size(); ++at) {
                const uint8_t m = static_cast<uint8_t>(bytes[at + 1]);
                if (static_cast<uint8_t>(bytes[at]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
                    bytes[at + 5] = static_cast<char>(height >> 8);
                    bytes[at + 6] = static_cast<char>(height);
                    bytes[at + 7] = static_cast<char>(width >> 8);
                    bytes[at + 8] = static_cast<char>(width);
                    break;
                }
            }
            break;
        case PictureFormat::kBmp:
            // The BMP info header holds width at 18 and height at 22, little-endian, with no
            // checksum to fix.
            PutLe32(bytes, 18, width);
            PutLe32(bytes, 22, height);
            break;
        default:
            break;
    }
    return bytes;
}

// A GIF whose screen is 1×1 and whose one image declares width×height, with a tiny LZW stream.
std::string HandMadeGif(uint32_t width, uint32_t height) {
    std::string bytes = "GIF89a" + std::string(7, '\0');
    // The logical screen is set to 1×1, so only the image descriptor below carries the declared
    // size.
    PutLe16(bytes, 6, 1);
    PutLe16(bytes, 8, 1);
    // An image separator follows, then a 9-byte descriptor: left and top at 0 and 2 stay zero,
    // width goes at 4 and height at 6.
    bytes += ",";
    std::string descriptor(9, '\0');
    PutLe16(descriptor, 4, width);
    PutLe16(descriptor, 6, height);
    bytes += descriptor;
    bytes += std::string("\x02\x02\x44\x01\x00;", 6);
    return bytes;
}

// SDL's allocator with a record of the largest single request: the picture decoders allocate
// their surfaces through it.
std::atomic<size_t> g_largestRequest{0};
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
// A lock-free maximum. When compare_exchange_weak fails it reloads seen, so the loop ends once
// bytes is no longer larger or the store succeeds; spurious failures just retry.
void Note(size_t bytes) {
    size_t seen = g_largestRequest.load();
    while (bytes > seen && !g_largestRequest.compare_exchange_weak(seen, bytes)) {
    }
}
void* CountingMalloc(size_t size) {
    Note(size);
    return g_malloc(size);
}
void* CountingCalloc(size_t count, size_t size) {
    Note(count * size);
    return g_calloc(count, size);
}
void* CountingRealloc(void* p, size_t size) {
    Note(size);
    return g_realloc(p, size);
}
void CountingFree(void* p) { g_free(p); }

// Captures SDL's current allocator and installs the counting one, then clears the record so only
// requests made inside this scope count. CountingFree forwards to the saved free function, and the
// destructor puts the saved functions back.
struct CountSdlAllocations {
    CountSdlAllocations() {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, CountingFree);
        g_largestRequest = 0;
    }
    ~CountSdlAllocations() { SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free); }
};

TEST(MediaSizeCap, HeadersDeclareTheirSize) {
    const std::string png = SavedPicture("png");
    const std::string jpg = SavedPicture("jpg");
    const std::string bmp = SavedPicture("bmp");
    struct Case {
        const char* what;
        std::string bytes;
        PictureFormat format;
        int64_t width, height;
    };
    // The "huge bmp" height 0xFFFF8AD0 is -30000 as a signed 32-bit value, which means rows stored
    // top-down; the reader must report its magnitude, 30000. "short png" ends at byte 20, before
    // the height field. The JPEG case has a start-of-image marker and a start-of-scan marker but
    // no frame header to read a size from.
    const Case cases[] = {
        {"png", png, PictureFormat::kPng, 4, 3},
        {"jpg", jpg, PictureFormat::kJpeg, 4, 3},
        {"bmp", bmp, PictureFormat::kBmp, 4, 3},
        {"gif", HandMadeGif(2, 1), PictureFormat::kGif, 2, 1},
        {"huge png", WithDeclaredSize(png, PictureFormat::kPng, 100000, 100000), PictureFormat::kPng, 100000, 100000},
        {"huge jpg", WithDeclaredSize(jpg, PictureFormat::kJpeg, 60000, 50000), PictureFormat::kJpeg, 60000, 50000},
        {"huge bmp", WithDeclaredSize(bmp, PictureFormat::kBmp, 30000, 0xFFFF8AD0u), PictureFormat::kBmp, 30000, 30000},
        {"huge gif", HandMadeGif(40000, 40000), PictureFormat::kGif, 40000, 40000},
        {"text", "not a picture", PictureFormat::kUnknown, 0, 0},
        {"short png", png.substr(0, 20), PictureFormat::kUnknown, 0, 0},
        {"jpg without frame header", "\xFF\xD8\xFF\xDA\x00\x02", PictureFormat::kUnknown, 0, 0},
    };
    for (const Case& c : cases) {
        const kitint::PictureHeader header = kitint::ReadPictureHeader(c.bytes);
        EXPECT_EQ(header.format, c.format) << c.what;
        // The size of an unknown format carries no promise, so only the format is compared.
        if (c.format == PictureFormat::kUnknown) continue;
        EXPECT_EQ(header.width, c.width) << c.what;
        EXPECT_EQ(header.height, c.height) << c.what;
    }
}

TEST(MediaSizeCap, DecodableSizes) {
    struct Case {
        int64_t width, height;
        bool decodable;
    };
    // These cases fix the cap. Each side may be at most 16384, and the area at most 8192×8192 =
    // 67,108,864 pixels; 16384×4096 equals that area exactly and passes, while 8192×8193 is one
    // row over. Zero or negative sides are refused.
    const Case cases[] = {
        {1, 1, true},           {640, 480, true},     {16384, 4096, true},  {8192, 8192, true},
        {16385, 1, false},      {1, 16385, false},    {8192, 8193, false},  {16384, 16384, false},
        {0, 10, false},         {10, 0, false},       {-5, 10, false},      {100000, 100000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kitint::IsDecodableSize(c.width, c.height), c.decodable) << c.width << "x" << c.height;
    }
}

TEST(MediaSizeCap, HugeDeclaredPicturesAreRefusedBeforeAllocation) {
    const std::string png = SavedPicture("png");
    const std::string jpg = SavedPicture("jpg");
    const std::string bmp = SavedPicture("bmp");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Every case has a side above 16384, so each must fail on its header alone.
    const Case cases[] = {
        {"png 100000x100000", WithDeclaredSize(png, PictureFormat::kPng, 100000, 100000)},
        {"png 20000x20000", WithDeclaredSize(png, PictureFormat::kPng, 20000, 20000)},
        {"jpg 60000x50000", WithDeclaredSize(jpg, PictureFormat::kJpeg, 60000, 50000)},
        {"bmp 30000x30000", WithDeclaredSize(bmp, PictureFormat::kBmp, 30000, 30000)},
        {"gif 40000x40000", HandMadeGif(40000, 40000)},
    };
    for (const Case& c : cases) {
        kitint::PicturePixels picture;
        {
            // Only the decode runs inside the counting scope, so the allocations made by
            // SavedPicture are not recorded.
            const CountSdlAllocations counting;
            EXPECT_FALSE(kitint::DecodePictureBytes(c.bytes, picture)) << c.what;
        }
        // Nothing near the declared size was asked for.
        EXPECT_LT(g_largestRequest.load(), size_t{1} << 20) << c.what;
        EXPECT_TRUE(picture.pixels.empty()) << c.what;
    }
}

TEST(MediaSizeCap, PicturesWithinTheCapDecode) {
    for (const char* format : {"png", "jpg", "bmp"}) {
        kitint::PicturePixels picture;
        // Pixels are row-major, so a 4×3 picture has 12. Index 5 is row 1, column 1. Alpha is in
        // the top byte and red, green and blue follow; the tolerance of 6 absorbs JPEG's lossy
        // rounding.
        ASSERT_TRUE(kitint::DecodePictureBytes(SavedPicture(format), picture)) << format;
        EXPECT_EQ(picture.width, 4) << format;
        EXPECT_EQ(picture.height, 3) << format;
        ASSERT_EQ(picture.pixels.size(), 12u) << format;
        const uint32_t p = picture.pixels[5];
        EXPECT_EQ(p >> 24, 255u) << format;
        EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 200, 6) << format;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 40, 6) << format;
        EXPECT_NEAR(static_cast<int>(p & 255), 10, 6) << format;
        EXPECT_FALSE(picture.hasAlpha) << format;
    }
}

// A raw YUV4MPEG2 movie of two frames whose header declares width×height (the frames themselves
// are 16×16, so a decoder that trusted the header would read far past them).
std::string Y4mMovie(int width, int height) {
    // A 16×16 frame in 4:2:0 is 256 luma bytes plus two 64-byte chroma planes, 384 bytes. The two
    // frames are filled with byte 90 and byte 91, whatever size the header declares.
    std::ostringstream out;
    out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < 2; ++f) out << "FRAME\n" << std::string(16 * 16 * 3 / 2, static_cast<char>(90 + f));
    return out.str();
}

TEST(MediaSizeCap, MoviesWhoseFramesPassTheCapAreRefused) {
    TempFolder folder;
    struct Case {
        int width, height;
        bool opens;
    };
    // 16385×16 breaks the side limit. 8200×8200 = 67,240,000 pixels breaks only the area limit,
    // since both sides are under 16384.
    const Case cases[] = {
        {16, 16, true},
        {16385, 16, false},
        {8200, 8200, false},
        {40000, 40000, false},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write("m.y4m", Y4mMovie(c.width, c.height));
        kitint::MovieDecoder decoder;
        EXPECT_EQ(decoder.Open(path), c.opens) << c.width << "x" << c.height;
        // Only the 16×16 case matches its real frames; it must report the width from its header
        // and decode a first frame.
        if (c.opens) {
            EXPECT_EQ(decoder.Width(), c.width);
            EXPECT_NE(decoder.FrameAt(0), nullptr);
        }
    }
}

}  // namespace
