// Mixing sound files into one Ogg Vorbis file with FFmpeg's filters, for the song importer. FFmpeg
// types stay inside kit/audio_mix.cpp.
#pragma once

#include <string>
#include <vector>

// Decodes every input (any format FFmpeg reads), resamples each to 44.1 kHz stereo, sums them
// from their common start (the longest decides the length), keeps the peaks below full scale with
// a limiter, and encodes Ogg Vorbis into oggBytes. False, with the reason in error, when no input
// decodes or a step fails; inputs that do not decode are left out and named in skipped.
bool KitMixAudioFiles(const std::vector<std::string>& inputs, std::string& oggBytes, std::string& error,
                      std::vector<std::string>* skipped = nullptr);

// True when FFmpeg finds a video stream it can decode in the file (a movie the game can show).
bool KitIsReadableMovie(const std::string& path);
