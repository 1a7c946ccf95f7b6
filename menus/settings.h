// The player's settings, controller bindings and set file (conf/seq.conf, conf/key.conf,
// conf/set.conf): records, parsers over text and writers to text. File access is at the bottom;
// the parse and format functions are plain and tested alone. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One signed 32-bit integer per key of conf/seq.conf, named after the key. SPEED is held in tenths.
struct Settings {
    int32_t SPEED = 10;
    int32_t HIDSUD = 0;
    int32_t DARK = 0;
    int32_t REVERSE = 0;
    int32_t POSITION = 0;
    int32_t COMBO = 0;          // 0 means on
    int32_t SHUTTER = 0;
    int32_t RISKY = 0;
    int32_t RANDOM = 0;
    int32_t LEFT = 0;
    int32_t AUTO = 0;
    int32_t JUDGE = 0;
    int32_t INSHUTTER = 0;
    int32_t OUTSHUTTER = 0;
    int32_t MSPEED = 100;
    int32_t PLAYMODE = 0;
    int32_t MOVIE = 0;
    int32_t STAGEFAILED = 0;    // 0 means on
    int32_t FULLSCREEN = 0;     // 0 means full screen
    int32_t TIMING = 10;
    int32_t AVDELAY = 0;
    int32_t SYNCHRONISM = 0;
    int32_t SYNCHRO_INTERVAL = 30;
    int32_t WAILING_EFFECT = 0; // 0 means on
    int32_t OVER_THEORETICAL_SEC = 20;
    int32_t EARLY_PERFECT = 0;  // 0 means on
    int32_t DELAY_PERFECT = 0;  // 0 means on
    int32_t DELAY_WAINOTE_PERFECT = 0;  // 0 means on
    // Added keys (files without them read the defaults; older readers skip them).
    int32_t JUDGE_AT_PRESS = 1;  // 1: a pick is judged at the moment it was read, 0: at its frame
    int32_t TIMING_DISPLAY = 0;  // 0 off, 1 FAST/SLOW, 2 the offset in milliseconds
};
bool operator==(const Settings& a, const Settings& b);

// The slots of the seq.conf reader: 0..23 the keys SPEED..WAILING_EFFECT, 24..34 "DMY", 35..38
// the analysis keys, 39 and 40 the added keys JUDGE_AT_PRESS and TIMING_DISPLAY. Slot numbers are
// also the option screen's item numbers.
constexpr int kSettingSlotCount = 41;
extern const std::array<const char*, kSettingSlotCount> kSettingSlotNames;
// The field of a slot, or nullptr for the "DMY" slots.
int32_t* SettingBySlot(Settings& settings, int slot);
const int32_t* SettingBySlot(const Settings& settings, int slot);
int32_t SettingDefault(int slot);

// Reads seq.conf text (Shift_JIS bytes, lines ending CR LF) into a record; missing keys take defaults.
Settings ParseSettingsText(std::string_view text);
std::string FormatSettingsText(const Settings& settings);  // the 28 lines SaveSettings writes

constexpr int kFunctionCount = 10;
enum ControllerFunction { kFuncR = 0, kFuncG, kFuncB, kFuncY, kFuncP, kFuncPickUp, kFuncPickDown, kFuncStart,
                          kFuncSelect, kFuncWailing };
extern const std::array<const char*, kFunctionCount> kFunctionNames;  // "R" ... "WAILING"

// kind 0: hat angle of joypad 1 (hundredths of a degree); kind 1: joypad 1 button mask;
// kind 2 (and anything else): index into KeyboardKeyTable.
struct ButtonBinding {
    int32_t value = 0;
    int32_t kind = 0;
};
using Bindings = std::array<ButtonBinding, kFunctionCount>;

struct KeyboardKey {
    const char* name;     // as the option screen shows it ("Left Shift", "Numpad 0", "F1", "A", "0")
    int scanCode;         // DirectInput scan code
};
constexpr int kKeyboardKeyCount = 100;
extern const std::array<KeyboardKey, kKeyboardKeyCount> KeyboardKeyTable;

Bindings ParseBindingsText(std::string_view text);
std::string FormatBindingsText(const Bindings& bindings);

// Live input as the kit reports it, for IsFunctionDownIn.
struct LiveInput {
    int hatAngle = -1;        // -1 centred
    int padButtons = 0;       // kit bit mask
    const uint8_t* keysDown = nullptr;  // 256 entries indexed by scan code, 1 when down
};
bool IsFunctionDownIn(const ButtonBinding& binding, const LiveInput& input);

struct SetFile {
    std::string newVer;   // UTF-8; category folder that holds the newest songs
    std::string name;     // UTF-8; at most 8 bytes in Shift_JIS
    // Added key LANGUAGE: "ja" or "en", empty while the player has not chosen one (the game then
    // follows the system locale and writes no LANGUAGE line).
    std::string language;
};
constexpr const char* kDefaultNewVer = "Fretmania VX";
// nullopt text = the file could not be opened.
SetFile ParseSetFileText(const std::string* text);
// Shift_JIS bytes: NewVer, the LANGUAGE line when chosen, then Name with no line end after it.
std::string FormatSetFileText(const SetFile& set);

// File access. Paths are relative to the program folder (the current folder).
Settings LoadSettings(bool* fileOpened = nullptr);
bool SaveSettings(const Settings& settings);
Bindings LoadBindings();
bool SaveBindings(const Bindings& bindings);
SetFile LoadSetFile();   // reads conf/set.conf and writes it back in normal form
