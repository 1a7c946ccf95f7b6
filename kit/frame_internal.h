// What the frame side of the kit (window, images, drawing, text, input, script, text entry) shares
// between its own files. Never included outside kit/ and tests/kit/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kitf {

// A 32-bit picture the kit owns: 0xAARRGGBB, row by row, no padding.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    Surface() = default;
    Surface(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
};

// A read-only window onto pixels (an image, a cell of a sheet, a movie frame, a rendered text).
struct SourceView {
    const uint32_t* pixels = nullptr;
    int pitch = 0;   // in pixels
    int width = 0;
    int height = 0;
};

// How a draw call treats source pixels.
struct PixelRule {
    bool transparent = false;   // honour the colour key and the source's own alpha
    bool keyed = true;          // the colour key applies (images have one, rendered text has none)
    uint32_t colourKey = 0;     // 0x00RRGGBB
    bool hasAlpha = false;      // source alpha channel is meaningful
};

// The draw state every draw call reads (KitSetBlend, KitSetBrightness, KitSetDrawMode).
struct DrawState {
    int blend = kKitBlendNone;
    int param = 255;
    int brightR = 255, brightG = 255, brightB = 255;
    int drawMode = 0;   // 0 nearest, 1 bilinear
};

// The compositor's per-pixel loops are left out of the address sanitizer's check of every access,
// which made the sanitizer build's screen tests several times slower; instead every span they
// touch is checked whole against its surface before the loop runs (CheckPixelSpan), in every build.
#define KIT_PIXEL_LOOP __attribute__((no_sanitize("address")))

// Stops the program when [first, first + count) is not inside pixels[0, size): a drawing fault
// must never write outside a surface.
void CheckPixelSpan(const uint32_t* pixels, size_t size, const uint32_t* first, int64_t count);

// Sets every pixel of the span to one value.
KIT_PIXEL_LOOP void FillPixels(uint32_t* first, int count, uint32_t value);

// Draws src rectangle (sx, sy, sw, sh) into target rectangle (dx1, dy1)-(dx2, dy2) (exclusive),
// scaled when the sizes differ, mirrored horizontally on request, clipped to the target.
void Blit(Surface& target, const SourceView& src, int sx, int sy, int sw, int sh, int dx1, int dy1, int dx2,
          int dy2, const PixelRule& rule, const DrawState& state, bool mirrored, bool bilinear);
void BlitRotated(Surface& target, const SourceView& src, int centreX, int centreY, double scale, double angleRad,
                 const PixelRule& rule, const DrawState& state, bool bilinear);
// A filled box of one colour (x2, y2 exclusive), clipped.
void FillRect(Surface& target, int x1, int y1, int x2, int y2, uint32_t colour, const DrawState& state);
// Combines one source pixel (alpha 0..255 after keying) with a destination pixel.
uint32_t BlendPixel(uint32_t dst, uint32_t src, int srcAlpha, const DrawState& state);

// ---- Shared state of the frame side ----

struct ImageEntry {
    bool used = false;
    std::shared_ptr<Surface> surface;   // shared between the cells of one sheet
    int x = 0, y = 0, width = 0, height = 0;  // the image's rectangle inside the surface
    uint32_t colourKey = 0;
    bool hasAlpha = false;
    bool drawable = false;              // made with KitMakeImage
    int movie = -1;                     // movie id for images loaded from a movie file
};

Surface& BackBuffer();
Surface& DrawTarget();
bool DrawTargetHasAlpha();
DrawState& CurrentDrawState();
ImageEntry* FindImage(int handle);
// The pixels of an image at this moment (a movie's current frame); false when there is nothing to draw.
bool ImageSource(const ImageEntry& image, SourceView& view);
void FreeAllImages();
void ResizeBackBuffer(int width, int height);
void ResetDrawState();

bool IsHeadless();
int64_t PresentedFrames();   // frames presented so far (the frame being drawn, as scripts count them)
int32_t NowMs();   // the kit's clock (headless: the virtual clock)
// Reads the window's and the joypad's events and applies them, with the ones read earlier, to the
// input state in order (headless: only the window's own events; input comes from the script).
void PollEvents();
// Reads the window's and the joypad's events, stamped, without applying them, when the last
// reading is about a millisecond old. The frame's waits and the drawing calls call it, so that an
// input is stamped within about a millisecond of its arrival however long a frame takes to draw.
void ReadEventsIfDue();

// Text
bool TextStart();
void TextStop();

// Input: the event side of input.cpp, fed by the window's events and by the script.
void InputReset();
// The stamp (KitNow milliseconds, with the fraction) of the changes applied next.
void SetInputStamp(double stampMs);
void InputKeyEvent(int scanCode, bool down, bool repeat);
void InputPadButton(int button, bool down);   // button 1 = bit 4
void InputPadHat(int angle);
void InputPadAxes(int bits);                  // the four direction bits from the stick
void InputMouseMove(int x, int y);
void InputMouseButton(int button, bool down);
void InputText(const std::string& utf8);
void InputComposition(const std::string& utf8, int cursorChars);
uint64_t InputKeyPressCount();
int InputLastPressedKey();
uint64_t InputPadPressCount();
// The window's joystick handling.
void PadStart();
void PadStop();
void PadHandleDevice(bool added, int deviceIndex, int instanceId);
void PadHandleAxis(int instanceId, int axis, int value);
void PadHandleButton(int instanceId, int button, bool down);
void PadHandleHat(int instanceId, int hat, int sdlHatValue);

// Text entry (text_input.cpp): editing keys go to the active input before anything else.
bool TextInputHandleKey(int scanCode);
void TextInputHandleText(const std::string& utf8);
void TextInputReset();
void SetTextInputActive(bool active);   // SDL_StartTextInput / SDL_StopTextInput (window.cpp)
void SetTextInputRectangle(int x, int y, int width, int height);

// Keyboard map (input.cpp)
int ScanCodeFromSdl(int sdlScancode);   // DirectInput scan code, 0 when unmapped
int SdlFromScanCode(int scanCode);      // SDL scancode, 0 when unmapped
struct KeyName {
    const char* name;   // without spaces
    int scanCode;
    int sdlScancode;
};
const std::vector<KeyName>& KeyNames();

// Scripted input (script.cpp)
enum class ScriptAction { KeyDown, KeyUp, PadDown, PadUp, Hat, MouseMove, MouseDown, MouseUp, Text, Close };
struct ScriptEvent {
    bool onPlayClock = false;   // "play MS EVENT"
    int64_t at = 0;             // frame number
    double atMs = 0;            // play clock in ms (may have a fraction)
    ScriptAction action = ScriptAction::KeyDown;
    int value = 0;              // scan code, button number, angle, mouse button
    int x = 0, y = 0;
    std::string text;
    int line = 0;
};
struct ScriptParse {
    std::vector<ScriptEvent> events;   // in file order
    std::string error;                 // "line N: ..." when a line cannot be read
};
ScriptParse ParseInputScript(const std::string& text);
bool ScriptLoad(const std::string& path, std::string& error);
void ScriptApplyFrame(int64_t frame);  // applies every frame event up to this frame
void ScriptReset();
bool ScriptCloseRequested();

// Capture frame list: "12,40,90" or "every:N".
struct CaptureList {
    std::vector<int64_t> frames;   // sorted
    int64_t every = 0;             // > 0 for every:N
    bool Contains(int64_t frame) const;
};
bool ParseCaptureList(const std::string& text, CaptureList& out);
bool SavePng(const Surface& surface, const std::string& path);

}  // namespace kitf
