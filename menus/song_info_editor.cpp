// Song information editor and help overlay.
#include "menus/song_info_editor.h"

#include <algorithm>
#include <string>

#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "kit/text_input_select.h"
#include "lang/tr.h"
#include "library/chart_statistics.h"
#include "menus/song_select_rules.h"
#include "screens/prompts.h"

namespace {

// Outside this table fields are numbered 1..kFieldCount; kFields holds field n at index n - 1, and
// 0 means no field.
constexpr int kFieldCount = 11;
constexpr size_t kTextBytes = 255;   // the library's text buffers hold 255 Shift_JIS bytes

// frame holds left, top, right and bottom; the right and bottom edges are exclusive in
// EditorFieldAt, and the input rectangle takes its width and height from the differences.
struct EditorField {
    const char* label;
    int labelX, labelY;
    int valueX, valueY;
    int frame[4];
};

// The labels are only marked here and are translated by Tr when drawn; the order of the rows is
// the order of the field numbers used by TextOfField and EditorFieldText.
const EditorField kFields[kFieldCount] = {
    {TrMark("曲名"), 60, 100, 60, 120, {57, 117, 583, 134}},
    {TrMark("曲名(ひらがな,曲名が英語の場合は不要)"), 60, 145, 60, 165, {57, 162, 583, 179}},
    {"BPM", 60, 190, 60, 210, {57, 207, 583, 224}},
    {"Artist", 60, 235, 60, 255, {57, 252, 583, 269}},
    {TrMark("譜面DAT製作者"), 60, 280, 60, 300, {57, 297, 583, 314}},
    {TrMark("平均密度"), 60, 335, 140, 338, {137, 335, 187, 352}},
    {TrMark("危険"), 60, 355, 140, 358, {137, 355, 187, 372}},
    {TrMark("オルタ"), 60, 375, 140, 378, {137, 375, 187, 392}},
    {TrMark("スライド"), 210, 335, 290, 338, {287, 335, 337, 352}},
    {TrMark("技術"), 210, 355, 290, 358, {287, 355, 337, 372}},
    {TrMark("最密"), 210, 375, 290, 378, {287, 375, 337, 392}},
};

// Takes the 1-based field number: field 6 is kFields[5], the first of the six radar rows, and its
// radar value index is field - 6.
bool IsRadarField(int field) { return field >= 6; }

// Gives nullptr for the radar fields; StoreEditorField calls it only once it has ruled those out.
std::string* TextOfField(SongEntry& song, int field) {
    switch (field) {
        case 1: return &song.title;
        case 2: return &song.reading;
        case 3: return &song.bpmText;
        case 4: return &song.artist;
        case 5: return &song.designer;
        default: return nullptr;
    }
}

void DrawFrozenBackground(int snapshot, int veilAlpha) {
    KitClearScreen();
    KitDrawImage(0, 0, snapshot, 0);
    // A veil of black, with alpha blending, over the snapshot; the blend is reset afterwards so
    // that later drawing is opaque.
    KitSetBlend(kKitBlendAlpha, veilAlpha);
    KitDrawBox(50, 50, 590, 430, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 0);
}

void DrawEditor(const GameRecords& game, const SongEntry& song, int chartCode, int editedField,
                const SongSelectFonts& fonts) {
    DrawFrozenBackground(game.ScreenSnapshot, 200);
    const uint32_t pink = KitColor(255, 200, 200);
    const uint32_t white = KitColor(255, 255, 255);
    for (int i = 0; i < kFieldCount; ++i) {
        const EditorField& f = kFields[i];
        KitDrawTextFont(f.labelX, f.labelY, Tr(f.label), pink, fonts.small);
        KitDrawBox(f.frame[0], f.frame[1], f.frame[2], f.frame[3], white, 0);
        // The field being edited is skipped because DrawTextInput draws its live text there; an
        // editedField of 0 draws every value.
        if (i + 1 == editedField) continue;
        KitDrawText(f.valueX, f.valueY, EditorFieldText(song, chartCode, i + 1).c_str(), white);
    }
}

// The text being typed with its caret, and the input method's composition and candidates.
void DrawTextInput(int input, const EditorField& field, int32_t nowMs) {
    const uint32_t white = KitColor(255, 255, 255);
    const std::string text = KitGetInputText(input);
    KitDrawInputMode(640, 480, white);
    // Selected text (radar fields open this way) is drawn as one highlighted run, without a caret
    // or composition.
    if (KitIsInputTextSelected(input)) {
        const int width = KitTextWidth(text.c_str());
        KitDrawBox(field.valueX - 1, field.valueY - 1, field.valueX + width + 1, field.valueY + 12, KitColor(40, 90, 200), 1);
        KitDrawText(field.valueX, field.valueY, text.c_str(), white);
        return;
    }
    KitDrawText(field.valueX, field.valueY, text.c_str(), white);
    // The caret's x is the width of the text before the cursor, with the cursor clamped to the
    // text's length.
    const int cursor = std::min<int>(KitInputCursor(input), static_cast<int>(text.size()));
    const int caretX = field.valueX + KitTextWidth(text.substr(0, cursor).c_str());
    const KitImeState ime = KitImeData();
    if (!ime.composing) {
        // The caret blinks: it is shown for 400 ms out of each 800.
        if (nowMs % 800 < 400) KitDrawBox(caretX, field.valueY, caretX + 1, field.valueY + 11, white, 1);
        return;
    }
    // The composition is drawn after the end of the text rather than at the caret, and it is
    // underlined.
    const int endX = field.valueX + KitTextWidth(text.c_str());
    const int compWidth = KitTextWidth(ime.composition.c_str());
    KitDrawText(endX, field.valueY, ime.composition.c_str(), KitColor(255, 0, 0));
    KitDrawLine(endX, field.valueY + 12, endX + compWidth, field.valueY + 12, KitColor(255, 255, 0));
    const int compCaret = endX + KitTextWidth(ime.composition.substr(0, std::min<size_t>(ime.cursor, ime.composition.size())).c_str());
    KitDrawBox(compCaret, field.valueY, compCaret + 1, field.valueY + 11, white, 1);
    if (ime.candidates.empty()) return;
    // Five candidates per page: with selected at 7, page 1 shows candidates 5 to 9; a negative
    // selection shows page 0.
    const int page = ime.selected > 0 ? ime.selected / 5 : 0;
    for (int line = 0; line < 5; ++line) {
        const int index = page * 5 + line;
        if (index >= static_cast<int>(ime.candidates.size())) break;
        const int y = field.valueY + 24 + 11 * line;
        KitDrawText(endX, y, ime.candidates[index].c_str(), KitColor(0, 255, 0));
        if (index == ime.selected) {
            const int w = KitTextWidth(ime.candidates[index].c_str());
            KitDrawBox(endX - 1, y - 1, endX + w + 1, y + 11, KitColor(0, 255, 128), 0);
        }
    }
}

// kClosed is the result when the message pump ends the loop, not a button or key.
enum class InputEnd { kClosed, kRight, kLeft, kEnter };

// Types into one field until a mouse button or Enter is pressed; stores the text and rewrites the
// cache file. Enter ends the input like a right click without waiting: the field opens again.
InputEnd RunFieldInput(GameRecords& game, const SelectEntry& entry, int chartCode, int field,
                       const SongSelectFonts& fonts) {
    // A reference into the library, so the stored text changes the library's record directly.
    SongEntry& song = game.library.categories[entry.categoryIndex].songs[entry.songIndex];
    const bool digits = IsRadarField(field);
    // The length passed is 50 for a radar value and kTextBytes for text.
    const int input = KitMakeTextInput(digits ? 50 : static_cast<int>(kTextBytes), 0, digits ? 1 : 0, digits ? 1 : 0);
    KitActivateTextInput(input);
    KitSetInputText(input, EditorFieldText(song, chartCode, field).c_str());
    // A radar value opens selected, so the digits typed are the new value (not appended to it).
    if (digits) KitSelectInputText(input);
    const int* frame = kFields[field - 1].frame;
    KitSetTextInputRect(frame[0], frame[1], frame[2] - frame[0], frame[3] - frame[1]);
    // Starting from the buttons held now means only new presses end the input, not the click that
    // opened the field.
    int previousButtons = KitMouseButtons();
    InputEnd end = InputEnd::kClosed;
    while (KitPumpMessages() == 0) {
        const int buttons = KitMouseButtons();
        const int pressed = buttons & ~previousButtons;
        previousButtons = buttons;
        if ((pressed & kKitMouseRight) != 0) {
            end = InputEnd::kRight;
            break;
        }
        if ((pressed & kKitMouseLeft) != 0) {
            end = InputEnd::kLeft;
            break;
        }
        if (KitTextInputState(input) != 0) {
            end = InputEnd::kEnter;
            break;
        }
        DrawEditor(game, song, chartCode, field, fonts);
        DrawTextInput(input, kFields[field - 1], KitNow());
        KitPresent();
    }
    // The typed text is stored on every way out, kClosed included, and the info file is rewritten
    // after the input is freed.
    StoreEditorField(song, chartCode, field, KitGetInputText(input));
    KitActivateTextInput(-1);
    KitFreeTextInput(input);
    WriteInfoFile(game.library, entry.categoryIndex, entry.songIndex, chartCode);
    return end;
}

}  // namespace

std::string EditorFieldText(const SongEntry& song, int chartCode, int field) {
    // A radar field shows the value of the current chart's radar as a decimal number; a field
    // number out of range gives an empty text.
    if (IsRadarField(field)) return std::to_string(RadarOf(song, chartCode).values[field - 6]);
    switch (field) {
        case 1: return song.title;
        case 2: return song.reading;
        case 3: return song.bpmText;
        case 4: return song.artist;
        case 5: return song.designer;
        default: return std::string();
    }
}

void StoreEditorField(SongEntry& song, int chartCode, int field, const std::string& typedUtf8) {
    // Field numbers outside 1..kFieldCount are ignored and change nothing.
    if (field < 1 || field > kFieldCount) return;
    if (IsRadarField(field)) {
        RadarOf(song, chartCode).values[field - 6] = ClampRadarText(typedUtf8);
        return;
    }
    *TextOfField(song, field) = Utf8TruncateCp932Bytes(typedUtf8, kTextBytes);
}

int EditorFieldAt(int x, int y) {
    for (int i = 0; i < kFieldCount; ++i) {
        const int* r = kFields[i].frame;
        // The first frame that holds the point wins; a point outside every frame gives 0.
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return i + 1;
    }
    return 0;
}

void RunSongInfoEditor(GameRecords& game, const SelectEntry& entry, int chartCode, const SongSelectFonts& fonts) {
    int field = 0;
    while (KitPumpMessages() == 0) {
        const int buttons = KitMouseButtons();
        int mx = 0, my = 0;
        KitMousePos(&mx, &my);
        // The right button is read as held, not as pressed, so holding it closes the editor at
        // once.
        if ((buttons & kKitMouseRight) != 0) break;
        if ((buttons & kKitMouseLeft) != 0) field = EditorFieldAt(mx, my);
        if (field != 0) {
            const InputEnd end = RunFieldInput(game, entry, chartCode, field, fonts);
            if (end == InputEnd::kClosed) break;
            // After the 200 ms wait the loop reads the buttons again: if the right button is still
            // held the editor closes, otherwise the same field opens again.
            if (end == InputEnd::kRight) KitWait(200);
            if (end == InputEnd::kLeft) {
                // The field under the mouse at the moment of the click becomes the next one; a
                // click outside every frame leaves the editor with no field open.
                KitMousePos(&mx, &my);
                field = EditorFieldAt(mx, my);
            }
            continue;
        }
        const SongEntry& song = game.library.categories[entry.categoryIndex].songs[entry.songIndex];
        DrawEditor(game, song, chartCode, 0, fonts);
        KitPresent();
    }
}

namespace {

// Below the five topics: starting and leaving (START and SELECT stand in for Enter and Esc), the
// practice set-up, and how the overlay itself closes.
void DrawHelpAdditions(const SongSelectFonts& fonts) {
    // Kept as strings so that their c_str pointers in lines stay valid while they are drawn.
    const std::string start = TrFormat("　　%sで決定、%sで戻る", kPromptConfirm, kPromptBack);
    const std::string close = TrFormat("　　%s、またはマウスの右ボタン", kPromptBack);
    const char* const lines[3][2] = {{Tr("・決定 / 戻る"), start.c_str()},
                                     {Tr("・練習モード"), Tr("　　キーボードのTキーもしくはコントローラーのWAILING")},
                                     {Tr("・この画面を閉じる"), close.c_str()}};
    for (int i = 0; i < 3; ++i) {
        KitDrawTextFont(60, 230 + 30 * i, lines[i][0], KitColor(255, 200, 255), fonts.small);
        KitDrawTextFont(60, 245 + 30 * i, lines[i][1], KitColor(255, 255, 255), fonts.small);
    }
    // The finder's keys.
    static const char* const kFinder[5][2] = {
        {TrMark("・検索"), TrMark("　　F3 または Ctrl+F で入力、Enterで確定、Escで解除")},
        {TrMark("・ページ / 頭文字"), TrMark("　　PageUp/PageDown、Home/End (タイトル順・アーティスト順)")},
        {TrMark("・ランダム選曲"), TrMark("　　F5キー")},
        {TrMark("・コントローラー"), TrMark("　　R+Gを押しながら上下ピックで頭文字、Yボタンでランダム")},
        {TrMark("・絞り込み"), TrMark("　　F6 今の難易度の譜面がある曲、F7 未クリアの曲 (Escで解除)")},
    };
    for (int i = 0; i < 5; ++i) {
        KitDrawTextFont(60, 290 + 28 * i, Tr(kFinder[i][0]), KitColor(255, 200, 255), fonts.small);
        KitDrawTextFont(60, 304 + 28 * i, Tr(kFinder[i][1]), KitColor(255, 255, 255), fonts.small);
    }
}

// The veil here is darker (235) than the editor's (200).
void DrawHelp(const GameRecords& game, const SongSelectFonts& fonts) {
    static const char* const kLines[5][2] = {
        {TrMark("・Guitar,Bassパートの切り替え"), TrMark("　　キーボードのYキーもしくはコントローラーのYボタン")},
        {TrMark("・難易度の切り替え"), TrMark("　　キーボードのBキーもしくはコントローラーのBボタン")},
        {TrMark("・選曲"), TrMark("　　キーボードの↑↓キーもしくはコントローラーのRGボタン")},
        {TrMark("・ソート"), TrMark("　　キーボードの←→キーもしくはコントローラーの上下ピック")},
        {TrMark("・オプション画面"), TrMark("　　キーボードのPキーもしくはコントローラーのPボタン")},
    };
    DrawFrozenBackground(game.ScreenSnapshot, 235);
    KitDrawTextFont(60, 60, Tr("【操作方法】"), KitColor(100, 100, 255), fonts.small);
    for (int i = 0; i < 5; ++i) {
        KitDrawTextFont(60, 80 + 30 * i, Tr(kLines[i][0]), KitColor(255, 200, 255), fonts.small);
        KitDrawTextFont(60, 95 + 30 * i, Tr(kLines[i][1]), KitColor(255, 255, 255), fonts.small);
    }
    DrawHelpAdditions(fonts);
}

}  // namespace

void RunHelpOverlay(const GameRecords& game, const SongSelectFonts& fonts) {
    // Esc (SELECT stands in for it here) closes on its press; a key held when the overlay opens
    // counts only once released.
    bool escWasDown = KitKeyDown(KitKey::Esc) != 0;
    bool closing = false;
    while (KitPumpMessages() == 0) {
        if ((KitMouseButtons() & kKitMouseRight) != 0) break;
        const bool escDown = KitKeyDown(KitKey::Esc) != 0;
        if (escDown && !escWasDown) closing = true;
        escWasDown = escDown;
        // The song select reads Esc as held: it returns only once the key is up, or it would
        // leave to the title as well.
        if (closing && !escDown) break;
        DrawHelp(game, fonts);
        KitPresent();
    }
}
