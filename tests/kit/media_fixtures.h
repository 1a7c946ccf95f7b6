// Small sound and movie files made on the spot for the media tests: a hand-written WAV, MP3/OGG
// encoded with libavcodec, and short movies whose frames are plain colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media_fixtures {

// 16-bit PCM WAV; sample(frame, channel) gives each value.
bool WriteWav(const std::string& path, int rate, int channels, int64_t frames,
              const std::function<int16_t(int64_t, int)>& sample);

// A 440 Hz tone encoded with the first available encoder of the list into the container the file
// name's extension selects (.mp3, .ogg).
bool EncodeTone(const std::string& path, const std::vector<std::string>& encoders, int rate, int channels,
                int64_t frames);

struct Rgb {
    int r = 0, g = 0, b = 0;
};
// A movie of `colours.size() * framesPerColour` frames at fps, each frame filled with one colour,
// encoded with the named video encoder into the container of the extension (.mpg, .avi), with up
// to bFrames bidirectional frames between references (stored out of display order).
bool EncodeColourMovie(const std::string& path, const std::string& encoder, int width, int height, int fps,
                       const std::vector<Rgb>& colours, int framesPerColour, int bFrames = 0);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder(const std::string& stem);

}  // namespace media_fixtures
