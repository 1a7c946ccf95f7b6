// Pictures for the sheet exports: decoded by the kit's picture decoder, encoded by SDL_image.
#include "kit/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>

#include "kit/media_decode.h"

// Decodes to packed ARGB words, then writes each as three bytes (blue, green, red), dropping
// alpha. out is reset first, so a failure leaves it empty. Example: 0xFF112233 becomes the bytes
// 0x33, 0x22, 0x11.
bool KitReadPictureBgr(const std::string& path, KitPictureBgr& out) {
    out = KitPictureBgr{};
    kitint::PicturePixels picture;
    if (!kitint::DecodePictureFile(path, picture)) return false;
    out.width = picture.width;
    out.height = picture.height;
    out.bgr.resize(picture.pixels.size() * 3);
    uint8_t* to = out.bgr.data();
    for (const uint32_t argb : picture.pixels) {
        *to++ = static_cast<uint8_t>(argb);
        *to++ = static_cast<uint8_t>(argb >> 8);
        *to++ = static_cast<uint8_t>(argb >> 16);
    }
    return true;
}

namespace {

// An SDL stream that appends what is written to a string, so the encoder writes into memory.
size_t AppendToString(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    // data1 holds the string the PNG is appended to, set in KitEncodePngBgr.
    auto* to = static_cast<std::string*>(stream->hidden.unknown.data1);
    to->append(static_cast<const char*>(data), size * count);
    // Reports every object as written, since append takes them whole.
    return count;
}
Sint64 StringSize(SDL_RWops* stream) {
    return static_cast<Sint64>(static_cast<std::string*>(stream->hidden.unknown.data1)->size());
}
Sint64 StringEnd(SDL_RWops* stream, Sint64 offset, int whence) {
    // Only where it stands is ever asked: at the end of what was written.
    return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? StringSize(stream) : -1;
}
size_t NothingToRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int CloseStream(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

// Wraps the caller's rows in an SDL surface that uses them in place, points an SDL stream at png,
// and has SDL_image write the PNG there. rowBytes must cover width * 3 and fit an int, the pitch
// type SDL takes. png is empty on every false return.
bool KitEncodePngBgr(const uint8_t* bgr, int32_t width, int32_t height, size_t rowBytes, std::string& png) {
    png.clear();
    if (width <= 0 || height <= 0 || rowBytes < size_t(width) * 3 || rowBytes > size_t(INT_MAX)) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgr), width, height, 24,
                                                              static_cast<int>(rowBytes), SDL_PIXELFORMAT_BGR24);
    if (surface == nullptr) return false;
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) {
        SDL_FreeSurface(surface);
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &png;
    stream->size = StringSize;
    stream->seek = StringEnd;
    stream->read = NothingToRead;
    stream->write = AppendToString;
    stream->close = CloseStream;
    // The third argument hands the stream to IMG_SavePNG_RW, which closes it, so CloseStream frees
    // it and this function does not.
    const bool saved = IMG_SavePNG_RW(surface, stream, 1) == 0;
    SDL_FreeSurface(surface);
    // A failed save may already have appended part of a file.
    if (!saved) png.clear();
    return saved && !png.empty();
}
