// Song pictures (img/main.png) and movie frames of the demo songs, drawn with Cairo.
#pragma once

#include <cstdint>
#include <string>

enum class PictureMotif { NeonGrid, GoldenWind, Lanterns, Circuit };

// A square cover picture with the song's motif and its title lettering.
bool WriteSongPicture(const std::string& path, PictureMotif motif, const std::string& titleUtf8,
                      const std::string& subtitleUtf8);

// One frame of the lantern song's movie: lanterns rising through a night sky (t in seconds).
void DrawLanternMovieFrame(double t, uint32_t* argb, int width, int height);
// One frame of the shared background movie; seamless over `loopSeconds`.
void DrawDefaultMovieFrame(double t, double loopSeconds, uint32_t* argb, int width, int height);
