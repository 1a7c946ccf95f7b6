// conf/seq.conf, conf/key.conf and conf/set.conf: parsing, formatting and the atomic file writes.
#include "menus/settings.h"

#include "lang/language.h"

#include "kit/files.h"
#include "kit/text_encoding.h"

#include <cstdio>
#include <vector>

// Turns the three conf files into Settings, Bindings and SetFile values and back into file bytes.
// Parsing goes through SplitLines and LeadingNumber, and formatting ends in WithCrLf. The Load
// functions read a file of up to 1u << 20 bytes with ReadWholeFile and parse it; the Save
// functions format the value and write it with WriteFileAtomic. SettingBySlot links this array's
// slot indices to the fields of Settings, and the "DMY" slots have no field, so they are never
// read or written.
const std::array<const char*, kSettingSlotCount> kSettingSlotNames = {
    "SPEED", "HIDSUD", "DARK", "REVERSE", "POSITION", "COMBO", "SHUTTER", "RISKY", "RANDOM", "LEFT",
    "AUTO", "JUDGE", "INSHUTTER", "OUTSHUTTER", "MSPEED", "PLAYMODE", "MOVIE", "STAGEFAILED",
    "FULLSCREEN", "TIMING", "AVDELAY", "SYNCHRONISM", "SYNCHRO_INTERVAL", "WAILING_EFFECT",
    "DMY", "DMY", "DMY", "DMY", "DMY", "DMY", "DMY", "DMY", "DMY", "DMY", "DMY",
    "OVER_THEORETICAL_SEC", "EARLY_PERFECT", "DELAY_PERFECT", "DELAY_WAINOTE_PERFECT",
    "JUDGE_AT_PRESS", "TIMING_DISPLAY"};

const std::array<const char*, kFunctionCount> kFunctionNames = {
    "R", "G", "B", "Y", "P", "PICK(UP)", "PICK(DOWN)", "START", "SELECT", "WAILING"};

// Key bindings store an index into this table, not a scan code: binding value 64 is "A", which
// reads keysDown[0x1E]. Reordering or inserting entries therefore changes what every saved kind-2
// binding in conf/key.conf refers to.
const std::array<KeyboardKey, kKeyboardKeyCount> KeyboardKeyTable = {{
    {"Backspace", 0x0E}, {"Tab", 0x0F}, {"Enter", 0x1C}, {"Left Shift", 0x2A}, {"Right Shift", 0x36},
    {"Left Ctrl", 0x1D}, {"Right Ctrl", 0x9D}, {"Esc", 0x01}, {"Space", 0x39}, {"Page Up", 0xC9},
    {"Page Down", 0xD1}, {"End", 0xCF}, {"Home", 0xC7}, {"Left", 0xCB}, {"Up", 0xC8},
    {"Right", 0xCD}, {"Down", 0xD0}, {"Insert", 0xD2}, {"Delete", 0xD3}, {"Minus", 0x0C},
    {"Yen", 0x7D}, {"Circumflex", 0x90}, {"Period", 0x34}, {"Slash", 0x35}, {"Left Alt", 0x38},
    {"Right Alt", 0xB8}, {"Scroll Lock", 0x46}, {"Semicolon", 0x27}, {"Colon", 0x92}, {"Left Bracket", 0x1A},
    {"Right Bracket", 0x1B}, {"At", 0x91}, {"Backslash", 0x2B}, {"Comma", 0x33}, {"Caps Lock", 0x3A},
    {"Pause", 0xC5}, {"Numpad 0", 0x52}, {"Numpad 1", 0x4F}, {"Numpad 2", 0x50}, {"Numpad 3", 0x51},
    {"Numpad 4", 0x4B}, {"Numpad 5", 0x4C}, {"Numpad 6", 0x4D}, {"Numpad 7", 0x47}, {"Numpad 8", 0x48},
    {"Numpad 9", 0x49}, {"Numpad *", 0x37}, {"Numpad +", 0x4E}, {"Numpad -", 0x4A}, {"Numpad .", 0x53},
    {"Numpad /", 0xB5}, {"Numpad Enter", 0x9C}, {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D},
    {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42},
    {"F9", 0x43}, {"F10", 0x44}, {"F11", 0x57}, {"F12", 0x58}, {"A", 0x1E},
    {"B", 0x30}, {"C", 0x2E}, {"D", 0x20}, {"E", 0x12}, {"F", 0x21},
    {"G", 0x22}, {"H", 0x23}, {"I", 0x17}, {"J", 0x24}, {"K", 0x25},
    {"L", 0x26}, {"M", 0x32}, {"N", 0x31}, {"O", 0x18}, {"P", 0x19},
    {"Q", 0x10}, {"R", 0x13}, {"S", 0x1F}, {"T", 0x14}, {"U", 0x16},
    {"V", 0x2F}, {"W", 0x11}, {"X", 0x2D}, {"Y", 0x15}, {"Z", 0x2C},
    {"0", 0x0B}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05},
    {"5", 0x06}, {"6", 0x07}, {"7", 0x08}, {"8", 0x09}, {"9", 0x0A},
}};

namespace {

constexpr int kLineBytes = 256;  // the readers take at most 255 bytes of a line

// Splits file bytes into lines the way the kit's line reader delivers them (CR LF removed,
// pieces of at most 255 bytes).
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Text ending in "\n" yields no empty last line because pos then equals text.size(), and empty
    // text yields no lines at all.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool hasNewline = end != std::string_view::npos;
        if (!hasNewline) end = text.size();
        size_t lineEnd = end;
        // A CR is dropped only right before the LF or at the very end of the text; CRs elsewhere
        // stay in the line.
        if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
        std::string_view line = text.substr(pos, lineEnd - pos);
        while (line.size() > kLineBytes - 1) {
            // The cut is taken at a CP932 prefix length so a two-byte character is not split
            // across pieces, and the max with 1 makes sure each pass removes at least one byte, so
            // the loop always ends.
            const size_t take = std::max<size_t>(1, Cp932PrefixLength(line, kLineBytes - 1));
            lines.emplace_back(line.substr(0, take));
            line.remove_prefix(take);
        }
        lines.emplace_back(line);
        pos = hasNewline ? end + 1 : end;
    }
    return lines;
}

// The run of decimal digits at the start of text, unsigned, wrapping like a 32-bit unsigned read.
int32_t LeadingNumber(std::string_view text) {
    // There is no sign handling, so "-5" reads as 0, and digits stop at the first other character
    // ("12abc" gives 12). Overflow wraps modulo 2^32 before the cast, so "4294967295" gives -1.
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(value);
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 64);
    // Each LF becomes CR LF, and the 64 reserved bytes only cover the extra CRs of short texts.
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

bool operator==(const Settings& a, const Settings& b) {
    // Only slots that have a field are compared, so the "DMY" slots never make two Settings
    // differ.
    for (int slot = 0; slot < kSettingSlotCount; ++slot) {
        const int32_t* x = SettingBySlot(a, slot);
        const int32_t* y = SettingBySlot(b, slot);
        if (x != nullptr && *x != *y) return false;
    }
    return true;
}

int32_t* SettingBySlot(Settings& s, int slot) {
    switch (slot) {
        case 0: return &s.SPEED;
        case 1: return &s.HIDSUD;
        case 2: return &s.DARK;
        case 3: return &s.REVERSE;
        case 4: return &s.POSITION;
        case 5: return &s.COMBO;
        case 6: return &s.SHUTTER;
        case 7: return &s.RISKY;
        case 8: return &s.RANDOM;
        case 9: return &s.LEFT;
        case 10: return &s.AUTO;
        case 11: return &s.JUDGE;
        case 12: return &s.INSHUTTER;
        case 13: return &s.OUTSHUTTER;
        case 14: return &s.MSPEED;
        case 15: return &s.PLAYMODE;
        case 16: return &s.MOVIE;
        case 17: return &s.STAGEFAILED;
        case 18: return &s.FULLSCREEN;
        case 19: return &s.TIMING;
        case 20: return &s.AVDELAY;
        case 21: return &s.SYNCHRONISM;
        case 22: return &s.SYNCHRO_INTERVAL;
        case 23: return &s.WAILING_EFFECT;
        case 35: return &s.OVER_THEORETICAL_SEC;
        case 36: return &s.EARLY_PERFECT;
        case 37: return &s.DELAY_PERFECT;
        case 38: return &s.DELAY_WAINOTE_PERFECT;
        case 39: return &s.JUDGE_AT_PRESS;
        case 40: return &s.TIMING_DISPLAY;
        // Slots 24 to 34 and any index outside 0 to 40 have no field, and callers must check for
        // nullptr.
        default: return nullptr;
    }
}

// The const_cast is harmless here because the non-const overload only takes addresses and never
// writes.
const int32_t* SettingBySlot(const Settings& s, int slot) { return SettingBySlot(const_cast<Settings&>(s), slot); }

int32_t SettingDefault(int slot) {
    // Defaults come from a default-constructed Settings, and a slot without a field yields 0.
    const Settings defaults;
    const int32_t* value = SettingBySlot(defaults, slot);
    return value != nullptr ? *value : 0;
}

Settings ParseSettingsText(std::string_view text) {
    Settings s;
    std::array<bool, kSettingSlotCount> seen{};
    for (const std::string& line : SplitLines(text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Keys must match exactly and are case-sensitive: "SPEED = 4" or "speed=4" match no slot
        // and are skipped. The first '=' splits the line, and when a key appears twice the later
        // line wins.
        const std::string_view key = std::string_view(line).substr(0, eq);
        int32_t value = LeadingNumber(std::string_view(line).substr(eq + 1));
        for (int slot = 0; slot < kSettingSlotCount; ++slot) {
            if (key != kSettingSlotNames[slot]) continue;
            // The file holds SPEED in fifths of the in-memory value: "SPEED=4" stores 20. The
            // product wraps as unsigned.
            if (slot == 0) value = static_cast<int32_t>(static_cast<uint32_t>(value) * 5u);
            if (int32_t* field = SettingBySlot(s, slot)) *field = value;
            seen[slot] = true;
            break;
        }
    }
    // Any slot with a field that no line named is set to its default.
    for (int slot = 0; slot < kSettingSlotCount; ++slot) {
        if (int32_t* field = SettingBySlot(s, slot); field != nullptr && !seen[slot]) *field = SettingDefault(slot);
    }
    return s;
}

std::string FormatSettingsText(const Settings& s) {
    // SPEED is always written first and divided by 5, so an in-memory 22 is saved as 4 and loads
    // back as 20. Integer division drops the remainder.
    std::string out = "SPEED=" + std::to_string(s.SPEED / 5) + "\n";
    // The other fields follow in slot order, one "NAME=value" line each, with the "DMY" slots
    // skipped.
    for (int slot = 1; slot < kSettingSlotCount; ++slot) {
        if (const int32_t* field = SettingBySlot(s, slot)) {
            out += std::string(kSettingSlotNames[slot]) + "=" + std::to_string(*field) + "\n";
        }
    }
    return WithCrLf(out);
}

Bindings ParseBindingsText(std::string_view text) {
    Bindings b{};
    // The layout is kFunctionCount value lines followed by kFunctionCount kind lines, each in
    // kFunctionNames order.
    const std::vector<std::string> lines = SplitLines(text);
    for (int i = 0; i < kFunctionCount; ++i) {
        // A missing value line gives 0.
        b[i].value = i < static_cast<int>(lines.size()) ? LeadingNumber(lines[i]) : 0;
    }
    for (int i = 0; i < kFunctionCount; ++i) {
        const size_t line = static_cast<size_t>(kFunctionCount + i);
        // A missing or empty kind line leaves the kind that Bindings{} gave it.
        if (line >= lines.size() || lines[line].empty()) continue;
        // The kind is the line's last character as a digit; anything that is no digit reads as 2,
        // the keyboard, which every kind other than 0 and 1 means anyway.
        const char c = lines[line].back();
        b[i].kind = c >= '0' && c <= '9' ? c - '0' : 2;
    }
    return b;
}

std::string FormatBindingsText(const Bindings& b) {
    std::string out;
    for (const ButtonBinding& binding : b) out += std::to_string(binding.value) + "\n";
    for (const ButtonBinding& binding : b) out += std::to_string(binding.kind) + "\n";
    return WithCrLf(out);
}

bool IsFunctionDownIn(const ButtonBinding& binding, const LiveInput& input) {
    switch (binding.kind) {
        // Kind 0 needs the hat angle to equal the value exactly. Kind 1 treats the value as a bit
        // mask over padButtons, and any shared bit counts as down.
        case 0: return input.hatAngle == binding.value;
        case 1: return (input.padButtons & binding.value) != 0;
        default:
            // Any other kind is a keyboard binding. An index outside KeyboardKeyTable, or no key
            // state at all, reads as not pressed.
            if (binding.value < 0 || binding.value >= kKeyboardKeyCount || input.keysDown == nullptr) return false;
            return input.keysDown[KeyboardKeyTable[binding.value].scanCode] != 0;
    }
}

SetFile ParseSetFileText(const std::string* text) {
    SetFile set;
    // Without a file, only newVer is given kDefaultNewVer, and every other field keeps its SetFile
    // default.
    if (text == nullptr) {
        set.newVer = kDefaultNewVer;
        return set;
    }
    for (const std::string& line : SplitLines(*text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "NewVer") {
            set.newVer = Cp932ToUtf8(value);
        } else if (key == "Name") {
            // The name is cut to a CP932 prefix of at most 8 bytes before it is converted to
            // UTF-8.
            set.name = Cp932ToUtf8(value.substr(0, Cp932PrefixLength(value, 8)));
        } else if (key == "LANGUAGE") {
            Language language;
            // An unknown code counts as no choice, so the locale decides again.
            set.language = ParseLanguageCode(value, language) ? LanguageCode(language) : "";
        }
    }
    return set;
}

std::string FormatSetFileText(const SetFile& set) {
    // The LANGUAGE line is written only when a language was chosen. The Name line has no CR LF
    // after it.
    const std::string language = set.language.empty() ? "" : "LANGUAGE=" + set.language + "\r\n";
    return Utf8ToCp932("NewVer=" + set.newVer) + "\r\n" + language + Utf8ToCp932("Name=" + set.name);
}

Settings LoadSettings(bool* fileOpened) {
    const auto text = ReadWholeFile("conf/seq.conf", 1u << 20);
    // fileOpened reports only whether the read succeeded. A missing file gives a default Settings.
    if (fileOpened != nullptr) *fileOpened = text.has_value();
    return text ? ParseSettingsText(*text) : Settings{};
}

bool SaveSettings(const Settings& settings) { return WriteFileAtomic("conf/seq.conf", FormatSettingsText(settings)); }

Bindings LoadBindings() {
    const auto text = ReadWholeFile("conf/key.conf", 1u << 20);
    // A missing file parses as empty text, so every value is 0 and every kind keeps its Bindings{}
    // default.
    return ParseBindingsText(text ? *text : std::string());
}

bool SaveBindings(const Bindings& bindings) { return WriteFileAtomic("conf/key.conf", FormatBindingsText(bindings)); }

SetFile LoadSetFile() {
    const auto text = ReadWholeFile("conf/set.conf", 1u << 20);
    const SetFile set = ParseSetFileText(text ? &*text : nullptr);
    // The file is rewritten on every load in the formatted layout, for example with an unknown
    // language dropped. The write result is ignored, so the parsed set is returned even if the
    // write fails.
    WriteFileAtomic("conf/set.conf", FormatSetFileText(set));
    return set;
}
