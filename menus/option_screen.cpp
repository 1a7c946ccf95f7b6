// Option screen: six pages of settings and bindings on a working copy, browse and edit modes, the
// binding capture and the leaving menu that saves, uses or discards the copy.
#include "menus/option_screen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "menus/menu_aliases.h"
#include "menus/option_rows.h"
#include "menus/option_rules.h"
#include "screens/prompts.h"

namespace {

constexpr int32_t kOpeningMs = 600;
constexpr int32_t kPageSlideMs = 200;
constexpr int32_t kLeaveMs = 550;
constexpr int kDefaultPauseMs = 120;

// Images and the place on the screen survive visits for the run.
struct OptionMemory {
    bool loaded = false;
    int background = -1;
    int heading = -1;
    int comment = -1;
    int pictures[kOptionPageCount] = {-1, -1, -1, -1, -1, -1};
    int copy = -1;     // 640x480 screen copy behind the capture and the leaving menu
    int page = 0;
    int cursorRow[kOptionPageCount] = {};
};
OptionMemory g_memory;

struct OptionVisit {
    OptionValues values{};
    Bindings bindings{};
    std::string name;             // the player's name, UTF-8
    Language language = Language::kJapanese;
    std::string nameNote;         // why a typed character was refused, shown in place of the help
    bool edit = false;
    bool typing = false;          // the name is being typed
    int font = -1;
    int changesInARow = 0;
};

uint32_t TextGrey() { return KitColor(50, 50, 50); }
uint32_t Pink() { return KitColor(255, 150, 150); }
uint32_t RowColour(int row) { return row % 2 == 0 ? KitColor(200, 200, 200) : KitColor(150, 150, 150); }

void LoadOptionImages() {
    if (g_memory.loaded) return;
    g_memory.background = KitLoadImage("img/Config.png");
    g_memory.heading = KitLoadImage("img/ConfigName.png");
    g_memory.comment = KitLoadImage("img/ConComment.png");
    for (int page = 0; page < kOptionPageCount; ++page) g_memory.pictures[page] = KitLoadImage(OptionPagePicture(page));
    g_memory.copy = KitMakeImage(640, 480);
    g_memory.loaded = true;
}

std::string ItemValueText(const OptionVisit& visit, int item) {
    if (item == kNameItem) return visit.name.empty() ? "NONAME" : visit.name;
    if (item == kLanguageItem) return LanguageValueText(visit.language);
    if (IsBindingItem(item)) return BindingNameText(visit.bindings[item - kFirstBindingItem]);
    return TrText(OptionValueText(item, visit.values[item]));
}

void DrawCentred(int centreX, int y, const std::string& text, uint32_t colour, int font) {
    KitDrawTextFont(centreX - KitTextWidthFont(text.c_str(), font) / 2, y, text.c_str(), colour, font);
}

// A text of the default font: at japaneseX as specified for the Japanese text, centred on centreX
// for a translation, whose width differs.
void DrawCentredDefault(int centreX, int y, const char* text, int japaneseX) {
    const int x = CurrentLanguage() == Language::kJapanese ? japaneseX : centreX - KitTextWidth(text) / 2;
    KitDrawText(x, y, text, KitColor(255, 255, 255));
}

// Picture boxes by place relative to the current page (-3 and 3 are the hidden places a slide
// moves pictures from and to).
struct Box {
    double x1, y1, x2, y2;
};
Box PictureBox(double place) {
    static const Box kBoxes[7] = {{76, 50, 124, 110},  {144, 50, 192, 110}, {212, 50, 260, 110}, {280, 10, 360, 110},
                                  {380, 50, 428, 110}, {448, 50, 496, 110}, {516, 50, 564, 110}};
    const double clamped = std::clamp(place, -3.0, 3.0);
    const int low = std::min(5, static_cast<int>(std::floor(clamped + 3)));
    const double f = clamped + 3 - low;
    const Box& a = kBoxes[low];
    const Box& b = kBoxes[low + 1];
    return {a.x1 + (b.x1 - a.x1) * f, a.y1 + (b.y1 - a.y1) * f, a.x2 + (b.x2 - a.x2) * f, a.y2 + (b.y2 - a.y2) * f};
}

// pagePosition: the page shown in the middle (fractional during a slide).
void DrawOptionBase(double pagePosition) {
    KitClearScreen();
    KitDrawImage(0, 0, g_memory.background, 0);
    KitDrawImage(5, 10, g_memory.heading, 1);
    KitDrawImage(95, 410, g_memory.comment, 1);
    for (int page = 0; page < kOptionPageCount; ++page) {
        const double place = page - pagePosition;
        if (place <= -3 || place >= 3) continue;
        const double fade = std::fabs(place) > 2 ? 3 - std::fabs(place) : 1.0;
        const Box box = PictureBox(place);
        KitSetBlend(kKitBlendAlpha, static_cast<int>(255 * fade));
        KitDrawImageScaled(static_cast<int>(box.x1), static_cast<int>(box.y1), static_cast<int>(box.x2),
                           static_cast<int>(box.y2), g_memory.pictures[page], 1);
    }
    KitSetBlend(kKitBlendNone, 0);
}

// Triangles right of the rows when a page has rows above or below those shown.
void DrawScrollMarks(const OptionRowLayout& layout, int xOffset) {
    const int x = 596 + xOffset;
    if (layout.moreAbove) {
        const int top = OptionRowBottomY(layout, layout.firstShown) - 20;
        KitDrawTriangle(x, top + 12, x + 12, top + 12, x + 6, top, Pink(), 1);
    }
    if (layout.moreBelow) {
        const int bottom = OptionRowBottomY(layout, layout.firstShown + layout.shownCount - 1);
        KitDrawTriangle(x, bottom - 12, x + 12, bottom - 12, x + 6, bottom, Pink(), 1);
    }
}

struct RowsLook {
    int xOffset = 0;
    int alpha = 255;
    bool namesOnly = false;
    const int* yOffsets = nullptr;   // per row, for the opening
};

void DrawRows(const OptionVisit& visit, int page, const RowsLook& look) {
    const std::vector<int>& items = OptionPageItems(page);
    const int cursor = g_memory.cursorRow[page];
    const int n = static_cast<int>(items.size());
    const OptionRowLayout layout = OptionRowsLayout(n, cursor);
    const int first = layout.firstShown;
    KitSetBlend(kKitBlendAlpha, look.alpha);
    for (int j = first; j < first + layout.shownCount; ++j) {
        const int x = look.xOffset;
        const int y = OptionRowBottomY(layout, j) + (look.yOffsets != nullptr ? look.yOffsets[j] : 0);
        const bool current = j == cursor && !look.namesOnly;
        const uint32_t fill = RowColour(j);
        KitDrawBox(50 + x, y - 20, 590 + x, y, current && !visit.edit ? Pink() : fill, 1);
        if (current && visit.edit) KitDrawBox(320 + x, y - 20, 590 + x, y, Pink(), 1);
        DrawCentred(185 + x, y - 17, OptionItemName(items[j]), TextGrey(), visit.font);
        if (!look.namesOnly) DrawCentred(455 + x, y - 17, ItemValueText(visit, items[j]), TextGrey(), visit.font);
        KitDrawBox(50 + x, y - 20, 320 + x, y, TextGrey(), 0);
        KitDrawBox(320 + x, y - 20, 590 + x, y, TextGrey(), 0);
    }
    if (!look.namesOnly) DrawScrollMarks(layout, look.xOffset);
    KitSetBlend(kKitBlendNone, 0);
}

// A refused name's note takes the first help line's place, in red, so it covers no row.
void DrawHelp(const OptionVisit& visit, int item) {
    const OptionHelp help = OptionHelpLines(item);
    if (visit.nameNote.empty()) DrawCentred(320, 420, Tr(help.line1), KitColor(255, 255, 255), visit.font);
    else DrawCentred(320, 420, visit.nameNote, KitColor(255, 110, 110), visit.font);
    DrawCentred(320, 440, Tr(help.line2), KitColor(255, 255, 255), visit.font);
}

int CurrentItem() { return OptionPageItems(g_memory.page)[g_memory.cursorRow[g_memory.page]]; }

// What the keys do now, under the heading: browsing moves through rows and pages and Enter starts
// editing the row (or its capture, calibration or typing); editing turns the value and Enter ends
// it; a name being typed takes Enter and Esc from the keyboard only.
void DrawKeyLegend(const OptionVisit& visit, int item) {
    const char* enterAction = visit.edit                 ? Tr("編集終了")
                              : IsBindingItem(item)      ? Tr("割り当て")
                              : item == kDelayConfigItem ? Tr("調整開始")
                              : item == kNameItem        ? Tr("名前入力")
                                                         : Tr("編集開始");
    std::vector<std::string> lines;
    if (visit.typing) {
        lines = {Tr("Enter 決定"), Tr("Esc 取り消し")};
    } else {
        if (!visit.edit) lines.push_back(TrFormat("%s 項目", kPromptCursor));
        lines.push_back(visit.edit ? TrFormat("%s 値の変更", Tr(kPromptSides)) : TrFormat("%s ページ", Tr(kPromptSides)));
        lines.push_back(std::string(kPromptConfirm) + " " + enterAction);
        lines.push_back(TrFormat("%s 終了", kPromptBack));
    }
    KitSetFontSize(12);
    KitSetBlend(kKitBlendAlpha, 150);
    KitDrawBox(2, 55, 142, 59 + 14 * static_cast<int>(lines.size()), KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 0);
    for (size_t i = 0; i < lines.size(); ++i)
        KitDrawText(6, 58 + 14 * static_cast<int>(i), lines[i].c_str(), KitColor(235, 235, 245));
}

void DrawOptionFrame(const OptionVisit& visit) {
    DrawOptionBase(g_memory.page);
    DrawRows(visit, g_memory.page, RowsLook{});
    DrawHelp(visit, CurrentItem());
    DrawKeyLegend(visit, CurrentItem());
}

// The bottom edge of the current row, whose value cell shows a typed name.
int CurrentRowY() {
    const int cursor = g_memory.cursorRow[g_memory.page];
    const int rows = static_cast<int>(OptionPageItems(g_memory.page).size());
    return OptionRowBottomY(OptionRowsLayout(rows, cursor), cursor);
}

// Typing the name: the row's value cell shows the text and a caret; a character without a
// Shift_JIS form, or one past 8 bytes, is refused at once and the help says why. Enter keeps the
// name, Esc the old one.
void RunNameEntry(OptionVisit& visit) {
    // Typed letters are letters here: no controller function stands in for a key.
    const KitKeyAliasScope aliases(kKitAliasNone);
    // The input itself takes more than a name may hold, so that a name grown too long reaches
    // this screen, which refuses it with a word instead of dropping letters silently.
    const int input = KitMakeTextInput(4 * kPlayerNameMaxBytes, 1, 0, 0);
    KitSetInputText(input, visit.name.c_str());
    KitActivateTextInput(input);
    std::string accepted = visit.name;
    const int32_t startMs = KitNow();
    const int y = CurrentRowY();
    KitSetTextInputRect(320, y - 20, 270, 20);
    visit.typing = true;
    while (KitPumpMessages() == 0) {
        const int state = KitTextInputState(input);
        if (state == 2) break;
        if (state == 1) {
            visit.name = accepted;
            break;
        }
        const std::string typed = KitGetInputText(input);
        if (typed != accepted) {
            const PlayerNameCheck check = CheckPlayerName(typed);
            if (check == PlayerNameCheck::kAccepted) {
                accepted = typed;
                visit.nameNote.clear();
            } else {
                KitSetInputText(input, accepted.c_str());
                visit.nameNote = Tr(PlayerNameRefusalText(check));
            }
        }
        DrawOptionFrame(visit);
        KitDrawBox(320, y - 20, 590, y, KitColor(255, 255, 255), 1);
        KitDrawBox(320, y - 20, 590, y, Pink(), 0);
        const std::string before = accepted.substr(0, static_cast<size_t>(KitInputCursor(input)));
        const int textX = 455 - KitTextWidthFont(accepted.c_str(), visit.font) / 2;
        KitDrawTextFont(textX, y - 17, accepted.c_str(), TextGrey(), visit.font);
        if ((KitNow() - startMs) % 800 < 400) {
            const int caretX = textX + KitTextWidthFont(before.c_str(), visit.font);
            KitDrawBox(caretX, y - 17, caretX + 1, y - 3, TextGrey(), 1);
        }
        KitPresent();
    }
    visit.nameNote.clear();
    visit.typing = false;
    KitActivateTextInput(-1);
    KitFreeTextInput(input);
}

void RunOpening(const OptionVisit& visit) {
    const int32_t start = KitNow();
    const int n = static_cast<int>(OptionPageItems(g_memory.page).size());
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - start;
        if (t >= kOpeningMs) break;
        int offsets[16] = {};
        for (int i = 0; i < n; ++i) {
            const double period = 15.0 * 600 / (n - i + 16);
            offsets[i] = std::max(0, static_cast<int>(400 * (1 - t / period)));
        }
        DrawOptionBase(g_memory.page);
        RowsLook look;
        look.namesOnly = true;
        look.yOffsets = offsets;
        DrawRows(visit, g_memory.page, look);
        KitPresent();
    }
}

void RunPageSlide(const OptionVisit& visit, int direction) {
    const int from = g_memory.page;
    const int to = from + direction;
    const int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t t = std::min(KitNow() - start, kPageSlideMs);
        DrawOptionBase(from + direction * static_cast<double>(t) / kPageSlideMs);
        RowsLook out;
        out.xOffset = -direction * 300 * t / kPageSlideMs;
        out.alpha = 255 * (kPageSlideMs - t) / kPageSlideMs;
        DrawRows(visit, from, out);
        RowsLook in;
        in.xOffset = direction * 300 * (kPageSlideMs - t) / kPageSlideMs;
        in.alpha = 255 * t / kPageSlideMs;
        DrawRows(visit, to, in);
        KitPresent();
        if (t >= kPageSlideMs) break;
    }
    g_memory.page = to;
}

void ReadKeys(uint8_t (&keys)[256]) {
    for (int code = 0; code < 256; ++code) keys[code] = KitKeyDown(code) != 0 ? 1 : 0;
}

void CaptureBinding(OptionVisit& visit, int item) {
    // The capture reads the raw keys and buttons: nothing stands in for anything here.
    const KitKeyAliasScope aliases(kKitAliasNone);
    CaptureBaseline baseline;
    baseline.hatAngle = KitPadHat(1, 0);
    baseline.padButtons = KitPadButtons(1);
    uint8_t keys[256];
    ReadKeys(keys);
    std::copy(std::begin(keys), std::end(keys), baseline.keysDown.begin());
    KitGrabScreen(0, 0, 640, 480, g_memory.copy);
    KitWait(150);
    while (KitPumpMessages() == 0) {
        ReadKeys(keys);
        const CaptureStep step = CaptureBindingStep(baseline, KitPadHat(1, 0), KitPadButtons(1), keys);
        if (step.outcome == CaptureOutcome::kCancelled) {
            KitWait(150);
            return;
        }
        if (step.outcome == CaptureOutcome::kStored) {
            visit.bindings[item - kFirstBindingItem] = step.binding;
            if (step.binding.kind == 2) KitWait(150);
            return;
        }
        KitClearScreen();
        KitDrawImage(0, 0, g_memory.copy, 0);
        KitSetBlend(kKitBlendAlpha, 220);
        KitDrawBox(210, 200, 430, 280, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 0);
        DrawCentredDefault(320, 220, Tr("設定するボタンを入力して下さい"), 223);
        DrawCentredDefault(320, 243, Tr("Escキーでキャンセル"), 260);
        KitPresent();
    }
}

const char* const kLeaveChoices[3] = {TrMark("設定を保存して戻ります"), TrMark("設定を保存せずに戻ります"),
                                      TrMark("設定をすべてキャンセルして戻ります")};

// boxX[i]: x offset of box i; alpha of the boxes.
void DrawLeaveMenu(const OptionVisit& visit, int selected, const int* boxX, int boxAlpha, int copyY, int veilTop,
                   int veilBottom) {
    KitClearScreen();
    KitDrawImage(0, copyY, g_memory.copy, 0);
    KitSetBlend(kKitBlendAlpha, 220);
    KitDrawBox(0, veilTop, 640, veilBottom, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendAlpha, boxAlpha);
    for (int i = 0; i < 3; ++i) {
        const int x = 170 + boxX[i];
        const int y = 200 + 30 * i;
        KitDrawBox(x, y, x + 300, y + 20, i == selected ? Pink() : RowColour(i), 1);
        DrawCentred(x + 150, y + 3, Tr(kLeaveChoices[i]), KitColor(0, 10, 150), visit.font);
    }
    KitSetBlend(kKitBlendNone, 0);
}

// Returns the choice 0..2, or -1 when the window closed.
int RunLeaveMenu(const OptionVisit& visit) {
    KitGrabScreen(0, 0, 640, 480, g_memory.copy);
    int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - start;
        if (t >= kLeaveMs) break;
        int boxX[3];
        for (int i = 0; i < 3; ++i) boxX[i] = std::max(0, 600 - 600 * t / ((550 * i + 3300) / 8));
        const int grow = std::min(240, 240 * t / 300);
        DrawLeaveMenu(visit, 0, boxX, 255, 0, 240 - grow, 240 + grow);
        KitPresent();
    }
    int selected = 0;
    int choice = -1;
    while (KitPumpMessages() == 0) {
        bool key = false;
        if (KitKeyDown(KitKey::Up) != 0) {
            selected = (selected + 2) % 3;
            key = true;
        } else if (KitKeyDown(KitKey::Down) != 0) {
            selected = (selected + 1) % 3;
            key = true;
        }
        if (KitKeyDown(KitKey::Enter) != 0) {
            choice = selected;
            break;
        }
        const int boxX[3] = {0, 0, 0};
        DrawLeaveMenu(visit, selected, boxX, 255, 0, 0, 480);
        KitPresent();
        if (key) KitWait(150);
    }
    if (choice < 0) return -1;
    start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - start;
        if (t >= kLeaveMs) break;
        const int down = 600 * t / kLeaveMs;
        const int boxX[3] = {-down, down, -down};
        DrawLeaveMenu(visit, selected, boxX, 255 * (kLeaveMs - t) / kLeaveMs, down, down, 480);
        KitPresent();
    }
    return choice;
}

// This screen reads Enter and Esc as held keys. After a capture or the calibration, which end on
// one of them, it only shows its page until both are released: a key still held would otherwise
// start the capture or the calibration again or open the leaving menu.
void WaitForEnterAndEscReleased(const OptionVisit& visit) {
    while (KitPumpMessages() == 0 && (KitKeyDown(KitKey::Enter) != 0 || KitKeyDown(KitKey::Esc) != 0)) {
        DrawOptionFrame(visit);
        KitPresent();
    }
}

// The calibration changes only the working TIMING and AVDELAY; the leaving choice decides what
// reaches the settings and conf/seq.conf.
void RunDelayConfig(OptionVisit& visit, const GameRecords& game) {
    if (game.delayConfig == nullptr) return;
    game.delayConfig(visit.values[kAvDelayItem], visit.values[kTimingItem], game.settings, game.bindings);
    WaitForEnterAndEscReleased(visit);
}

}  // namespace

void RunOptionScreen(GameRecords& game) {
    // Every stand-in, also when opened from the song select, which keeps R, G and the pick.
    const KitKeyAliasScope aliases(kKitAliasAll);
    OptionVisit visit;
    visit.values = OptionValuesFromSettings(game.settings);
    visit.bindings = game.bindings;
    visit.name = game.setFile.name;
    visit.language = CurrentLanguage();
    visit.font = CreateFontToHandle(nullptr, 14, -1, 2);
    LoadOptionImages();
    RunOpening(visit);

    bool left = false;
    while (KitPumpMessages() == 0) {
        const int item = CurrentItem();
        if (KitKeyDown(KitKey::Esc) != 0) {
            left = true;
            break;
        }
        bool handled = false;
        bool changed = false;
        int pageStep = 0;
        if (KitKeyDown(KitKey::Right) != 0) {
            handled = true;
            if (visit.edit && item == kLanguageItem) {
                visit.language = OtherLanguage(visit.language);
            } else if (visit.edit) {
                visit.values[item] = OptionValueUp(item, visit.values[item]);
                changed = true;
            } else if (g_memory.page < kOptionPageCount - 1) {
                pageStep = 1;
            }
        } else if (KitKeyDown(KitKey::Left) != 0) {
            handled = true;
            if (visit.edit && item == kLanguageItem) {
                visit.language = OtherLanguage(visit.language);
            } else if (visit.edit) {
                visit.values[item] = OptionValueDown(item, visit.values[item]);
                changed = true;
            } else if (g_memory.page > 0) {
                pageStep = -1;
            }
        }
        if (KitKeyDown(KitKey::Up) != 0 || KitKeyDown(KitKey::Down) != 0) {
            handled = true;
            if (!visit.edit) {
                const int rows = static_cast<int>(OptionPageItems(g_memory.page).size());
                int& row = g_memory.cursorRow[g_memory.page];
                row = std::clamp(row + (KitKeyDown(KitKey::Up) != 0 ? -1 : 1), 0, rows - 1);
            }
        }
        if (KitKeyDown(KitKey::Enter) != 0) {
            handled = true;
            if (IsBindingItem(item)) {
                CaptureBinding(visit, item);
                WaitForEnterAndEscReleased(visit);
            } else if (item == kNameItem) {
                RunNameEntry(visit);
                WaitForEnterAndEscReleased(visit);
            } else if (item == kDelayConfigItem) {
                RunDelayConfig(visit, game);
            } else {
                visit.edit = !visit.edit;
            }
        }
        const int pauseMs = changed ? OptionRepeatPauseMs(visit.changesInARow) : kDefaultPauseMs;
        visit.changesInARow = changed ? visit.changesInARow + 1 : 0;
        if (pageStep != 0) RunPageSlide(visit, pageStep);
        DrawOptionFrame(visit);
        KitPresent();
        if (handled && pauseMs > 0) KitWait(pauseMs);
    }

    if (left) {
        const int choice = RunLeaveMenu(visit);
        if (choice == 0 || choice == 1) {
            ApplyOptionValues(visit.values, game.settings);
            game.bindings = visit.bindings;
            ApplyMenuKeyAliases(game.bindings);
            game.setFile.name = visit.name;
            // A language kept in the file is a choice; the locale's language stays unwritten
            // until the player changes it here.
            if (visit.language != CurrentLanguage() || !game.setFile.language.empty())
                game.setFile.language = LanguageCode(visit.language);
            UseLanguage(visit.language, kLocaleDir);
        }
        if (choice == 0) {
            SaveSettings(game.settings);
            SaveBindings(game.bindings);
            WriteFileAtomic("conf/set.conf", FormatSetFileText(game.setFile));
        }
    }
    KitSetBlend(kKitBlendNone, 0);
    KitFreeFont(visit.font);
}
