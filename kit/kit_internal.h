// What the kit's own parts tell each other; never included outside kit/.
// window/image/draw/text/input/script (the frame side) and sound/movie/media_decode (the media side)
// meet only here.
#pragma once

#include <chrono>
#include <cstdint>

namespace kitint {

// ---- Frame side, for the media side ----
bool Headless();
// The kit clock with its fraction: KitNow as a real number of milliseconds (headless: the virtual
// clock), and the steady-clock moment at which KitNow read 0 (real time only).
double NowMsExact();
std::chrono::steady_clock::time_point ClockOrigin();
// The image handle's movie, or -1 when the image is no movie.
int MovieIdOfImage(int image);
// Reads the window's events and the end signals without presenting a frame; true when the game is
// to end (window closed, SIGTERM). For loads that run longer than a frame on worker threads.
bool PollEndRequest();

// ---- Media side, for the frame side ----
// Opens the audio device (headless: a virtual device mixed only through AudioAdvanceVirtual).
bool AudioStart(bool headless);
void AudioStop();  // stops the device and frees every sound
// Headless: the virtual clock moved by ms; mix (and discard) exactly that much sound, so that
// positions advance in step with the clock.
void AudioAdvanceVirtual(double ms);

// Movies: a decoder per movie file. Pixels are 32-bit 0xAARRGGBB (alpha 255), width * height,
// row by row. MovieFrame decodes up to the frame that belongs to the movie's clock at nowMs and
// returns it (the last decoded frame when the movie is stopped), or nullptr before the first frame.
int MovieOpen(const char* path);   // -1 when the file cannot be decoded
void MovieClose(int movie);
bool MovieSize(int movie, int* width, int* height);
const uint32_t* MovieFrame(int movie, int32_t nowMs);
void MovieCloseAll();

}  // namespace kitint
