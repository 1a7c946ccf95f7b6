// Pictures (PNG, JPEG, GIF, BMP) decoded to 32-bit pixels, after the size the file declares has
// been checked: a hostile header cannot make the decoder allocate gigabytes. PNG, JPEG and BMP go
// through SDL_image; GIF through FFmpeg's decoder, because SDL_image's frees a pointer it never
// allocated on some damaged files (found by the fuzz target).
#include <SDL.h>
#include <SDL_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

#include "kit/files.h"
#include "kit/media_decode.h"

namespace kitint {

namespace {

uint32_t Be16(std::string_view b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]);
}
uint32_t Be32(std::string_view b, size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }
uint32_t Le16(std::string_view b, size_t at) {
    return uint8_t(b[at]) | (uint32_t(uint8_t(b[at + 1])) << 8);
}
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// IHDR must be the first chunk; the decoder takes its size from there.
PictureHeader PngHeader(std::string_view b) {
    PictureHeader header{PictureFormat::kPng};
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return {};
    header.width = int64_t{Be32(b, 16)};
    header.height = int64_t{Be32(b, 20)};
    return header;
}

// The size of the first frame header (SOFn), found by walking the markers the way the decoder
// does: bytes before a marker are skipped, stand-alone markers have no length, the scan (SOS) or
// the end (EOI) before any frame header leaves the picture without a size.
PictureHeader JpegHeader(std::string_view b) {
    size_t at = 2;
    while (at < b.size()) {
        while (at < b.size() && uint8_t(b[at]) != 0xFF) ++at;
        while (at < b.size() && uint8_t(b[at]) == 0xFF) ++at;
        if (at >= b.size()) break;
        const uint8_t marker = uint8_t(b[at++]);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > b.size()) break;
        const uint32_t length = Be16(b, at);
        if (length < 2) break;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (at + 7 > b.size()) break;
            PictureHeader header{PictureFormat::kJpeg};
            header.height = int64_t{Be16(b, at + 3)};
            header.width = int64_t{Be16(b, at + 5)};
            return header;
        }
        at += length;
    }
    return {};
}

// The logical screen and the first image descriptor, found past the colour tables and the
// extension blocks; any byte between blocks is skipped, as the decoder skips it.
PictureHeader GifHeader(std::string_view b) {
    if (b.size() < 13) return {};
    PictureHeader header{PictureFormat::kGif};
    header.width = int64_t{Le16(b, 6)};
    header.height = int64_t{Le16(b, 8)};
    size_t at = 13;
    if (uint8_t(b[10]) & 0x80) at += 3u << ((uint8_t(b[10]) & 7) + 1);
    while (at < b.size()) {
        const char c = b[at++];
        if (c == ';') break;
        if (c == '!') {
            ++at;   // the extension's label, then its data blocks up to an empty one
            while (at < b.size() && uint8_t(b[at]) != 0) at += 1 + uint8_t(b[at]);
            ++at;
        } else if (c == ',') {
            if (at + 9 > b.size()) return {};
            header.width = std::max(header.width, int64_t{Le16(b, at + 4)});
            header.height = std::max(header.height, int64_t{Le16(b, at + 6)});
            return header;
        }
    }
    return {};   // no image at all
}

PictureHeader BmpHeader(std::string_view b) {
    if (b.size() < 26) return {};
    PictureHeader header{PictureFormat::kBmp};
    if (Le32(b, 14) == 12) {
        header.width = int64_t{Le16(b, 18)};
        header.height = int64_t{Le16(b, 20)};
    } else {
        header.width = int64_t{static_cast<int32_t>(Le32(b, 18))};
        header.height = int64_t{static_cast<int32_t>(Le32(b, 22))};
        if (header.height < 0) header.height = -header.height;   // stored top-down
    }
    return header;
}

}  // namespace

PictureHeader ReadPictureHeader(std::string_view bytes) {
    if (bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return PngHeader(bytes);
    if (bytes.substr(0, 2) == "\xFF\xD8") return JpegHeader(bytes);
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return GifHeader(bytes);
    if (bytes.substr(0, 2) == "BM") return BmpHeader(bytes);
    return {};
}

bool IsDecodableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           width * height <= kMaxDecodedPixels;
}

namespace {

// The first image of a GIF: the whole file is one packet for FFmpeg's decoder, which reads the
// header and the first image from it.
bool DecodeGif(const std::string& bytes, PicturePixels& out) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_GIF);
    if (codec == nullptr || bytes.size() > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool decoded = false;
    if (context != nullptr && packet != nullptr && frame != nullptr) {
        context->max_pixels = kMaxDecodedPixels;
        if (avcodec_open2(context, codec, nullptr) == 0 && av_new_packet(packet, static_cast<int>(bytes.size())) == 0) {
            std::memcpy(packet->data, bytes.data(), bytes.size());
            if (avcodec_send_packet(context, packet) == 0) {
                int got = avcodec_receive_frame(context, frame);
                if (got == AVERROR(EAGAIN) && avcodec_send_packet(context, nullptr) == 0)
                    got = avcodec_receive_frame(context, frame);
                decoded = got == 0 && frame->format == AV_PIX_FMT_RGB32 && IsDecodableSize(frame->width, frame->height);
            }
        }
    }
    if (decoded) {
        // AV_PIX_FMT_RGB32 is one native 0xAARRGGBB word a pixel, as PicturePixels keeps them.
        out.width = frame->width;
        out.height = frame->height;
        out.pixels.resize(size_t(frame->width) * size_t(frame->height));
        for (int y = 0; y < frame->height; ++y) {
            uint32_t* to = out.pixels.data() + size_t(y) * size_t(frame->width);
            std::memcpy(to, frame->data[0] + size_t(y) * size_t(frame->linesize[0]), size_t(frame->width) * 4);
            for (int x = 0; x < frame->width; ++x) out.hasAlpha |= (to[x] >> 24) != 255;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return decoded;
}

}  // namespace

bool DecodePictureBytes(const std::string& bytes, PicturePixels& out) {
    out = PicturePixels{};
    const PictureHeader header = ReadPictureHeader(bytes);
    if (header.format == PictureFormat::kUnknown || !IsDecodableSize(header.width, header.height)) return false;
    if (header.format == PictureFormat::kGif) {
        if (DecodeGif(bytes, out)) return true;
        out = PicturePixels{};
        return false;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) return false;
    SDL_Surface* loaded = IMG_Load_RW(source, 1);
    if (loaded == nullptr) return false;
    // The decoder found the size the header declared; anything else is not this picture.
    if (!IsDecodableSize(loaded->w, loaded->h)) {
        SDL_FreeSurface(loaded);
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return false;
    out.width = argb->w;
    out.height = argb->h;
    out.pixels.resize(size_t(argb->w) * size_t(argb->h));
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch);
        uint32_t* to = out.pixels.data() + size_t(y) * size_t(argb->w);
        std::memcpy(to, row, size_t(argb->w) * 4);
        for (int x = 0; x < argb->w; ++x) out.hasAlpha |= (to[x] >> 24) != 255;
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

bool DecodePictureFile(const std::string& path, PicturePixels& out) {
    out = PicturePixels{};
    const auto bytes = ReadWholeFile(path, kMaxPictureFileBytes);
    return bytes && bytes->size() <= kMaxPictureFileBytes && DecodePictureBytes(*bytes, out);
}

}  // namespace kitint
