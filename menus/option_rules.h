// Rules of the option screen: the items and pages, every value cycle, value texts and help lines,
// the key-repeat pause, the visible rows and the capture of a new binding. No kit here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/language.h"
#include "menus/settings.h"

// Items are the slots of seq.conf: 0..23, 35..38 and the added 39..40 settings, 24..33 the
// controller functions, 34 the delay calibration entry.
constexpr int kOptionItemCount = kSettingSlotCount;
constexpr int kFirstBindingItem = 24;
constexpr int kLastBindingItem = 33;
constexpr int kDelayConfigItem = 34;
constexpr int kTimingItem = 19;
constexpr int kAvDelayItem = 20;
constexpr int kOptionPageCount = 6;
constexpr int kMaxVisibleOptionRows = 11;

inline bool IsBindingItem(int item) { return item >= kFirstBindingItem && item <= kLastBindingItem; }

const char* OptionItemName(int item);
int OptionValueCount(int item);
int OptionValueMinimum(int item);
// Right in edit mode / Left in edit mode.
int32_t OptionValueUp(int item, int32_t value);
int32_t OptionValueDown(int item, int32_t value);
// The value as shown; empty when the value has no label (a hand-edited file).
std::string OptionValueText(int item, int32_t value);
std::string BindingValueText(const ButtonBinding& binding);   // "%d%d": value then kind
// A binding by name, as the KEYS page shows it: "H", "Space", "Joypad button 3", "Stick ↑", "Hat ↑".
std::string BindingNameText(const ButtonBinding& binding);

// The player's name (conf/set.conf), an item of its own after the seq.conf slots, on the page of
// the other settings. It is typed: at most 8 bytes in Shift_JIS, every character with a Shift_JIS form.
constexpr int kNameItem = kOptionItemCount;
constexpr int kPlayerNameMaxBytes = 8;
bool PlayerNameAccepted(const std::string& utf8);

// The language of the texts (conf/set.conf LANGUAGE), after NAME on the same page. Its two values
// are shown in their own language, so a player who cannot read the current one still finds theirs.
constexpr int kLanguageItem = kOptionItemCount + 1;
const char* LanguageValueText(Language language);
Language OtherLanguage(Language language);

struct OptionHelp {
    const char* line1 = "";
    const char* line2 = "";
};
OptionHelp OptionHelpLines(int item);

const std::vector<int>& OptionPageItems(int page);
const char* OptionPagePicture(int page);

// The working values of one visit: every slot (24..34 are 0) and the ten bindings.
using OptionValues = std::array<int32_t, kOptionItemCount>;
OptionValues OptionValuesFromSettings(const Settings& settings);
// Copies every working value except slots 24..34 into the settings.
void ApplyOptionValues(const OptionValues& values, Settings& settings);

// Pause after a frame that handled a key. changesBefore: value changes in the consecutive frames
// before this one (0 for the first step of a hold, and for keys that change no value).
int OptionRepeatPauseMs(int changesBefore);

// The first row shown on a page (at most 11 rows are shown).
int OptionFirstShownRow(int cursorRow);

// Capture of a new binding. The state at the start is the baseline; only a change that adds
// something (a hat direction, buttons that were not held, a key) is stored. A release only lowers
// the baseline, so a button or key held at the start can be bound by releasing and pressing it again.
struct CaptureBaseline {
    int hatAngle = -1;
    int padButtons = 0;
    std::array<uint8_t, 256> keysDown{};   // keys held at the start (the Enter that opened the capture)
};
enum class CaptureOutcome { kWaiting, kStored, kCancelled };
struct CaptureStep {
    CaptureOutcome outcome = CaptureOutcome::kWaiting;
    ButtonBinding binding;
};
// keysDown: 256 entries by scan code. Esc is tested before any key, so it is never bound.
CaptureStep CaptureBindingStep(CaptureBaseline& baseline, int hatAngle, int padButtons, const uint8_t* keysDown);
