// Writes the generator's sounds and movies to files: 16-bit PCM WAV by hand, Ogg Vorbis and MP3
// through libavcodec, MPEG-1 (.mpg) and MPEG-4 in AVI movies from frames drawn by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gen/songs/synth.h"

bool WriteWavFile(const std::string& path, const StereoBuffer& buffer);
// Codec by file ending: ".ogg" Vorbis, ".mp3" MP3.
bool EncodeAudioFile(const std::string& path, const StereoBuffer& buffer);

struct DecodedAudio {
    bool ok = false;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> interleaved;  // every channel, in order, -1 .. 1
    double Seconds() const {
        return ok && sampleRate > 0 && channels > 0 ? static_cast<double>(interleaved.size()) / channels / sampleRate
                                                    : 0.0;
    }
};
// Reads any sound file FFmpeg knows (the check of what the generator wrote).
DecodedAudio DecodeAudioFile(const std::string& path);

// Draws frame `index` into an ARGB32 picture (Cairo's layout: width * height 32-bit pixels).
using FrameDrawer = std::function<void(int index, uint32_t* argb, int width, int height)>;
// Codec by file ending: ".mpg" MPEG-1 video in an MPEG program stream, ".avi" MPEG-4 part 2 in AVI.
bool EncodeMovieFile(const std::string& path, int width, int height, int framesPerSecond, int frameCount,
                     const FrameDrawer& draw);

struct MovieInfo {
    bool ok = false;
    int width = 0;
    int height = 0;
    int frames = 0;
    std::string codec;
};
MovieInfo ProbeMovieFile(const std::string& path);
