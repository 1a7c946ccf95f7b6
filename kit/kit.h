// The game's platform layer: window, frame pacing, images, drawing, text, sound, movies, input,
// text entry and the headless test mode. Only this library sees SDL or FFmpeg; nothing above it
// includes their headers. Handles are plain integers, -1 on failure; drawing, playing or freeing
// a failed handle does nothing. Texts passed to and returned from the kit are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Start-up options (set before KitInit) ----

struct KitOptions {
    bool headless = false;               // no window, no sound device, virtual clock
    std::string inputScript;             // --input FILE: scripted input events
    std::string captureDir;              // --capture DIR
    std::string captureFrames;           // --capture-frames LIST: "12,40,90" or "every:N"
    int64_t maxFrames = -1;              // --max-frames N: close the window after N presented frames
};
void KitConfigure(const KitOptions& options);

// ---- Window and frame ----

int KitInit();                           // 0 on success, -1 when the window or renderer fails
void KitEnd();                           // releases every handle the kit holds
void KitSetScreenMode(int width, int height, int colourBits, int refreshHz);
void ChangeWindowMode(int windowed);     // 1 window, 0 desktop full screen (letter-boxed)
void KitSetWindowTitle(const char* title);
void KitShowCursor(int show);
int KitPumpMessages();                   // non-zero when the window is closing
// Reads the window's events and the end signals without a frame of its own: true when the game is
// to end (window closed, SIGTERM). For work on other threads that the window thread waits for.
bool KitEndRequested();
constexpr int kKitBackBuffer = -2;
void KitSetDrawTarget(int image);        // kKitBackBuffer or an image made with KitMakeImage
void KitClearScreen();                   // clears the current draw target to black
void KitPresent();                       // shows the back buffer; paced by vsync (headless: +1000/60 ms)
int32_t KitNow();                        // milliseconds, 31 bits
void KitWait(int32_t ms);                // sleeps (headless: advances the virtual clock), pumps events
int64_t KitFrameNumber();                // presented frames so far (scripted input and captures use it)

// ---- Images ----

int KitLoadImage(const char* path);      // PNG, JPEG, GIF, or a movie: .mpg .avi .mp4 .m4v .mov .webm .mkv .ogv (plays when drawn)
int KitLoadImageCells(const char* path, int count, int columns, int rows, int cellWidth, int cellHeight,
                      int* handles);     // 0 on success, -1 (handles set to -1) on failure
int KitMakeImage(int width, int height, int alpha = 0);  // blank drawable image (black)
int KitGrabScreen(int x1, int y1, int x2, int y2, int image);  // copies the back buffer into image
void KitFreeImage(int image);
void KitSetTransColor(int r, int g, int b);  // colour key of images loaded after the call
int KitImageSize(int image, int* width, int* height);  // 0, or -1 for a bad handle

// ---- Drawing (onto the current draw target) ----

uint32_t KitColor(int r, int g, int b);
void KitDrawImage(int x, int y, int image, int transparent);
void KitDrawImageScaled(int x1, int y1, int x2, int y2, int image, int transparent);
void KitDrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                      int mirrored = 0);
void KitDrawImageRotated(int centreX, int centreY, double scale, double angleRad, int image, int transparent);
void KitDrawBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled);  // x2, y2 exclusive
void KitDrawLine(int x1, int y1, int x2, int y2, uint32_t colour, int thickness = 1);
void KitDrawCircle(int x, int y, int radius, uint32_t colour, int filled);
void KitDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled);
void KitDrawPixel(int x, int y, uint32_t colour);
enum KitBlendMode { kKitBlendNone = 0, kKitBlendAlpha = 1, kKitBlendAdd = 2, kKitBlendSub = 3, kKitBlendMul = 4 };
void KitSetBlend(int mode, int param);   // param: opacity 0..255 for alpha, strength for add/sub
void KitSetBrightness(int r, int g, int b);  // 0..255 factors for later draws
void KitSetDrawMode(int mode);           // 0 nearest, 1 bilinear for scaled draws

// ---- Text ----
// Face names may be the Windows names the screens use; they map to installed Japanese fonts.
// Font type: 0 plain, 1 edged, 2 smoothed, 3 smoothed and edged. Thickness 0..9 (-1 default).

int CreateFontToHandle(const char* face, int size, int thickness, int type, int edgeSize = -1);
void KitFreeFont(int font);
void KitSetFontSize(int size);
void KitSetFontThickness(int thickness);
void KitSetFontFace(const char* face);
void KitSetFontType(int type);
void KitDrawText(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour = 0);
void KitDrawTextFormat(int x, int y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void KitDrawTextScaled(int x, int y, double scaleX, double scaleY, const char* text, uint32_t colour,
                       uint32_t edgeColour = 0);
void KitDrawTextFormatScaled(int x, int y, double scaleX, double scaleY, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
void KitDrawTextFont(int x, int y, const char* text, uint32_t colour, int font, uint32_t edgeColour = 0);
void KitDrawTextFontFormat(int x, int y, uint32_t colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void KitDrawTextFontScaled(int x, int y, double scaleX, double scaleY, const char* text, uint32_t colour,
                           int font, uint32_t edgeColour = 0);
int KitTextWidth(const char* text);
int KitTextWidthFont(const char* text, int font);
int KitFontLineHeight(int font);         // -1 for the default font
bool KitRegisterFontFile(const char* path);   // a private face from a file (used when present)
void KitUnregisterFontFile(const char* path);

// ---- Sound ----

constexpr int kKitPlayWait = 0;        // blocks until the sound ends
constexpr int kKitPlayBackground = 1;
constexpr int kKitPlayLoop = 3;
int LoadSoundMemBase(const char* path, int bufferCount, int unused = -1);  // WAV, MP3, OGG
// A song's stems (song, guitar, bass, ... of a community song folder) as one sound: each decoded
// on a worker thread, resampled to 44.1 kHz stereo and summed (turned down as a whole where the sum
// would clip). Every stem is capped before anything is allocated: a sample rate outside
// 4 kHz .. 384 kHz leaves it out, it is cut at 20 minutes, and all stems together at 2^27 frames.
// -1 when no stem decodes, or when the window is closed or SIGTERM arrives during the load (which
// ends it at once). leftOut receives "PATH: why" for every stem left out.
int KitLoadSoundStems(const std::vector<std::string>& paths, int bufferCount,
                      std::vector<std::string>* leftOut = nullptr);
void KitPlaySound(int sound, int playType, int fromTop = 1);
// Plays the sound from the top in the background so that its first sample sounds exactly when
// KitNow reads atMs (the mixer places it to the sample): a moment already past starts the sound
// that far in, a moment to come keeps it silent until then (it counts as playing meanwhile).
void KitPlaySoundAt(int sound, int32_t atMs);
void KitStopSound(int sound);
int KitIsSoundPlaying(int sound);        // 1 playing, 0 not, -1 bad handle
int32_t KitSoundPosition(int sound);     // milliseconds of the file's own time
void KitSetSoundPosition(int sound, int32_t ms);
void KitSetSoundVolume(int sound, int volume);   // 0..255
void KitSetSoundFrequency(int sound, int hz);    // -1: the file's own rate
int32_t KitSoundLength(int sound);       // milliseconds, -1 for a bad handle
void KitFreeSound(int sound);
// Streamed sound (the song select's preview): returns a handle at once while a worker thread decodes
// the first of the paths that holds sound. The handle can be positioned, played and freed at any
// time; a buffer that reaches the part not yet decoded waits there in silence. Freeing it stops the
// decoding.
int KitStreamSound(const std::vector<std::string>& paths);
// 0 while decoding, 1 when decoded to the end, -1 when no path held sound (or a bad handle); the
// milliseconds decoded so far go to decodedMs. A sound loaded whole reports 1. Headless runs wait
// here until the decoding has ended, so that their virtual clock never races the worker.
int KitSoundLoadStatus(int sound, int32_t* decodedMs);
// The sound output as opened: device rate, frames per buffer the mixer fills, and how many times
// the device ran dry while a sound played (the music then skipped the time lost).
struct KitAudioReport {
    int32_t deviceHz = 0;        // 0 without a sound device
    int32_t bufferFrames = 0;
    int32_t underruns = 0;
};
KitAudioReport KitAudioStatus();

// ---- Movie (an image loaded from a movie file) ----

void KitPlayMovie(int movie, int playType = 1, int unused = 0);
void KitPauseMovie(int movie);
void KitSeekMovie(int movie, int32_t ms);
int KitMovieState(int movie);            // 0 stopped, 1 playing
void KitSetMovieVolume(int movie, int volume);  // 0..10000

// ---- Input ----

int KitKeyDown(int scanCode);            // DirectInput scan code -> 1 pressed
constexpr int kKitCheckKeys = 1, kKitCheckPad = 2, kKitCheckMouse = 4;
int KitAnyInput(int checkFlags = 7);     // scan code of a pressed key (or 1 for pad/mouse), 0 when idle
int KitWaitKey();                        // waits for a new key press, returns its scan code
int KitPadButtons(int pad);              // bit 0 down, 1 left, 2 right, 3 up, then buttons 1, 2, ...
int KitPadHat(int pad, int hat);         // hundredths of a degree clockwise from up, -1 centred
constexpr int kKitMouseLeft = 1, kKitMouseRight = 2;
int KitMouseButtons();
void KitMousePos(int* x, int* y);        // logical 640x480 coordinates

// Scan codes used by the screens themselves (the full table of bindable keys is in menus/).
namespace KitKey {
constexpr int Esc = 0x01, Enter = 0x1C, Space = 0x39, LeftShift = 0x2A, RightShift = 0x36, LeftCtrl = 0x1D,
              Up = 0xC8, Down = 0xD0, Left = 0xCB, Right = 0xCD, PageUp = 0xC9, PageDown = 0xD1,
              Home = 0xC7, End = 0xCF, Backspace = 0x0E, Tab = 0x0F, Delete = 0xD3, F1 = 0x3B;
}
// DirectInput scan code of a key by its name ("Enter", "LeftShift", "Numpad0", "F1", "A", "0"), -1 unknown.
int KitScanCodeByName(const std::string& name);

// ---- Text entry with the input method ----

int KitMakeTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly);
void KitActivateTextInput(int input);    // makes it the one that receives typed text; -1 none
void KitSetInputText(int input, const char* text);
std::string KitGetInputText(int input);
int KitTextInputState(int input);        // 0 editing, 1 confirmed with Enter, 2 cancelled with Esc
int KitInputCursor(int input);           // caret as a byte offset into the text
void KitFreeTextInput(int input);
void KitDrawInputMode(int x, int y, uint32_t colour);
// Where the text being typed is on the screen (logical coordinates), so the input method can put its
// own candidate window beside it.
void KitSetTextInputRect(int x, int y, int width, int height);
struct KitImeState {
    bool composing = false;
    std::string composition;             // UTF-8
    int cursor = 0;                      // byte offset inside the composition
    std::vector<std::string> candidates; // empty when the input method shows none
    int selected = -1;
};
KitImeState KitImeData();

// ---- Headless test hooks ----

// The play screen reports its play clock once per frame (before reading input); scripted lines
// "play MS EVENT" fire on the first frame whose play clock is at least MS. -1 ends the current play.
void KitScriptPlayClock(int64_t playClockMs);
bool KitIsHeadless();

void KitDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
