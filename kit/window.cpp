// The window and the frame: start-up and shutdown, the 640x480 logical screen shown letter-boxed
// (desktop full screen or an integer-scaled window), frame pacing, the millisecond clock, and the
// headless test mode with its virtual clock, scripted input, captures and frame limit.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/files.h"
#include "kit/frame_internal.h"
#include "kit/kit_internal.h"
#include "kit/server_time.h"

namespace kitf {
namespace {

// Headless time is counted in sixtieths of a millisecond, so frame n lands exactly on n * 1000 / 60 ms.
constexpr int64_t kUnitsPerMs = 60;
constexpr int64_t kUnitsPerFrame = 1000;

// Events are read at least every millisecond while a frame waits (a little more often, because a
// sleep overshoots by a few tens of microseconds).
constexpr double kReadIntervalMs = 0.9;
// With vsync the present blocks until the display's next refresh: the frame waits, reading,
// until this long before it is due, so the blocking present stays short.
constexpr double kPresentLeadMs = 2.0;

// An event read from the window system with the moment it was read, waiting to be applied.
struct ReadEvent {
    SDL_Event event;
    double stampMs;
};

struct WindowState {
    KitOptions options;
    int width = 640, height = 480;
    bool windowed = false;
    std::string title;
    bool cursorShown = true;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync = false;
    bool started = false;
    bool closing = false;
    int64_t frames = 0;
    int64_t virtualUnits = 0;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();   // KitNow 0
    bool selfPaced = true;          // no usable 60 Hz vsync: the kit holds 60 frames a second itself
    double nextFrameMs = 0;         // pacing deadline on the performance counter, in ms
    double refreshMs = 1000.0 / 60.0;
    double lastShownMs = 0;         // performance counter when the last present returned
    CaptureList capture;
    std::vector<ReadEvent> readEvents;
    double lastReadMs = 0;          // performance counter at the last reading
    double lastEventStampMs = 0;    // stamps never go back: a server time older than the last stamp waits for it
    // PLEKTORA_INPUT_READ=frame reads events only between frames (for comparing the two);
    // PLEKTORA_INPUT_SERVER_TIME=0 stamps key changes when they are read even where the X server
    // times them; PLEKTORA_LOG_INPUT_STAMPS=1 prints every key change with its stamp on stderr.
    bool readWhileWaiting = true;
    bool serverTime = true;
    bool logStamps = false;
};

WindowState& W() {
    static WindowState state;
    return state;
}

// SIGTERM and SIGINT close the game as the window's close button does: the screen that runs ends,
// then the scene loop, and the program exits 0 with every file it wrote whole. The handler only
// notes the signal; the frame loops see it at their next pump. It serves once: a second signal
// ends the program at once (the default action), should it ever be stuck where nothing pumps.
volatile sig_atomic_t g_endSignal = 0;
constexpr int kEndSignals[] = {SIGTERM, SIGINT};
struct sigaction g_previousActions[2];
bool g_previousSaved[2] = {false, false};
bool g_endSignalReported = false;

extern "C" void NoteEndSignal(int signalNumber) { g_endSignal = signalNumber; }

void CatchEndSignals() {
    g_endSignal = 0;
    g_endSignalReported = false;
    for (int i = 0; i < 2; ++i) {
        struct sigaction previous {};
        if (sigaction(kEndSignals[i], nullptr, &previous) != 0) continue;
        // A signal the game was started with ignored (a background job's SIGINT) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        g_previousSaved[i] = sigaction(kEndSignals[i], &action, &g_previousActions[i]) == 0;
    }
}

void RestoreEndSignals() {
    for (int i = 0; i < 2; ++i) {
        if (g_previousSaved[i]) sigaction(kEndSignals[i], &g_previousActions[i], nullptr);
        g_previousSaved[i] = false;
    }
}

[[noreturn]] void FailOptions(const std::string& message) {
    std::fprintf(stderr, "PlektoraVX: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(2);
}

void WindowSizeFor(bool windowed, int& w, int& h) {
    WindowState& s = W();
    w = s.width;
    h = s.height;
    if (!windowed) return;
    SDL_Rect usable{0, 0, s.width, s.height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    // Leave room for the title bar so the largest whole multiple really fits.
    const int k = std::max(1, std::min(usable.w / s.width, (usable.h - 40) / s.height));
    w = s.width * k;
    h = s.height * k;
}

// Nearest scaling keeps pixels crisp at whole multiples; other sizes are smoothed.
void UpdateScaleMode() {
    WindowState& s = W();
    if (s.renderer == nullptr || s.texture == nullptr) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(s.renderer, &ow, &oh);
    const int k = std::min(ow / s.width, oh / s.height);
    const bool exact = k >= 1 && (s.width * k == ow || s.height * k == oh);
    SDL_SetTextureScaleMode(s.texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

void ShowTexture() {
    WindowState& s = W();
    if (s.renderer == nullptr) return;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
}

bool OpenWindow() {
    WindowState& s = W();
    int w = 0, h = 0;
    WindowSizeFor(s.windowed, w, h);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect desktop;
    if (!s.windowed) {
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        // Start at the desktop's size too: without a window manager the full-screen request alone
        // leaves a small window in the middle.
        if (SDL_GetDisplayBounds(0, &desktop) == 0) {
            x = desktop.x;
            y = desktop.y;
            w = desktop.w;
            h = desktop.h;
        }
    }
    s.window = SDL_CreateWindow(s.title.c_str(), x, y, w, h, flags);
    if (s.window == nullptr) return false;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (s.renderer == nullptr) return false;
    SDL_RendererInfo info;
    s.vsync = SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // The screens count frames at 60 a second; a faster display is paced down to 60.
    SDL_DisplayMode mode;
    const bool sixty = SDL_GetWindowDisplayMode(s.window, &mode) == 0 && mode.refresh_rate >= 58 &&
                       mode.refresh_rate <= 62;
    s.selfPaced = !(s.vsync && sixty);
    if (sixty) s.refreshMs = 1000.0 / mode.refresh_rate;
    SDL_RenderSetLogicalSize(s.renderer, s.width, s.height);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
    if (s.texture == nullptr) return false;
    SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    // The window system's own messages bring the X server's time of every key event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    UpdateScaleMode();
    ShowTexture();
    return true;
}

void CloseWindow() {
    WindowState& s = W();
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    if (s.renderer != nullptr) SDL_DestroyRenderer(s.renderer);
    if (s.window != nullptr) SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
}

void AdvanceVirtual(int64_t units) {
    W().virtualUnits += units;
    kitint::AudioAdvanceVirtual(double(units) / double(kUnitsPerMs));
}

bool Closing() {
    const WindowState& s = W();
    return s.closing || ScriptCloseRequested() || (s.options.maxFrames >= 0 && s.frames >= s.options.maxFrames);
}

void CaptureIfListed() {
    WindowState& s = W();
    if (s.options.captureDir.empty() || !s.capture.Contains(s.frames)) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(s.frames));
    const std::string path = s.options.captureDir + "/" + name;
    if (!SavePng(BackBuffer(), path)) std::fprintf(stderr, "PlektoraVX: cannot write %s\n", path.c_str());
}

double PerfMs() { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency()); }

void SleepMs(double ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// Waits until the performance counter reaches deadlineMs, reading events every millisecond
// meanwhile; the last fraction of a millisecond is spun for an exact frame rate.
void WaitReading(double deadlineMs) {
    WindowState& s = W();
    for (;;) {
        ReadEventsIfDue();
        const double now = PerfMs();
        const double left = deadlineMs - now;
        if (left <= 0) return;
        if (left <= 1.0) continue;
        const double untilRead = s.readWhileWaiting ? s.lastReadMs + kReadIntervalMs - now : left;
        SleepMs(std::min(left - 1.0, std::max(untilRead, 0.05)));
    }
}

// Sleeps until the next 1/60 s deadline; deadlines advance by exactly 1000/60 ms so the rate does
// not drift, and restart from now after a long stall instead of rushing to catch up.
void PaceFrame() {
    WindowState& s = W();
    const double now = PerfMs();
    if (s.nextFrameMs == 0 || now - s.nextFrameMs > 100) s.nextFrameMs = now;
    s.nextFrameMs += 1000.0 / 60.0;
    WaitReading(s.nextFrameMs);
}

// With vsync: read events while the frame waits for the display, until shortly before the refresh
// the present will wait for.
void WaitForRefresh() {
    WindowState& s = W();
    if (!s.readWhileWaiting || s.lastShownMs == 0) return;
    const double due = s.lastShownMs + s.refreshMs - kPresentLeadMs;
    if (due - PerfMs() > s.refreshMs) return;
    WaitReading(due);
}

}  // namespace

int64_t PresentedFrames() { return W().frames; }

namespace {

// One presented frame: capture, show, move the clock, then apply the next frame's script lines.
void FrameStep(bool show) {
    WindowState& s = W();
    CaptureIfListed();
    if (s.options.headless) {
        AdvanceVirtual(kUnitsPerFrame);
    } else if (show && s.renderer != nullptr) {
        const Surface& back = BackBuffer();
        ReadEventsIfDue();
        SDL_UpdateTexture(s.texture, nullptr, back.pixels.data(), back.width * 4);
        ReadEventsIfDue();
        if (!s.selfPaced) WaitForRefresh();
        ShowTexture();
        s.lastShownMs = PerfMs();
        ReadEventsIfDue();
        if (s.selfPaced) PaceFrame();
    }
    ++s.frames;
    PollEvents();
    ScriptApplyFrame(s.frames);
}

}  // namespace

bool IsHeadless() { return W().options.headless; }

// The real clock is the steady clock the mixer also times its buffers with, so that a KitNow
// moment and a sample of the music can be matched exactly.
int32_t NowMs() {
    const WindowState& s = W();
    const int64_t ms = s.options.headless
                           ? s.virtualUnits / kUnitsPerMs
                           : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.origin)
                                 .count();
    return int32_t(ms & 0x7FFFFFFF);
}

namespace {

// The X server's time of a key event (the window system's message that comes just before the key
// event it makes), or nothing for any other message.
bool ServerKeyTime(const SDL_Event& e, uint32_t& serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return false;
    serverMs = static_cast<uint32_t>(x.xkey.time);
    return true;
#else
    (void)e;
    (void)serverMs;
    return false;
#endif
}

// Takes every event the window system has, stamped with this moment, without applying it. A key
// change the X server timed is stamped with the server's moment when that is the monotonic clock:
// a press made while the frame was drawing then keeps its own time.
void ReadEvents() {
    WindowState& s = W();
    if (!s.started) return;
    SDL_PumpEvents();
    s.lastReadMs = PerfMs();
    const auto now = std::chrono::steady_clock::now();
    const double stamp = std::fmod(std::chrono::duration<double, std::milli>(now - s.origin).count(), 2147483648.0);
    const double monotonicMs = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
    SDL_Event batch[64];
    int n = 0;
    bool serverTimed = false;
    uint32_t serverMs = 0;
    while ((n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = batch[i];
            // The message is only valid until the next reading: its time is taken here, the message dropped.
            if (e.type == SDL_SYSWMEVENT) {
                serverTimed = ServerKeyTime(e, serverMs);
                continue;
            }
            double eventStamp = stamp;
            if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && serverTimed && s.serverTime) {
                const double serverStamp = StampFromServerTime(serverMs, monotonicMs, stamp);
                // Not before a change already stamped (a pad's, read earlier), so the order holds.
                eventStamp = serverStamp < s.lastEventStampMs && s.lastEventStampMs - serverStamp < 1000.0
                                 ? s.lastEventStampMs
                                 : serverStamp;
                serverTimed = false;
            }
            s.lastEventStampMs = eventStamp;
            s.readEvents.push_back(ReadEvent{e, eventStamp});
        }
    }
}

void LogKeyStamp(const SDL_Event& e, double stampMs) {
    const double originNs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(W().origin.time_since_epoch()).count());
    std::fprintf(stderr, "input-stamp: key %d %s read %.0f\n", int(e.key.keysym.scancode),
                 e.type == SDL_KEYDOWN ? "down" : "up", originNs + stampMs * 1e6);
}

}  // namespace

void ReadEventsIfDue() {
    WindowState& s = W();
    if (!s.started || s.options.headless || !s.readWhileWaiting) return;
    if (PerfMs() - s.lastReadMs >= kReadIntervalMs) ReadEvents();
}

namespace {

void ApplyEvent(const SDL_Event& e, double stampMs);

}  // namespace

void PollEvents() {
    WindowState& s = W();
    if (!s.started) return;
    if (g_endSignal != 0 && !s.closing) {
        s.closing = true;
        if (!g_endSignalReported) {
            std::fprintf(stderr, "PlektoraVX: %s received, closing\n", g_endSignal == SIGINT ? "SIGINT" : "SIGTERM");
            g_endSignalReported = true;
        }
    }
    ReadEvents();
    std::vector<ReadEvent> events;
    events.swap(s.readEvents);
    for (const ReadEvent& r : events) ApplyEvent(r.event, r.stampMs);
}

namespace {

void ApplyEvent(const SDL_Event& e, double stampMs) {
    WindowState& s = W();
    SetInputStamp(stampMs);
    {
        if (s.options.headless) {
            if (e.type == SDL_QUIT) s.closing = true;
            return;   // headless input comes only from the script
        }
        switch (e.type) {
            case SDL_QUIT: s.closing = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.closing = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScaleMode();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    ShowTexture();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (s.logStamps && e.key.repeat == 0) LogKeyStamp(e, stampMs);
                const int code = ScanCodeFromSdl(e.key.keysym.scancode);
                if (code != 0) InputKeyEvent(code, e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            }
            case SDL_TEXTINPUT: InputText(e.text.text); break;
            case SDL_TEXTEDITING: InputComposition(e.edit.text, e.edit.start); break;
            case SDL_TEXTEDITING_EXT:   // compositions longer than the fixed event buffer
                InputComposition(e.editExt.text != nullptr ? e.editExt.text : "", e.editExt.start);
                SDL_free(e.editExt.text);
                break;
            case SDL_MOUSEMOTION: InputMouseMove(e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                InputMouseMove(e.button.x, e.button.y);
                const int button = e.button.button == SDL_BUTTON_LEFT    ? kKitMouseLeft
                                   : e.button.button == SDL_BUTTON_RIGHT ? kKitMouseRight
                                                                         : 0;
                if (button != 0) InputMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_JOYDEVICEADDED: PadHandleDevice(true, e.jdevice.which, -1); break;
            case SDL_JOYDEVICEREMOVED: PadHandleDevice(false, -1, e.jdevice.which); break;
            case SDL_JOYAXISMOTION: PadHandleAxis(e.jaxis.which, e.jaxis.axis, e.jaxis.value); break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                PadHandleButton(e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
                break;
            case SDL_JOYHATMOTION: PadHandleHat(e.jhat.which, e.jhat.hat, e.jhat.value); break;
            default: break;
        }
    }
}

}  // namespace

void SetTextInputActive(bool active) {
    const WindowState& s = W();
    if (!s.started || s.options.headless || s.window == nullptr) return;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void SetTextInputRectangle(int x, int y, int width, int height) {
    const WindowState& s = W();
    if (!s.started || s.options.headless || s.renderer == nullptr) return;
    int wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
    SDL_RenderLogicalToWindow(s.renderer, float(x), float(y), &wx1, &wy1);
    SDL_RenderLogicalToWindow(s.renderer, float(x + width), float(y + height), &wx2, &wy2);
    SDL_Rect rect{wx1, wy1, std::max(1, wx2 - wx1), std::max(1, wy2 - wy1)};
    SDL_SetTextInputRect(&rect);
}

bool SavePng(const Surface& surface, const std::string& path) {
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(surface.pixels.data()), surface.width,
                                                           surface.height, 32, surface.width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (view == nullptr) return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(view);
    if (rgb == nullptr) return false;
    const bool ok = IMG_SavePNG(rgb, path.c_str()) == 0;
    SDL_FreeSurface(rgb);
    return ok;
}

}  // namespace kitf

using namespace kitf;

bool kitint::Headless() { return IsHeadless(); }

bool kitint::PollEndRequest() {
    PollEvents();
    return Closing();
}

bool KitEndRequested() { return kitint::PollEndRequest(); }
double kitint::NowMsExact() {
    const WindowState& s = W();
    if (s.options.headless) return double(s.virtualUnits) / double(kUnitsPerMs);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.origin).count();
}
std::chrono::steady_clock::time_point kitint::ClockOrigin() { return W().origin; }

void KitConfigure(const KitOptions& options) { W().options = options; }

int KitInit() {
    WindowState& s = W();
    if (s.started) return 0;
    s.capture = CaptureList();
    if (!s.options.captureFrames.empty() && !ParseCaptureList(s.options.captureFrames, s.capture))
        FailOptions("cannot read the capture frame list \"" + s.options.captureFrames + "\"");
    if (!s.options.inputScript.empty()) {
        std::string error;
        if (!ScriptLoad(s.options.inputScript, error)) FailOptions(error);
    }
    if (!s.options.captureDir.empty() && !MakeFolders(s.options.captureDir))
        FailOptions("cannot create the capture folder " + s.options.captureDir);

    // The kit's own handlers, not SDL's: SDL's re-arm themselves, so a game stuck where nothing pumps
    // could then never be ended by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CatchEndSignals();
    if (s.options.headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 && SDL_Init(SDL_INIT_EVENTS) != 0) {
            RestoreEndSignals();
            return -1;
        }
    } else {
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            RestoreEndSignals();
            return -1;
        }
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    s.started = true;
    s.closing = false;
    s.frames = 0;
    s.virtualUnits = 0;
    s.origin = std::chrono::steady_clock::now();
    s.nextFrameMs = 0;
    s.lastShownMs = 0;
    s.readEvents.clear();
    s.lastEventStampMs = 0;
    const char* readMode = std::getenv("PLEKTORA_INPUT_READ");
    s.readWhileWaiting = readMode == nullptr || std::strcmp(readMode, "frame") != 0;
    const char* serverTime = std::getenv("PLEKTORA_INPUT_SERVER_TIME");
    s.serverTime = serverTime == nullptr || std::strcmp(serverTime, "0") != 0;
    const char* logStamps = std::getenv("PLEKTORA_LOG_INPUT_STAMPS");
    s.logStamps = logStamps != nullptr && std::strcmp(logStamps, "1") == 0;
    ResizeBackBuffer(s.width, s.height);
    ResetDrawState();
    InputReset();
    TextInputReset();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();   // only while a text input is active
    if (!s.options.headless) {
        if (!OpenWindow()) {
            std::fprintf(stderr, "PlektoraVX: cannot open the window: %s\n", SDL_GetError());
            CloseWindow();
            IMG_Quit();
            SDL_Quit();
            RestoreEndSignals();
            s.started = false;
            return -1;
        }
        PadStart();
    }
    TextStart();
    kitint::AudioStart(s.options.headless);
    ScriptApplyFrame(0);
    return 0;
}

void KitEnd() {
    WindowState& s = W();
    if (!s.started) return;
    FreeAllImages();
    kitint::MovieCloseAll();
    kitint::AudioStop();
    TextStop();
    TextInputReset();
    PadStop();
    ScriptReset();
    CloseWindow();
    IMG_Quit();
    SDL_Quit();
    RestoreEndSignals();
    s.started = false;
}

void KitSetScreenMode(int width, int height, int /*colourBits*/, int /*refreshHz*/) {
    WindowState& s = W();
    if (s.started || width <= 0 || height <= 0) return;
    s.width = width;
    s.height = height;
}

void ChangeWindowMode(int windowed) {
    WindowState& s = W();
    s.windowed = windowed != 0;
    if (s.window == nullptr) return;
    if (s.windowed) {
        SDL_SetWindowFullscreen(s.window, 0);
        int w = 0, h = 0;
        WindowSizeFor(true, w, h);
        SDL_SetWindowResizable(s.window, SDL_TRUE);
        SDL_SetWindowSize(s.window, w, h);
        SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    UpdateScaleMode();
}

void KitSetWindowTitle(const char* title) {
    WindowState& s = W();
    s.title = title != nullptr ? title : "";
    if (s.window != nullptr) SDL_SetWindowTitle(s.window, s.title.c_str());
}

void KitShowCursor(int show) {
    WindowState& s = W();
    s.cursorShown = show != 0;
    if (s.window != nullptr) SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);
}

int KitPumpMessages() {
    PollEvents();
    ScriptApplyFrame(W().frames);
    return Closing() ? 1 : 0;
}

void KitPresent() {
    if (!W().started) return;
    FrameStep(true);
}

int32_t KitNow() { return NowMs(); }

void KitWait(int32_t ms) {
    WindowState& s = W();
    if (ms <= 0 || !s.started) {
        PollEvents();
        return;
    }
    if (s.options.headless) {
        AdvanceVirtual(int64_t(ms) * kUnitsPerMs);
        PollEvents();
        return;
    }
    const uint64_t end = SDL_GetTicks64() + uint64_t(ms);
    for (;;) {
        PollEvents();
        if (s.closing) return;
        const uint64_t now = SDL_GetTicks64();
        if (now >= end) return;
        SleepMs(kReadIntervalMs);   // input is read every millisecond during waits too
    }
}

int64_t KitFrameNumber() { return W().frames; }

bool KitIsHeadless() { return IsHeadless(); }

int KitWaitKey() {
    WindowState& s = W();
    if (!s.started) return 0;
    const uint64_t keys = InputKeyPressCount();
    const uint64_t pads = InputPadPressCount();
    for (;;) {
        if (InputKeyPressCount() != keys) return InputLastPressedKey();
        if (InputPadPressCount() != pads) return 0;
        if (Closing()) return 0;
        if (s.options.headless) {
            // The screen stays as it is; each step is a presented frame so the script can answer.
            FrameStep(false);
        } else {
            PollEvents();
            SleepMs(kReadIntervalMs);
        }
    }
}

void KitDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
