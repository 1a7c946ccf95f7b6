// Live input: keyboard by DirectInput scan codes, joypad 1 (stick directions and buttons as a bit
// mask, the first hat as an angle), the mouse in logical coordinates. Fed by the window's events
// and by the input script; the screens poll it once per frame.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>

#include "kit/frame_internal.h"
#include "kit/input_stamps.h"
#include "kit/key_alias.h"

namespace kitf {
namespace {

// The keys the game knows: every key of the bindable key table plus a few more, by name without
// spaces. Japanese-layout keys sit where a Japanese keyboard has them (the "@" key is where a US
// keyboard has "[", and so on), as the original scan codes describe that keyboard.
const std::vector<KeyName> kKeyNames = {
    {"Backspace", 0x0E, SDL_SCANCODE_BACKSPACE},
    {"Tab", 0x0F, SDL_SCANCODE_TAB},
    {"Enter", 0x1C, SDL_SCANCODE_RETURN},
    {"LeftShift", 0x2A, SDL_SCANCODE_LSHIFT},
    {"RightShift", 0x36, SDL_SCANCODE_RSHIFT},
    {"LeftCtrl", 0x1D, SDL_SCANCODE_LCTRL},
    {"RightCtrl", 0x9D, SDL_SCANCODE_RCTRL},
    {"Esc", 0x01, SDL_SCANCODE_ESCAPE},
    {"Space", 0x39, SDL_SCANCODE_SPACE},
    {"PageUp", 0xC9, SDL_SCANCODE_PAGEUP},
    {"PageDown", 0xD1, SDL_SCANCODE_PAGEDOWN},
    {"End", 0xCF, SDL_SCANCODE_END},
    {"Home", 0xC7, SDL_SCANCODE_HOME},
    {"Left", 0xCB, SDL_SCANCODE_LEFT},
    {"Up", 0xC8, SDL_SCANCODE_UP},
    {"Right", 0xCD, SDL_SCANCODE_RIGHT},
    {"Down", 0xD0, SDL_SCANCODE_DOWN},
    {"Insert", 0xD2, SDL_SCANCODE_INSERT},
    {"Delete", 0xD3, SDL_SCANCODE_DELETE},
    {"Minus", 0x0C, SDL_SCANCODE_MINUS},
    {"Yen", 0x7D, SDL_SCANCODE_INTERNATIONAL3},
    {"Circumflex", 0x90, SDL_SCANCODE_EQUALS},
    {"Period", 0x34, SDL_SCANCODE_PERIOD},
    {"Slash", 0x35, SDL_SCANCODE_SLASH},
    {"LeftAlt", 0x38, SDL_SCANCODE_LALT},
    {"RightAlt", 0xB8, SDL_SCANCODE_RALT},
    {"ScrollLock", 0x46, SDL_SCANCODE_SCROLLLOCK},
    {"Semicolon", 0x27, SDL_SCANCODE_SEMICOLON},
    {"Colon", 0x92, SDL_SCANCODE_APOSTROPHE},
    {"LeftBracket", 0x1A, SDL_SCANCODE_RIGHTBRACKET},
    {"RightBracket", 0x1B, SDL_SCANCODE_BACKSLASH},
    {"At", 0x91, SDL_SCANCODE_LEFTBRACKET},
    {"Backslash", 0x2B, SDL_SCANCODE_INTERNATIONAL1},
    {"Comma", 0x33, SDL_SCANCODE_COMMA},
    {"CapsLock", 0x3A, SDL_SCANCODE_CAPSLOCK},
    {"Pause", 0xC5, SDL_SCANCODE_PAUSE},
    {"Numpad0", 0x52, SDL_SCANCODE_KP_0},
    {"Numpad1", 0x4F, SDL_SCANCODE_KP_1},
    {"Numpad2", 0x50, SDL_SCANCODE_KP_2},
    {"Numpad3", 0x51, SDL_SCANCODE_KP_3},
    {"Numpad4", 0x4B, SDL_SCANCODE_KP_4},
    {"Numpad5", 0x4C, SDL_SCANCODE_KP_5},
    {"Numpad6", 0x4D, SDL_SCANCODE_KP_6},
    {"Numpad7", 0x47, SDL_SCANCODE_KP_7},
    {"Numpad8", 0x48, SDL_SCANCODE_KP_8},
    {"Numpad9", 0x49, SDL_SCANCODE_KP_9},
    {"Numpad*", 0x37, SDL_SCANCODE_KP_MULTIPLY},
    {"Numpad+", 0x4E, SDL_SCANCODE_KP_PLUS},
    {"Numpad-", 0x4A, SDL_SCANCODE_KP_MINUS},
    {"Numpad.", 0x53, SDL_SCANCODE_KP_PERIOD},
    {"Numpad/", 0xB5, SDL_SCANCODE_KP_DIVIDE},
    {"NumpadEnter", 0x9C, SDL_SCANCODE_KP_ENTER},
    {"F1", 0x3B, SDL_SCANCODE_F1},
    {"F2", 0x3C, SDL_SCANCODE_F2},
    {"F3", 0x3D, SDL_SCANCODE_F3},
    {"F4", 0x3E, SDL_SCANCODE_F4},
    {"F5", 0x3F, SDL_SCANCODE_F5},
    {"F6", 0x40, SDL_SCANCODE_F6},
    {"F7", 0x41, SDL_SCANCODE_F7},
    {"F8", 0x42, SDL_SCANCODE_F8},
    {"F9", 0x43, SDL_SCANCODE_F9},
    {"F10", 0x44, SDL_SCANCODE_F10},
    {"F11", 0x57, SDL_SCANCODE_F11},
    {"F12", 0x58, SDL_SCANCODE_F12},
    {"A", 0x1E, SDL_SCANCODE_A},
    {"B", 0x30, SDL_SCANCODE_B},
    {"C", 0x2E, SDL_SCANCODE_C},
    {"D", 0x20, SDL_SCANCODE_D},
    {"E", 0x12, SDL_SCANCODE_E},
    {"F", 0x21, SDL_SCANCODE_F},
    {"G", 0x22, SDL_SCANCODE_G},
    {"H", 0x23, SDL_SCANCODE_H},
    {"I", 0x17, SDL_SCANCODE_I},
    {"J", 0x24, SDL_SCANCODE_J},
    {"K", 0x25, SDL_SCANCODE_K},
    {"L", 0x26, SDL_SCANCODE_L},
    {"M", 0x32, SDL_SCANCODE_M},
    {"N", 0x31, SDL_SCANCODE_N},
    {"O", 0x18, SDL_SCANCODE_O},
    {"P", 0x19, SDL_SCANCODE_P},
    {"Q", 0x10, SDL_SCANCODE_Q},
    {"R", 0x13, SDL_SCANCODE_R},
    {"S", 0x1F, SDL_SCANCODE_S},
    {"T", 0x14, SDL_SCANCODE_T},
    {"U", 0x16, SDL_SCANCODE_U},
    {"V", 0x2F, SDL_SCANCODE_V},
    {"W", 0x11, SDL_SCANCODE_W},
    {"X", 0x2D, SDL_SCANCODE_X},
    {"Y", 0x15, SDL_SCANCODE_Y},
    {"Z", 0x2C, SDL_SCANCODE_Z},
    {"0", 0x0B, SDL_SCANCODE_0},
    {"1", 0x02, SDL_SCANCODE_1},
    {"2", 0x03, SDL_SCANCODE_2},
    {"3", 0x04, SDL_SCANCODE_3},
    {"4", 0x05, SDL_SCANCODE_4},
    {"5", 0x06, SDL_SCANCODE_5},
    {"6", 0x07, SDL_SCANCODE_6},
    {"7", 0x08, SDL_SCANCODE_7},
    {"8", 0x09, SDL_SCANCODE_8},
    {"9", 0x0A, SDL_SCANCODE_9},
    // Keys outside the bindable table.
    {"NumLock", 0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {"PrintScreen", 0xB7, SDL_SCANCODE_PRINTSCREEN},
    {"LeftWin", 0xDB, SDL_SCANCODE_LGUI},
    {"RightWin", 0xDC, SDL_SCANCODE_RGUI},
    {"Apps", 0xDD, SDL_SCANCODE_APPLICATION},
    {"Kanji", 0x94, SDL_SCANCODE_GRAVE},
    {"Convert", 0x79, SDL_SCANCODE_INTERNATIONAL4},
    {"NoConvert", 0x7B, SDL_SCANCODE_INTERNATIONAL5},
    {"Kana", 0x70, SDL_SCANCODE_INTERNATIONAL2},
    {"Oem102", 0x56, SDL_SCANCODE_NONUSBACKSLASH},
};

struct PadState {
    SDL_Joystick* joystick = nullptr;
    int instanceId = -1;
    int axisBits = 0;
    int buttonBits = 0;    // bit 4 + n for button n (SDL numbering from 0)
    int hatAngle = -1;
};

struct InputState {
    std::array<uint8_t, 256> keys{};
    uint64_t keyPresses = 0;
    int lastKey = 0;
    uint64_t padPresses = 0;
    int scriptButtons = 0;   // buttons and hat set by the script (headless)
    int scriptHat = -1;
    PadState pad;
    int mouseX = 0, mouseY = 0;
    int mouseButtons = 0;
    // Stamped changes for KitTakeInputChanges, and the pad state they last reported.
    std::deque<KitInputChange> changes;
    double stampMs = 0;
    int notedPadButtons = 0;
    int notedPadHat = -1;
};

InputState& In() {
    static InputState state;
    return state;
}

const std::array<uint8_t, SDL_NUM_SCANCODES>& SdlToDik() {
    static const auto map = [] {
        std::array<uint8_t, SDL_NUM_SCANCODES> m{};
        for (const KeyName& k : kKeyNames) m[size_t(k.sdlScancode)] = uint8_t(k.scanCode);
        m[SDL_SCANCODE_NONUSHASH] = 0x1B;   // the ISO key beside Enter sits where "]" is on a Japanese keyboard
        return m;
    }();
    return map;
}

int HatAngleFromSdl(int v) {
    switch (v) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;
    }
}

constexpr int kAxisThreshold = 16384;   // half way: the stick counts as pushed
constexpr size_t kMaxKeptChanges = 4096;

void RecordChange(int32_t kind, int32_t code, int32_t value) {
    InputState& s = In();
    if (s.changes.size() >= kMaxKeptChanges) s.changes.pop_front();
    s.changes.push_back(KitInputChange{kind, code, value, s.stampMs});
}

// The joypad's buttons, directions and hat as the screens see them, recorded when they changed.
void NotePadChange() {
    InputState& s = In();
    const int buttons = KitPadButtons(1);
    const int hat = KitPadHat(1, 0);
    if (buttons != s.notedPadButtons) RecordChange(kKitPadButtonsChange, 0, buttons);
    if (hat != s.notedPadHat) RecordChange(kKitPadHatChange, 0, hat);
    s.notedPadButtons = buttons;
    s.notedPadHat = hat;
}

void ClosePad() {
    InputState& s = In();
    if (s.pad.joystick != nullptr) SDL_JoystickClose(s.pad.joystick);
    s.pad = PadState();
    NotePadChange();
}

void OpenPad(int deviceIndex) {
    InputState& s = In();
    if (s.pad.joystick != nullptr) return;   // joypad 1 stays the first one opened
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (j == nullptr) return;
    s.pad.joystick = j;
    s.pad.instanceId = SDL_JoystickInstanceID(j);
}

}  // namespace

const std::vector<KeyName>& KeyNames() { return kKeyNames; }

int ScanCodeFromSdl(int sdlScancode) {
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return SdlToDik()[size_t(sdlScancode)];
}

int SdlFromScanCode(int scanCode) {
    for (const KeyName& k : kKeyNames)
        if (k.scanCode == scanCode) return k.sdlScancode;
    return 0;
}

void InputReset() {
    ClosePad();
    In() = InputState();
}

void InputKeyEvent(int scanCode, bool down, bool repeat) {
    if (scanCode <= 0 || scanCode > 255) return;
    InputState& s = In();
    if (down) {
        TextInputHandleKey(scanCode);   // editing keys repeat while held
        if (repeat) return;
        if (s.keys[size_t(scanCode)] == 0) {
            ++s.keyPresses;
            s.lastKey = scanCode;
        }
    }
    if (repeat) return;
    const uint8_t now = down ? 1 : 0;
    if (s.keys[size_t(scanCode)] != now) RecordChange(kKitKeyChange, scanCode, now);
    s.keys[size_t(scanCode)] = now;
}

void SetInputStamp(double stampMs) { In().stampMs = stampMs; }

void InputPadButton(int button, bool down) {
    if (button < 1 || button > 28) return;
    InputState& s = In();
    const int bit = 1 << (3 + button);
    if (down && (s.scriptButtons & bit) == 0) ++s.padPresses;
    s.scriptButtons = down ? (s.scriptButtons | bit) : (s.scriptButtons & ~bit);
    NotePadChange();
}

namespace {

// Sets one source of the hat (the script's or the device's). The hat leaving its centre counts as a
// press, as a button going down does, so that "press any key" answers a START bound to the hat.
void SetHatAngle(int& source, int angle) {
    const bool wasCentred = KitPadHat(1, 0) == -1;
    source = angle;
    if (wasCentred && KitPadHat(1, 0) != -1) ++In().padPresses;
}

}  // namespace

void InputPadHat(int angle) {
    SetHatAngle(In().scriptHat, angle);
    NotePadChange();
}

void InputPadAxes(int bits) {
    In().pad.axisBits = bits & 15;
    NotePadChange();
}

void InputMouseMove(int x, int y) {
    In().mouseX = x;
    In().mouseY = y;
}

void InputMouseButton(int button, bool down) {
    InputState& s = In();
    s.mouseButtons = down ? (s.mouseButtons | button) : (s.mouseButtons & ~button);
}

void InputText(const std::string& utf8) { TextInputHandleText(utf8); }

uint64_t InputKeyPressCount() { return In().keyPresses; }
int InputLastPressedKey() { return In().lastKey; }
uint64_t InputPadPressCount() { return In().padPresses; }

void PadStart() {
    // Devices present at start arrive as "added" events, like those plugged in later.
    SDL_JoystickEventState(SDL_ENABLE);
}

void PadStop() { ClosePad(); }

void PadHandleDevice(bool added, int deviceIndex, int instanceId) {
    if (added) {
        OpenPad(deviceIndex);
        return;
    }
    if (instanceId != In().pad.instanceId) return;
    ClosePad();
    // Fall back to another connected joystick, if any.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        OpenPad(i);
        if (In().pad.joystick != nullptr) break;
    }
}

void PadHandleAxis(int instanceId, int axis, int value) {
    PadState& p = In().pad;
    if (instanceId != p.instanceId || axis > 1) return;
    if (axis == 0) {
        p.axisBits &= ~(2 | 4);
        if (value < -kAxisThreshold) p.axisBits |= 2;
        if (value > kAxisThreshold) p.axisBits |= 4;
    } else {
        p.axisBits &= ~(1 | 8);
        if (value > kAxisThreshold) p.axisBits |= 1;
        if (value < -kAxisThreshold) p.axisBits |= 8;
    }
    NotePadChange();
}

void PadHandleButton(int instanceId, int button, bool down) {
    InputState& s = In();
    PadState& p = s.pad;
    if (instanceId != p.instanceId || button < 0 || button > 27) return;
    const int bit = 1 << (4 + button);
    if (down && (p.buttonBits & bit) == 0) ++s.padPresses;
    p.buttonBits = down ? (p.buttonBits | bit) : (p.buttonBits & ~bit);
    NotePadChange();
}

void PadHandleHat(int instanceId, int hat, int sdlHatValue) {
    PadState& p = In().pad;
    if (instanceId != p.instanceId || hat != 0) return;
    SetHatAngle(p.hatAngle, HatAngleFromSdl(sdlHatValue));
    NotePadChange();
}

// The key itself, without its stand-ins (kit/key_alias.cpp).
bool RawKeyDown(int scanCode) { return scanCode > 0 && scanCode <= 255 && In().keys[size_t(scanCode)] != 0; }

}  // namespace kitf

using namespace kitf;

int KitKeyDown(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return 0;
    return In().keys[size_t(scanCode)] != 0 || KitKeyAliasDown(scanCode) ? 1 : 0;
}

int KitAnyInput(int checkFlags) {
    const InputState& s = In();
    if ((checkFlags & kKitCheckKeys) != 0) {
        for (int code = 1; code < 256; ++code)
            if (s.keys[size_t(code)] != 0) return code;
    }
    if ((checkFlags & kKitCheckPad) != 0 && (KitPadButtons(1) != 0 || KitPadHat(1, 0) != -1)) return 1;
    if ((checkFlags & kKitCheckMouse) != 0 && s.mouseButtons != 0) return 1;
    return 0;
}

void KitTakeInputChanges(std::vector<KitInputChange>& out) {
    InputState& s = In();
    out.assign(s.changes.begin(), s.changes.end());
    s.changes.clear();
}

int KitPadButtons(int pad) {
    if (pad != 1) return 0;
    const InputState& s = In();
    return s.pad.axisBits | s.pad.buttonBits | s.scriptButtons;
}

int KitPadHat(int pad, int hat) {
    if (pad != 1 || hat != 0) return -1;
    const InputState& s = In();
    return s.scriptHat != -1 ? s.scriptHat : s.pad.hatAngle;
}

int KitMouseButtons() { return In().mouseButtons; }

void KitMousePos(int* x, int* y) {
    if (x != nullptr) *x = In().mouseX;
    if (y != nullptr) *y = In().mouseY;
}

int KitScanCodeByName(const std::string& name) {
    for (const KeyName& k : kKeyNames)
        if (name == k.name) return k.scanCode;
    // Spaces and letter case are forgiven ("Left Shift", "enter"); anything else is unknown.
    std::string folded;
    for (const char c : name)
        if (c != ' ') folded += char(std::tolower(static_cast<unsigned char>(c)));
    for (const KeyName& k : kKeyNames) {
        std::string n = k.name;
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (n == folded) return k.scanCode;
    }
    return -1;
}
