// Pictures as plain 24-bit blue-green-red rows, for tools that draw on them in memory (the chart
// and delay sheets): read through the kit's checked reader and decoder, and written out as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KitPictureBgr {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;   // width * 3 bytes a row, rows top to bottom; any alpha dropped
};

// PNG, JPEG, GIF or BMP; false, with out empty, when the file is missing, not a plain file, too
// large or cannot be decoded.
bool KitReadPictureBgr(const std::string& path, KitPictureBgr& out);

// The picture as a PNG file's bytes; false when it cannot be encoded.
bool KitEncodePngBgr(const uint8_t* bgr, int32_t width, int32_t height, size_t rowBytes, std::string& png);
