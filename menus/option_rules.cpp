// Option screen rules: item tables, value cycles, texts, key-repeat pause, visible rows, capture.
#include "menus/option_rules.h"

#include "kit/text_encoding.h"
#include "lang/tr.h"

#include <cstdio>

namespace {

// Slot 0 steps in fives with its own jump to 200, so Up, Down and the value text handle it apart
// from its table entry.
constexpr int kSpeedItem = 0;

// With labels, a value indexes the list directly from 0, whatever the minimum; minimum is only
// where Up wraps to and where Down wraps from.
struct ItemTable {
    int count;
    int minimum;
    std::vector<const char*> labels;   // empty: the value is shown as a number
    const char* format;                // printf format for numeric items
    OptionHelp help;
};

const std::vector<const char*> kOnOff = {"ON", "OFF"};
const std::vector<const char*> kOffOn = {"OFF", "ON"};

// Indexed by slot; slots 24..34 are filled separately.
const std::array<ItemTable, kOptionItemCount>& Items() {
    // Built once, on the first call. Any slot not assigned below keeps count 0, so Up and Down
    // leave its value as it is, and its value shows as a plain number.
    static const std::array<ItemTable, kOptionItemCount> items = [] {
        std::array<ItemTable, kOptionItemCount> t{};
        for (ItemTable& item : t) item = {0, 0, {}, "%d", {}};
        t[0] = {21, 5, {}, "", {TrMark("ハイスピードを設定します"), ""}};
        t[1] = {5, 0, {"OFF", "HID", "SUD", "HID+SUD", "STEALTH"}, "", {TrMark("ヒドゥンとサドゥンを設定します(3Buttonのみ)"), ""}};
        t[2] = {3, 0, {"OFF", "HALF", "FULL"}, "", {TrMark("ダークを設定します"), ""}};
        t[3] = {2, 0, kOffOn, "", {TrMark("リバースを設定します"), ""}};
        t[4] = {4, 0, {"TYPE-A", "TYPE-B", "TYPE-C", "OFF"}, "", {TrMark("判定位置を設定します"), ""}};
        t[5] = {2, 0, kOnOff, "", {TrMark("コンボの表示非表示を設定します"), ""}};
        t[6] = {11, 0, {"OFF", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}, "",
                {TrMark("シャッターを設定します(未実装)"), ""}};
        t[7] = {10, 0, {"OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "", {TrMark("リスキーを設定します"), ""}};
        t[8] = {5, 0, {"OFF", "RAN", "SRAN", "HRAN", "SRAN+"}, "", {TrMark("ランダムを設定します"), TrMark("SRAN+は補正なしSRAN仕様")}};
        t[9] = {2, 0, kOffOn, "", {TrMark("右利き左利きを設定します"), ""}};
        t[10] = {5, 0, {"OFF", "NECK", "PICK", "NECK+PICK", "WAILLING"}, "", {TrMark("オートを設定します"), TrMark("5Buttonのみ")}};
        t[11] = {100, 0, {}, "%d", {TrMark("判定線の位置を調整します"), TrMark("5BUTTONのみ")}};
        t[12] = {100, 0, {}, "%d", {TrMark("INSIDEシャッターを設定します"), TrMark("5BUTTONのみ,黒シャッター,Maxですべて非表示")}};
        t[13] = {100, 0, {}, "%d", {TrMark("OUTSIDEシャッターを設定します"), TrMark("5BUTTONのみ,黒シャッター,Maxですべて非表示")}};
        // Count 201 with minimum 1: Up from 200 wraps to 1, and Down from 1 wraps to 200.
        t[14] = {201, 1, {}, "%d", {TrMark("曲のスピードを変更します"), TrMark("再生周波数が44.1kHzの曲のみ")}};
        t[15] = {5, 0, {"NORMAL", "ADJUST", "ADJUST+EFFECT", "OUTPUT_MSCORE", "OUTPUT_DELAY_SCORE"}, "",
                 {TrMark("ADJUSTにすると曲と譜面の調整ができます"), TrMark("MSCOREで通常譜面、DELAY_SCOREで遅延情報付き譜面を出力します")}};
        t[16] = {3, 0, {"OFF", TrMark("ON(全画面)"), TrMark("ON(小画面)")}, "", {TrMark("ムービーを再生するか設定します"), TrMark("(高い処理能力が必要です)")}};
        t[17] = {2, 0, kOnOff, "", {TrMark("OFFで曲終了までプレイできます。"), TrMark("但し、ゲージがなくなった場合記録はつきません")}};
        t[18] = {2, 0, {TrMark("ON(推奨)"), "OFF"}, "", {TrMark("フルスクリーンで表示するかどうかを選びます"), TrMark("反映はソフトの再起動後")}};
        t[19] = {1000, 0, {}, "%d", {TrMark("コントローラと画面の遅延を設定します"), TrMark("DelayConfigでの変更を推奨")}};
        t[20] = {1000, 0, {}, "%d", {TrMark("音と画面の遅延を設定します"), TrMark("DelayConfigで変更を推奨")}};
        t[21] = {2, 0, {TrMark("MUSIC(通常)"), "M_SCORE"}, "", {TrMark("同期方法を選択します"), TrMark("譜面に曲を同期する場合はMUSIC,逆はM_SCORE")}};
        // Count 100 with minimum 1 keeps this slot within 1..99 when it is cycled.
        t[22] = {100, 1, {}, "%d", {TrMark("同期間隔を指定します。推奨は30。1単位=約17ms"), ""}};
        t[23] = {2, 0, kOnOff, "", {TrMark("ワイリングエフェクトを設定します。"), ""}};
        // Count 0 and an empty format: Up and Down never change these slots, and their value text
        // comes from the bindings instead.
        for (int slot = kFirstBindingItem; slot <= kLastBindingItem; ++slot) {
            t[slot] = {0, 0, {}, "", {TrMark("コントローラーの各ボタンを設定します。"),
                                      TrMark("コントローラーに依ってはWAILINGが反応しないものもあります")}};
        }
        t[kDelayConfigItem] = {0, 0, {}, "", {TrMark("実際のゲーム画面上で遅延の設定を行います"), TrMark("(TIMING,AudioDELAYの設定)")}};
        t[35] = {50, 0, {}, "%d ms", {TrMark("OUTPUT_DELAY_SCOREで理論値超え遅延を計算する場合"), TrMark("早/遅パフェを許容する秒数(単位：ミリ秒)")}};
        t[36] = {2, 0, kOnOff, "", {TrMark("早パフェを有効にする"), TrMark("(難しい遅延の割に100点しか上がらないので、これを無視する場合)")}};
        t[37] = {2, 0, kOnOff, "", {TrMark("遅パフェを有効にする(俗？に言うダブルブーストを有効)"), TrMark("無効にしてもワイリングノートの遅パフェは無効になりません。")}};
        t[38] = {2, 0, kOnOff, "", {TrMark("ワイリングノートの遅パフェを有効にする"), ""}};
        t[39] = {2, 0, kOffOn, "", {TrMark("ピッキングを押した瞬間の位置で判定します"), TrMark("OFFで画面の更新ごとの判定(1/60秒単位)")}};
        t[40] = {3, 0, {"OFF", "FAST/SLOW", "ms"}, "",
                 {TrMark("判定のタイミングのずれを表示します"), TrMark("FAST/SLOWはPERFECT以外で表示、msはずれをミリ秒で表示")}};
        return t;
    }();
    return items;
}

bool ValidItem(int item) { return item >= 0 && item < kOptionItemCount; }

}  // namespace

// Three checks in order: valid UTF-8, a Shift_JIS form for every character, then at most 8 encoded
// bytes, so four double-byte characters fill the name.
bool PlayerNameAccepted(const std::string& utf8) {
    return IsValidUtf8(utf8) && FitsCp932(utf8) && Utf8ToCp932(utf8).size() <= kPlayerNameMaxBytes;
}

const char* OptionItemName(int item) {
    // NAME and LANGUAGE lie just past the slot table, so they are tested before ValidItem, which
    // would turn them into "".
    if (item == kNameItem) return "NAME";
    if (item == kLanguageItem) return "LANGUAGE";
    if (!ValidItem(item)) return "";
    if (IsBindingItem(item)) return kFunctionNames[item - kFirstBindingItem];
    if (item == kDelayConfigItem) return "DELAYCONFIG";
    return kSettingSlotNames[item];
}

int OptionValueCount(int item) { return ValidItem(item) ? Items()[item].count : 0; }
int OptionValueMinimum(int item) { return ValidItem(item) ? Items()[item].minimum : 0; }

int32_t OptionValueUp(int item, int32_t value) {
    // Up steps 5, 10, ... 100, then 200; any value above 100, 200 included, wraps to 5. A value
    // off the grid, such as 7, moves to 12.
    if (item == kSpeedItem) {
        if (value < 100) return value + 5;
        if (value == 100) return 200;
        return 5;
    }
    const int count = OptionValueCount(item);
    if (count == 0) return value;
    // Example for slot 1 (count 5, minimum 0): 3 goes to 4, and 4 wraps to 0.
    return value < count - 1 ? value + 1 : OptionValueMinimum(item);
}

int32_t OptionValueDown(int item, int32_t value) {
    // Down is the reverse: 200 goes to 100, and 5 or below wraps to 200.
    if (item == kSpeedItem) {
        if (value == 200) return 100;
        if (value <= 5) return 200;
        return value - 5;
    }
    const int count = OptionValueCount(item);
    if (count == 0) return value;
    // A value at or below the minimum wraps to count - 1; for example, slot 14 goes from 1 to 200.
    return value <= OptionValueMinimum(item) ? count - 1 : value - 1;
}

std::string OptionValueText(int item, int32_t value) {
    if (!ValidItem(item)) return "";
    if (item == kDelayConfigItem) return "--";
    if (item == kSpeedItem) {
        // Only the values on Up's cycle get a text, shown as tenths: 25 gives "2.5", 100 gives
        // "10.0" and 200 gives "20.0". A value such as 7 gives "".
        const bool labelled = (value >= 5 && value <= 100 && value % 5 == 0) || value == 200;
        if (!labelled) return "";
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d", value / 10, value % 10);
        return text;
    }
    const ItemTable& table = Items()[item];
    if (!table.labels.empty()) {
        if (value < 0 || value >= static_cast<int32_t>(table.labels.size())) return "";
        return table.labels[value];
    }
    // An entry with neither labels nor format, such as the binding and delay slots, shows no text.
    if (table.format[0] == '\0') return "";
    char text[32];
    std::snprintf(text, sizeof text, table.format, value);
    return text;
}

std::string BindingValueText(const ButtonBinding& binding) {
    char text[32];
    // The value's digits run straight into the kind's digit: value 12 of kind 2 gives "122".
    std::snprintf(text, sizeof text, "%d%d", binding.value, binding.kind);
    return text;
}

namespace {
// Angles go in steps of 4500 per eighth of a turn, and the eight listed ones get arrows; any
// other, such as 1000, prints as "Hat 10°" via integer division by 100.
std::string HatName(int32_t angle) {
    static const struct { int32_t angle; const char* arrows; } kHat[] = {
        {0, "↑"}, {4500, "↑→"}, {9000, "→"}, {13500, "↓→"}, {18000, "↓"}, {22500, "↓←"}, {27000, "←"}, {31500, "↑←"}};
    for (const auto& h : kHat)
        if (h.angle == angle) return std::string("Hat ") + h.arrows;
    return "Hat " + std::to_string(angle / 100) + "°";
}

// The kit's joypad mask: bits 0..3 the stick (down, left, right, up), then button 1, 2, ...
std::string PadMaskName(int32_t mask) {
    static const char* const kStick[4] = {"Stick ↓", "Stick ←", "Stick →", "Stick ↑"};
    std::string name;
    // Set bits are named lowest first and joined with " + "; mask 0x11, for example, gives "Stick
    // ↓ + Joypad button 1".
    for (int bit = 0; bit < 31; ++bit) {
        if ((static_cast<uint32_t>(mask) >> bit & 1u) == 0) continue;
        if (!name.empty()) name += " + ";
        name += bit < 4 ? kStick[bit] : "Joypad button " + std::to_string(bit - 3);
    }
    return name.empty() ? "Joypad (none)" : name;
}
}  // namespace

std::string BindingNameText(const ButtonBinding& binding) {
    switch (binding.kind) {
        case 0: return HatName(binding.value);
        case 1: return PadMaskName(binding.value);
        default:
            // A key index outside the table still gets a name, "Key " followed by the number, so
            // the KEYS page shows something.
            if (binding.value < 0 || binding.value >= kKeyboardKeyCount) return "Key " + std::to_string(binding.value);
            return KeyboardKeyTable[binding.value].name;
    }
}

OptionHelp OptionHelpLines(int item) {
    // NAME and LANGUAGE carry their help here because they have no entry in the slot table.
    if (item == kNameItem)
        return {TrMark("プレイヤーの名前(Shift_JISで8バイトまで)"), TrMark("Enterで入力を始め、Enterで決定、Escで取り消し")};
    if (item == kLanguageItem) return {TrMark("表示する言語を選びます(日本語/English)"), ""};
    return ValidItem(item) ? Items()[item].help : OptionHelp{};
}

const char* LanguageValueText(Language language) { return language == Language::kEnglish ? "English" : "日本語"; }

Language OtherLanguage(Language language) {
    return language == Language::kEnglish ? Language::kJapanese : Language::kEnglish;
}

const std::vector<int>& OptionPageItems(int page) {
    // Each list gives the rows of a page in their shown order. The last page holds 15 rows, more
    // than the 11 that fit at full spacing.
    static const std::array<std::vector<int>, kOptionPageCount> pages = {{
        {0, 3, 9, 10, 39},
        {2, 23, 40},
        {4, 5, 11, 12, 13, 16},
        {8, 7},
        {24, 25, 26, 27, 28, 29, 30, 31, 32, 33},
        {14, 15, 35, 36, 37, 38, 17, 18, 19, 20, 34, 21, 22, kNameItem, kLanguageItem},
    }};
    static const std::vector<int> none;
    // A page outside 0..5 gets a shared empty list, never a reference into the array.
    return page >= 0 && page < kOptionPageCount ? pages[page] : none;
}

const char* OptionPagePicture(int page) {
    static const char* const pictures[kOptionPageCount] = {"img/ConFund.png", "img/ConDisp.png", "img/ConPos.png",
                                                           "img/ConSpe.png",  "img/ConKey.png",  "img/ConOth.png"};
    return page >= 0 && page < kOptionPageCount ? pictures[page] : "";
}

OptionValues OptionValuesFromSettings(const Settings& settings) {
    OptionValues values{};
    for (int slot = 0; slot < kOptionItemCount; ++slot) {
        const int32_t* field = SettingBySlot(settings, slot);
        // A slot that SettingBySlot does not map reads as 0.
        values[slot] = field != nullptr ? *field : 0;
    }
    return values;
}

void ApplyOptionValues(const OptionValues& values, Settings& settings) {
    for (int slot = 0; slot < kOptionItemCount; ++slot) {
        // Slots 24..34 are skipped; the bindings go back through their own record, and the delay
        // entry holds no setting.
        if (slot >= kFirstBindingItem && slot <= kDelayConfigItem) continue;
        if (int32_t* field = SettingBySlot(settings, slot)) *field = values[slot];
    }
}

// Pauses by length of the hold: changes 1..4 wait 120 ms, 5..11 wait 50, 12..51 wait 20, and after
// that the screen does not wait at all.
int OptionRepeatPauseMs(int changesBefore) {
    if (changesBefore > 50) return 0;
    if (changesBefore > 10) return 20;
    if (changesBefore > 3) return 50;
    return 120;
}

// Keeps the cursor on the last of 11 rows: cursor 11 shows rows 1..11, and cursor 10 or less
// starts at row 0.
int OptionFirstShownRow(int cursorRow) { return cursorRow >= kMaxVisibleOptionRows ? cursorRow - 10 : 0; }

CaptureStep CaptureBindingStep(CaptureBaseline& baseline, int hatAngle, int padButtons, const uint8_t* keysDown) {
    CaptureStep step;
    // The hat is tested first, then the joypad, then the keys, so a hat change wins over a button
    // or key in the same call. Moving to any direction other than the baseline's stores it;
    // returning to centre (-1) only resets the baseline.
    if (hatAngle != baseline.hatAngle) {
        if (hatAngle != -1) {
            step.outcome = CaptureOutcome::kStored;
            step.binding = {hatAngle, 0};
            return step;
        }
        baseline.hatAngle = -1;
    }
    if (padButtons != baseline.padButtons) {
        // Only buttons newly down are stored: baseline 0b0101 and current 0b0111 store mask
        // 0b0010. A pure release stores nothing and lowers the baseline to the current mask.
        const int added = padButtons & ~baseline.padButtons;
        if (added != 0) {
            step.outcome = CaptureOutcome::kStored;
            step.binding = {added, 1};
            return step;
        }
        baseline.padButtons = padButtons;
    }
    if (keysDown == nullptr) return step;
    // Entry 7 of the key table cancels, and it is tested before the scan, so that key can never be
    // stored.
    if (keysDown[KeyboardKeyTable[7].scanCode] != 0) {
        step.outcome = CaptureOutcome::kCancelled;
        return step;
    }
    for (int code = 0; code < 256; ++code) {
        // Clearing released keys from the baseline lets a key held at the start count once it is
        // pressed again.
        if (keysDown[code] == 0) baseline.keysDown[code] = 0;
    }
    // The scan follows table order, so when two new keys arrive at once the lower table index is
    // stored. A scan code absent from the table never binds.
    for (int index = 0; index < kKeyboardKeyCount; ++index) {
        const int code = KeyboardKeyTable[index].scanCode;
        if (keysDown[code] != 0 && baseline.keysDown[code] == 0) {
            step.outcome = CaptureOutcome::kStored;
            step.binding = {index, 2};
            return step;
        }
    }
    return step;
}
