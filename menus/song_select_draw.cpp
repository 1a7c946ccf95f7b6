// Song select drawing: every step of a frame in order, and the decide animation.
#include "menus/song_select_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"
#include "screens/prompts.h"

namespace {

// Width in pixels that DrawRowText cuts every list title to.
constexpr int kRowTextMaxPx = 230;

uint32_t White() { return KitColor(255, 255, 255); }
uint32_t Black() { return KitColor(0, 0, 0); }

// The clamp keeps fade formulas that run past 0 or 255 (as some in DrawDecideFrame do) at fully
// clear or fully opaque.
void Alpha(int alpha) { KitSetBlend(kKitBlendAlpha, std::clamp(alpha, 0, 255)); }
void NoBlend() { KitSetBlend(kKitBlendNone, 0); }

// CutToWidth gets a measuring function that turns CP932 bytes back into a width in this font, and
// returns how many leading bytes fit; only that prefix is kept.
std::string CutCp932ToWidth(const std::string& cp932, int font, int maxPx) {
    const size_t keep = CutToWidth(cp932, maxPx, [font](std::string_view t) { return Cp932Width(t, font); });
    return cp932.substr(0, keep);
}

// A row's text as drawn: cut to 230 pixels at a character boundary.
void DrawRowText(int x, int y, const std::string& titleUtf8, int skipBytes, int font) {
    // Working in CP932 lets the skip and the cut count bytes of double-byte characters; the text
    // goes back to UTF-8 only for drawing.
    std::string cp932 = Utf8ToCp932(titleUtf8);
    // The start moves to the first character boundary at or after skipBytes, so a double-byte
    // character is never split; the min keeps substr in range if the boundary lies past the end.
    if (skipBytes > 0) cp932 = cp932.substr(std::min<size_t>(Cp932BoundaryAtOrAfter(cp932, skipBytes), cp932.size()));
    const std::string shown = Cp932ToUtf8(CutCp932ToWidth(cp932, font, kRowTextMaxPx));
    KitDrawTextFont(x, y, shown.c_str(), White(), font);
}

// Draws the current row and up to nine rows below it from y 180, then up to seven rows above it
// from y 147, wrapping around the list. Example: with 3 songs and cursor 0, the rows below are
// entries 0, 1, 2 and the rows above are 2, 1, 0, so a short list repeats.
void DrawRows(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide) {
    const int count = static_cast<int>(state.list.size());
    if (count == 0) return;
    const int offset = state.motion.scrollOffset;
    const int font = state.fonts.list;
    for (int i = 0; i <= 9 && i < count; ++i) {
        const SelectEntry& entry = state.list[(state.cursor + i) % count];
        const int shift = ListRowShiftX(i, offset);
        // The current row sits 15 pixels further left than the others.
        int barX = (i == 0 ? 385 : 400) + shift, textX = (i == 0 ? 405 : 420) + shift;
        const int y = 180 + 33 * i + offset;
        barX += slide.rowOffset[i];
        textX += slide.rowOffset[i];
        Alpha(230);
        KitDrawImage(barX, y, state.images.rowBar, 1);
        Alpha(180);
        // Only the current row's title starts titleSkipBytes into the text; every other row starts
        // at its first byte.
        DrawRowText(textX, y + 7, EntrySong(game, entry).title, i == 0 ? state.titleSkipBytes : 0, font);
    }
    for (int i = 0; i <= 6 && i < count; ++i) {
        // C++ % keeps the sign of a negative operand, so the second modulo is needed. Example:
        // cursor 0, i 0, count 5 gives -1 % 5 = -1, then (−1 + 5) % 5 = 4, the last entry.
        const SelectEntry& entry = state.list[((state.cursor - 1 - i) % count + count) % count];
        // Only the row directly above the cursor moves with the scroll shift.
        const int shift = i == 0 ? ListRowShiftX(-1, offset) : 0;
        int barX = 400 + shift, textX = 420 + shift;
        // Rows above use index i + 1, so a row shares its slide offset with the row the same
        // distance below; i up to 6 reaches index 7, inside the 11 offsets.
        barX += slide.rowOffset[i + 1];
        textX += slide.rowOffset[i + 1];
        // y runs from 147 up to 147 − 198 = −51, so the topmost rows start partly off screen.
        const int y = 147 - 33 * i + offset;
        Alpha(230);
        KitDrawImage(barX, y, state.images.rowBar, 1);
        Alpha(180);
        DrawRowText(textX, y + 7, EntrySong(game, entry).title, 0, font);
    }
    NoBlend();
}

void DrawHighlight(const SongSelectState& state, int32_t sinceEntry) {
    // The alpha pulses between 45 and 185, one cycle about every 1.57 seconds.
    Alpha(115 + static_cast<int>(70 * std::cos(sinceEntry / 250.0)));
    KitDrawImage(385, 180, state.images.rowLight, 1);
    NoBlend();
}

// The shape's growth is timed from the later of the last list move and the last chart change, so
// it regrows after either. dx is 0 at the resting radarX of 20, and moves the whole radar with the
// slide.
void DrawRadar(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide, int32_t nowMs) {
    KitDrawImage(slide.radarX, 50, state.images.radar, 1);
    const SongEntry& song = CurrentSong(state, game);
    const RadarValues& radar = RadarOf(song, state.currentChart);
    const int32_t since = nowMs - std::max(state.motion.moveTimeMs, state.chartChangeTimeMs);
    const int dx = slide.radarX - 20;
    RadarPoint points[6];
    for (int axis = 0; axis < 6; ++axis) {
        points[axis] = RadarAxisPoint(axis, RadarGrownValue(RadarDrawnValue(radar.values[axis]), since));
        points[axis].x += dx;
    }
    const int cx = 85 + dx, cy = 115;
    // The fill is six translucent triangles fanned from the centre (85 + dx, 115), one per pair of
    // neighbouring axes; the outline is drawn after it, unblended.
    Alpha(100);
    for (int axis = 0; axis < 6; ++axis) {
        const RadarPoint& a = points[axis];
        const RadarPoint& b = points[(axis + 1) % 6];
        KitDrawTriangle(cx, cy, a.x, a.y, b.x, b.y, KitColor(47, 133, 190), 1);
    }
    NoBlend();
    for (int axis = 0; axis < 6; ++axis) {
        const RadarPoint& a = points[axis];
        const RadarPoint& b = points[(axis + 1) % 6];
        KitDrawLine(a.x, a.y, b.x, b.y, KitColor(79, 181, 254), 1);
    }
}

// Text right-aligned at xRight, squeezed horizontally to at most maxPx.
void DrawRightAligned(int xRight, int y, const std::string& text, int maxPx, int font, double zoom = 1.0) {
    // Text is squeezed only when wider than maxPx. Example: width 500 and maxPx 250 give squeeze
    // 0.5, a drawn width of 250 and a left edge at xRight − 250.
    const int width = KitTextWidthFont(text.c_str(), font);
    const double squeeze = width > maxPx && width > 0 ? static_cast<double>(maxPx) / width : 1.0;
    const int shown = static_cast<int>(width * squeeze * zoom);
    KitDrawTextFontScaled(xRight - shown, y, squeeze * zoom, zoom, text.c_str(), White(), font, Black());
}

void DrawTitleBlock(const SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    const SongEntry& song = CurrentSong(state, game);
    const int font = state.fonts.title;
    const int fullWidth = KitTextWidthFont(song.title.c_str(), font);
    // Titles wider than 340 pixels are squeezed to 340. TitleZoomAt is given that squeezed width
    // and the time since the last zoom start.
    const double squeeze = fullWidth > 340 && fullWidth > 0 ? 340.0 / fullWidth : 1.0;
    const int w = static_cast<int>(fullWidth * squeeze);
    const TitleZoom zoom = TitleZoomAt(nowMs - state.motion.zoomTimeMs, w);
    // The ghost is drawn at three times the size, with the same horizontal squeeze.
    if (zoom.ghost) {
        Alpha(zoom.ghostAlpha);
        KitDrawTextFontScaled(zoom.ghostX, 155, squeeze * 3, 3, song.title.c_str(), White(), font, Black());
    }
    Alpha(zoom.alpha);
    KitDrawTextFontScaled(zoom.x, zoom.y, squeeze * zoom.scale, zoom.scale, song.title.c_str(), White(), font,
                          Black());
    NoBlend();
}

std::string InfoText(const std::string& text) {
    if (text.empty() || text[0] == '\n') return "??";
    return text;
}

void DrawInfoLines(const SongSelectState& state, const GameRecords& game) {
    const SongEntry& song = CurrentSong(state, game);
    Alpha(200);
    DrawRightAligned(350, 270, "BPM: " + InfoText(song.bpmText), 250, state.fonts.small);
    DrawRightAligned(350, 290, "Artist: " + InfoText(song.artist), 250, state.fonts.small);
    DrawRightAligned(350, 310, Tr("譜面dat製作者: ") + InfoText(song.designer), 250, state.fonts.small);
    NoBlend();
}

void DrawScrollBar(const SongSelectState& state, int32_t sinceEntry) {
    KitDrawImage(632, 0, state.images.scrollFrame, 1);
    // sinceEntry / 20 is integer division, so the alpha changes in 20 ms steps, within 115 to 255.
    Alpha(185 + static_cast<int>(70 * std::cos(5.0 * (sinceEntry / 20))));
    KitDrawImage(628, ScrollMarkerY(state.cursor, static_cast<int>(state.list.size())), state.images.scrollMarker, 1);
    NoBlend();
}

bool PartHasChart(const SongEntry& song, bool guitar) {
    // Guitar codes are 9, 11, 13 and 15, bass codes 10, 12, 14 and 16, one for each difficulty.
    for (int code = guitar ? 9 : 10; code <= 16; code += 2) {
        if (FiveButtonChartExists(song.levels, code)) return true;
    }
    return false;
}

void DrawPartTab(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide) {
    const SongEntry& song = CurrentSong(state, game);
    const bool guitar = IsGuitarChart(state.currentChart);
    const int other = guitar ? state.images.bassTab : state.images.guitarTab;
    const int own = guitar ? state.images.guitarTab : state.images.bassTab;
    // The other part's tab is drawn first, 12 and 7 pixels off, and only when that part has any
    // chart; the own tab is then drawn over it.
    if (PartHasChart(song, !guitar)) KitDrawImage(42, 357 + slide.tabOffset, other, 1);
    KitDrawImage(30, 350 + slide.tabOffset, own, 1);
}

void DrawDigits(int x, int y, const std::vector<DigitCell>& cells, const int* sheet) {
    // Each cell gives its x offset and which image of the sheet to draw.
    for (const DigitCell& d : cells) KitDrawImage(x + d.x, y, sheet[d.cell], 1);
}

void DrawPanels(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide, int32_t sinceEntry) {
    static const int kPanelPos[4][2] = {{48, 357}, {192, 357}, {48, 407}, {192, 407}};
    const SongEntry& song = CurrentSong(state, game);
    // Panel d shows code firstCode + 2d. Example: current chart 14 (bass) gives firstCode 10, so
    // panel 2 shows code 14 and is the selected one.
    const int firstCode = IsGuitarChart(state.currentChart) ? 9 : 10;
    for (int d = 0; d < 4; ++d) {
        const int code = firstCode + 2 * d;
        const int x = kPanelPos[d][0];
        const int y = kPanelPos[d][1] + slide.panelOffset[d];
        // A missing chart shows image 0 of its panel, with no level, rate or marks.
        if (!FiveButtonChartExists(song.levels, code)) {
            KitDrawImage(x, y, state.images.panels[d][0], 1);
            continue;
        }
        const bool selected = code == state.currentChart;
        // The selected panel pulses between alpha 195 and 235 and uses image 2; the other panels
        // use image 1.
        if (selected) Alpha(215 + static_cast<int>(20 * std::cos(sinceEntry / 150.0)));
        KitDrawImage(x, y, state.images.panels[d][selected ? 2 : 1], 1);
        NoBlend();
        // Digits on the selected panel are drawn unblended, on the other panels at alpha 200.
        if (!selected) Alpha(200);
        DrawDigits(x, y + 30, LevelDigitCells(song.levels[code]), state.images.levelDigits);
        const ChartRecord& record = song.records[code];
        // A rate of −1 draws no rate; 10000 draws the mark instead of digits.
        if (record.rate != -1 && record.rate != 10000) {
            DrawDigits(x + 100, y + 38, RateDigitCells(record.rate), state.images.rateDigits);
        }
        if (record.rate == 10000) KitDrawImage(x + 104, y + 36, state.images.excMark, 1);
        // The full mark is left out only on the Master panel when the rate is 10000.
        if (record.fullCombo == 1 && (d != 3 || record.rate != 10000)) {
            KitDrawImage(x + 107, y + 13, state.images.fullMark, 1);
        }
        // The record was made on an earlier version of this community chart.
        if (record.rate != -1 && record.olderChart)
            KitDrawTextFont(x + 62, y + 36, Tr("旧譜面"), KitColor(255, 200, 0), state.fonts.small, KitColor(0, 0, 0));
        NoBlend();
    }
}

}  // namespace

// Reverses ExitSlide over t ms. The tab arrives at 600 ms. Panel d closes 300 pixels at (11 −
// d)/24 pixels per ms, so Novice arrives at about 655 ms and Master at 900 ms. The radar moves
// from −180 to its place at 20 within 300 ms.
SelectSlide OpeningSlide(int32_t t) {
    SelectSlide slide;
    for (int d = 0; d < 11; ++d) slide.rowOffset[d] = OpeningRowOffset(d, t);
    slide.tabOffset = std::max(0, 300 - t / 2);
    for (int d = 0; d < 4; ++d) slide.panelOffset[d] = std::max(0, 300 - t * (11 - d) / 24);
    slide.radarX = t < 300 ? t * 200 / 300 - 180 : 20;
    return slide;
}

// The tab leaves 300 pixels down by 600 ms. The panels keep moving without limit. The radar
// reaches −180 at 300 ms. The black veil starts at 500 ms and is opaque from 800 ms.
SelectSlide ExitSlide(int32_t t) {
    SelectSlide slide;
    for (int d = 0; d < 11; ++d) slide.rowOffset[d] = ExitRowOffset(d, t);
    slide.tabOffset = std::min(300, t / 2);
    for (int d = 0; d < 4; ++d) slide.panelOffset[d] = t * (11 - d) / 24;
    slide.radarX = t < 300 ? 20 - t * 200 / 300 : -180;
    slide.blackAlpha = t > 500 ? std::min(255, (t - 500) * 255 / 300) : 0;
    return slide;
}

// The entry's category and song indices must exist in the library.
const SongEntry& EntrySong(const GameRecords& game, const SelectEntry& entry) {
    return game.library.categories[entry.categoryIndex].songs[entry.songIndex];
}

// Needs a non-empty list with the cursor inside it.
const SongEntry& CurrentSong(const SongSelectState& state, const GameRecords& game) {
    return EntrySong(game, state.list[state.cursor]);
}

int Cp932Width(std::string_view cp932, int font) { return KitTextWidthFont(Cp932ToUtf8(cp932).c_str(), font); }

void DrawSongSelectFrame(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide,
                         int32_t nowMs) {
    // Order matters: each step draws over the ones before it, and the veil is drawn last, over
    // everything.
    const int32_t sinceEntry = nowMs - state.startTimeMs;
    KitClearScreen();
    KitDrawImage(0, 0, state.images.background, 0);
    DrawRows(state, game, slide);
    DrawHighlight(state, sinceEntry);
    DrawRadar(state, game, slide, nowMs);
    DrawTitleBlock(state, game, nowMs);
    DrawInfoLines(state, game);
    DrawScrollBar(state, sinceEntry);
    DrawPartTab(state, game, slide);
    DrawPanels(state, game, slide, sinceEntry);
    if (slide.blackAlpha > 0) {
        Alpha(slide.blackAlpha);
        KitDrawBox(0, 0, 640, 480, Black(), 1);
        NoBlend();
    }
}

// What to press, in one line beside the top bar's buttons (the default font of this screen), and
// the finder's keys on a second line under it.
void DrawSelectHint() {
    // Single spaces between the groups keep the line clear of the PRACTICE button on its left.
    const std::string hint =
        TrFormat("%s 選曲 %s ソート %s 決定 %s 戻る", kPromptCursor, Tr(kPromptSides), kPromptConfirm, kPromptBack);
    const std::string finder = Tr("F3 検索  PgUp/PgDn ページ  Home/End 頭文字  F5 ランダム  F6/F7 絞り込み");
    // Each line is right-aligned 3 pixels from the right edge, on a translucent black box 12
    // pixels high, at y 0 and 12.
    for (int line = 0; line < 2; ++line) {
        const std::string& text = line == 0 ? hint : finder;
        const int width = KitTextWidth(text.c_str());
        KitSetBlend(kKitBlendAlpha, 160);
        KitDrawBox(634 - width, 12 * line, 640, 12 * line + 12, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 0);
        KitDrawText(637 - width, 12 * line, text.c_str(), KitColor(220, 220, 235));
    }
}

namespace {

// The jumped-to initial shows for 700 ms, the empty-filter notice for 1500 ms.
constexpr int32_t kJumpShownMs = 700;
constexpr int32_t kNoticeShownMs = 1500;

// A chip: a short text on a dark plate, right-aligned at xRight; returns the x where it begins.
int DrawChip(int xRight, int y, const std::string& text, uint32_t colour, int font) {
    // The plate is 8 pixels wider than the text and 17 high, with a translucent dark fill, then an
    // unblended outline in the chip's colour.
    const int width = KitTextWidthFont(text.c_str(), font);
    const int x = xRight - width - 8;
    Alpha(200);
    KitDrawBox(x, y, xRight, y + 17, KitColor(20, 20, 40), 1);
    NoBlend();
    KitDrawBox(x, y, xRight, y + 17, colour, 0);
    KitDrawTextFont(x + 4, y + 2, text.c_str(), colour, font);
    return x;
}

std::string ChartName(int chartCode) {
    // ChartDifficulty must give 0 to 3 to index this table.
    static const char* const kDifficulty[4] = {"Nov", "Reg", "Exp", "Mst"};
    return std::string(kDifficulty[ChartDifficulty(chartCode)]) + (IsGuitarChart(chartCode) ? "-G" : "-B");
}

void DrawSearchField(const SongSelectState& state, int32_t nowMs) {
    const SongFinder& finder = state.finder;
    const int font = state.fonts.small;
    const int x = kSearchFieldX, y = kSearchFieldY;
    Alpha(225);
    KitDrawBox(x, y, x + kSearchFieldWidth, y + kSearchFieldHeight, KitColor(10, 10, 30), 1);
    NoBlend();
    KitDrawBox(x, y, x + kSearchFieldWidth, y + kSearchFieldHeight, KitColor(120, 200, 255), 0);
    const uint32_t white = KitColor(255, 255, 255);
    KitDrawTextFont(x + 4, y + 3, "search:", KitColor(120, 200, 255), font);
    const int textX = x + 8 + KitTextWidthFont("search:", font);
    const std::string text = KitGetInputText(finder.textInput);
    KitDrawTextFont(textX, y + 3, text.c_str(), white, font);
    // The input cursor is clamped to the text length so substr stays in range.
    const int cursor = std::min<int>(KitInputCursor(finder.textInput), static_cast<int>(text.size()));
    const int caretX = textX + KitTextWidthFont(text.substr(0, cursor).c_str(), font);
    const KitImeState ime = KitImeData();
    // While the input method is composing, its text is drawn after the whole field text,
    // underlined, and the caret is hidden. Otherwise the caret blinks 400 ms on and 400 ms off.
    if (ime.composing) {
        const int endX = textX + KitTextWidthFont(text.c_str(), font);
        KitDrawTextFont(endX, y + 3, ime.composition.c_str(), KitColor(255, 120, 120), font);
        KitDrawLine(endX, y + 17, endX + KitTextWidthFont(ime.composition.c_str(), font), y + 17, KitColor(255, 255, 0));
    } else if (nowMs % 800 < 400) {
        KitDrawBox(caretX, y + 3, caretX + 1, y + 16, white, 1);
    }
    // How many songs the text finds, or that it finds none.
    const std::string count = finder.matched ? TrFormat("%zu曲", state.list.size()) : Tr("0曲");
    // The count is right-aligned 4 pixels inside the field's right edge.
    const int countWidth = KitTextWidthFont(count.c_str(), font);
    KitDrawTextFont(x + kSearchFieldWidth - 4 - countWidth, y + 3, count.c_str(),
                    finder.matched ? KitColor(180, 180, 200) : KitColor(255, 80, 80), font);
}

// Chips are laid from x 636 leftwards, each 4 pixels left of where the previous one begins, in
// this order: search, uncleared filter, chart filter, sort.
void DrawFinderChips(const SongSelectState& state) {
    const FinderChoice& choice = state.finder.choice;
    const int font = state.fonts.small;
    int xRight = 636;
    const int y = kSearchFieldY;
    if (!choice.query.empty()) xRight = DrawChip(xRight, y, "search: " + choice.query, KitColor(120, 200, 255), font) - 4;
    if (choice.onlyUncleared) xRight = DrawChip(xRight, y, "no clear", KitColor(255, 180, 120), font) - 4;
    // The chart filter chip names PreferredChart, not the chart now shown.
    if (choice.onlyWithChart)
        xRight = DrawChip(xRight, y, "has " + ChartName(state.PreferredChart), KitColor(255, 180, 120), font) - 4;
    // The sort chip appears only when the order is not the scan order.
    if (state.SortOrder != kSortScan)
        DrawChip(xRight, y, std::string("sort: ") + SortOrderName(state.SortOrder), KitColor(200, 255, 160), font);
}

}  // namespace

void DrawFinder(const SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    (void)game;
    const SongFinder& finder = state.finder;
    if (finder.fieldOpen) DrawSearchField(state, nowMs);
    else DrawFinderChips(state);
    const int32_t sinceJump = nowMs - finder.jumpTimeMs;
    // The jump letter fades from alpha 230 toward 30 over 700 ms. Example: 350 ms after the jump
    // gives 230 − 100 = 130.
    if (finder.jumpInitial != 0 && sinceJump >= 0 && sinceJump < kJumpShownMs) {
        const char letter[2] = {finder.jumpInitial, 0};
        const int font = state.fonts.title;
        const double scale = 3.0;
        const int width = static_cast<int>(KitTextWidthFont(letter, font) * scale);
        Alpha(230 - 200 * sinceJump / kJumpShownMs);
        KitDrawBox(460, 150, 600, 260, KitColor(0, 0, 0), 1);
        // The letter is centred on x 530, the middle of the box from 460 to 600.
        KitDrawTextFontScaled(530 - width / 2, 150, scale, scale, letter, KitColor(255, 255, 255), font, KitColor(0, 0, 0));
        NoBlend();
    }
    const int32_t sinceNotice = nowMs - finder.noticeTimeMs;
    if (sinceNotice >= 0 && sinceNotice < kNoticeShownMs) {
        DrawChip(636, kSearchFieldY + 20, Tr("該当する曲がありません"), KitColor(255, 90, 90), state.fonts.small);
    }
}

// The normal cells of the three buttons are drawn first; the button under the pointer is then
// drawn again in its highlighted cell. The hover band is y 0 to 9, with edit below x 65, option
// below 140, help below 215, and practice from 215 to 295.
int DrawTopBar(const SongSelectState& state) {
    const SongSelectImages& im = state.images;
    DrawSelectHint();
    KitDrawImage(0, 0, im.editButton[1], 1);
    KitDrawImage(60, 0, im.optionButton[1], 1);
    KitDrawImage(135, 0, im.helpButton[1], 1);
    // The practice entry, with its key and its controller stand-in: text squeezed onto a plate the
    // height of the other buttons, up to the hint line.
    const bool overPractice = state.mouseY >= 0 && state.mouseY < 10 && state.mouseX >= 215 && state.mouseX < 296;
    KitDrawBox(218, 0, 296, 11, overPractice ? KitColor(255, 200, 80) : KitColor(60, 40, 10), 1);
    const char* const label = "PRACTICE  T / WAILING";
    // The label is squeezed to at most 72 pixels and never above 0.75; the max(1, …) avoids
    // dividing by zero.
    const double squeeze = std::min(0.75, 72.0 / std::max(1, KitTextWidth(label)));
    KitDrawTextScaled(221, 0, squeeze, 0.85, label, overPractice ? KitColor(0, 0, 0) : KitColor(255, 210, 90));
    if (overPractice) return 4;
    if (state.mouseY >= 10 || state.mouseY < 0 || state.mouseX < 0) return 0;
    if (state.mouseX < 65) {
        KitDrawImage(0, 0, im.editButton[0], 1);
        return 1;
    }
    if (state.mouseX < 140) {
        KitDrawImage(60, 0, im.optionButton[0], 1);
        return 2;
    }
    if (state.mouseX < 215) {
        KitDrawImage(135, 0, im.helpButton[0], 1);
        return 3;
    }
    return 0;
}

namespace {

// RANDOM, LEFT and DARK on the level plate at the default font's full height (the plate's rows
// leave 12 pixels), centred where their small texts stood and squeezed to 34 pixels.
constexpr int kDecideLeftCentreX = 106;
constexpr int kDecideRandomCentreX = 143;
constexpr int kDecideValueWidth = 34;

// Squeezes horizontally only when the text is wider than 34 pixels, then centres the drawn width
// on centreX.
void DrawDecideValue(int centreX, int y, const char* text, uint32_t colour) {
    const int width = KitTextWidth(text);
    const double scale = width > kDecideValueWidth ? static_cast<double>(kDecideValueWidth) / width : 1.0;
    KitDrawTextScaled(centreX - static_cast<int>(width * scale) / 2, y, scale, 1.0, text, colour);
}

void DrawDecideSettings(const SongSelectState& state, const Settings& settings) {
    const uint32_t grey = KitColor(200, 200, 200);
    // SPEED counts tenths. Example: 35 draws "3.5"; 125 draws "12.5", with each part moved to make
    // room for two digits.
    const int whole = settings.SPEED / 10;
    const int tenths = settings.SPEED % 10;
    const bool twoDigits = whole >= 10;
    KitDrawTextFormat(twoDigits ? 92 : 95, 214, grey, "%d", whole);
    KitDrawText(twoDigits ? 104 : 102, 214, ".", grey);
    KitDrawTextFormat(twoDigits ? 107 : 105, 214, grey, "%d", tenths);
    // RISKY 0 draws OFF; any other value draws its number.
    if (settings.RISKY != 0) KitDrawTextFormatScaled(137, 219, 0.6, 0.6, Black(), "%d", settings.RISKY);
    else KitDrawTextScaled(133, 219, 0.6, 0.6, "OFF", Black());
    static const char* const kRandom[5] = {"OFF", "RANDOM", "SUPER", "HYPER", "SUPER+"};
    // Out-of-range settings are clamped into the tables, so RANDOM 7 shows SUPER+ and DARK −1
    // shows OFF.
    const int random = std::clamp(settings.RANDOM, 0, 4);
    DrawDecideValue(kDecideRandomCentreX, 251, kRandom[random], grey);
    DrawDecideValue(kDecideLeftCentreX, 251, settings.LEFT != 0 ? "ON" : "OFF", grey);
    static const char* const kDark[3] = {"OFF", "HALF", "FULL"};
    const int dark = std::clamp(settings.DARK, 0, 2);
    DrawDecideValue(kDecideLeftCentreX, 284, kDark[dark], grey);
    (void)state;
}

void DrawDecideLevel(const SongSelectState& state, int level, int difficulty) {
    const SongSelectImages& im = state.images;
    KitDrawImage(76, 129, im.decideDifficulty[difficulty], 1);
    // The level's digits are split at 1000, 100, 10 and 1; a zero tens digit is left out. Example:
    // 1234 draws 1 and 2 large, then 3 and 4 small after small image 11; 950 draws 9 large, then 5
    // and 0 small.
    const int tens = level / 1000 % 10;
    if (tens != 0) KitDrawImage(111, 147, im.decideDigits[tens], 1);
    KitDrawImage(125, 147, im.decideDigits[level / 100 % 10], 1);
    KitDrawImage(141, 162, im.decideSmallDigits[11], 1);
    KitDrawImage(145, 162, im.decideSmallDigits[level / 10 % 10], 1);
    KitDrawImage(152, 162, im.decideSmallDigits[level % 10], 1);
}

}  // namespace

void DrawDecideFrame(const SongSelectState& state, const GameRecords& game, int32_t t, int32_t nowMs) {
    // The exit slide stops at 1200 ms, and its veil is zeroed so the screen behind stays visible
    // under the decide images.
    SelectSlide slide = ExitSlide(std::min<int32_t>(t, 1200));
    slide.blackAlpha = 0;
    DrawSongSelectFrame(state, game, slide, nowMs);
    const SongSelectImages& im = state.images;
    const uint32_t red = KitColor(150, 0, 0);

    // The disc fades in between 200 and 1000 ms, up to alpha 200.
    Alpha(t < 200 ? 0 : t < 1000 ? (t - 200) * 200 / 800 : 200);
    KitDrawImageScaled(170, 90, 470, 390, im.decideDisc, 1);
    // The first circle reaches radius 230 and alpha 50 at 100 ms, then fades to 0 by 1000 ms.
    Alpha(t < 100 ? t * 50 / 100 : t < 1000 ? (100 - t) * 50 / 900 + 50 : 0);
    KitDrawCircle(320, 240, t < 100 ? 230 * t / 100 : 230, red, 1);
    // The second circle reaches radius 190 at 300 ms and then grows 50 pixels per 1200 ms. Its
    // alpha peaks at 50 at 600 ms and falls to 0 by 1500 ms.
    Alpha(t < 600 ? t * 50 / 600 : t < 1500 ? (600 - t) * 50 / 900 + 50 : 0);
    KitDrawCircle(320, 240, t < 300 ? 190 * t / 300 : 190 + (t - 300) * 50 / 1200, red, 1);

    Alpha(t < 300 ? t * 255 / 300 : 255);
    // The inset r falls from 20 at t 0 to 0 at 300 ms (10 at 150 ms), so the plate and picture
    // open out to full size.
    const int r = t < 300 ? (6000 - 20 * t) / 300 : 0;
    const bool guitar = IsGuitarChart(state.currentChart);
    KitDrawImageScaled(65 + r, 105, 175 - r, 355, im.decideLevelPlate[guitar ? 0 : 1], 1);
    DrawDecideSettings(state, game.settings);
    const SongEntry& song = CurrentSong(state, game);
    DrawDecideLevel(state, song.levels[state.currentChart], ChartDifficulty(state.currentChart));
    // The song picture fills 230–410 by 150–330, with a title bar image above it and another below
    // it.
    KitDrawImageScaled(230 + r, 150 + r, 410 - r, 330 - r, game.SongPicture, 0);
    KitDrawImageScaled(230 + r, 120 + r, 410 - r, 150 + r, im.decideTitle, 1);
    KitDrawImageScaled(230 + r, 330 - r, 410 - r, 360 - r, im.decideTitle, 1);
    const int titleWidth = KitTextWidthFont(song.title.c_str(), state.fonts.decideTitle);
    // Titles wider than 170 pixels are squeezed to 170; the artist below is right-aligned at 410
    // within the same width.
    const double titleScale = titleWidth > 170 ? 170.0 / titleWidth : 1.0;
    KitDrawTextFontScaled(235, 125, titleScale, 1.0, song.title.c_str(), White(), state.fonts.decideTitle, Black());
    DrawRightAligned(410, 337, song.artist, 170, state.fonts.list);
    NoBlend();
}
