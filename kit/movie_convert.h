// Turning a movie in another container (MP4, WebM, Matroska, ...) into an AVI the game's movie
// reader opens, for the song importer. FFmpeg types stay inside kit/movie_convert.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Limits that keep a hostile file from running for ever or filling the memory.
constexpr size_t kMaxConvertedMovieBytes = size_t{256} << 20;
constexpr int64_t kMaxConvertedMovieFrames = 60 * 60 * 30;   // half an hour at 60 frames a second
// Transcoded movies are scaled down (keeping their shape) to fit inside this frame.
constexpr int kConvertedMovieMaxWidth = 1280;
constexpr int kConvertedMovieMaxHeight = 720;

// Reads the video stream of a plain file (no sound) and writes it as an AVI into aviBytes: packets
// copied unchanged when the codec is one AVI holds and the game decodes (MPEG-4 Visual, MPEG-1/2),
// else decoded and re-encoded as MPEG-4 Visual at a constant frame rate. False, with the reason in
// error, when the file cannot be read, is larger than 16384 pixels a side, or a limit is passed.
bool KitConvertMovieToAvi(const std::string& source, std::string& aviBytes, std::string& error);
