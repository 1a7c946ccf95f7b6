// Delay calibration drawing.
#include "tools/delay_draw.h"

#include <cmath>
#include <string>

#include "kit/kit.h"
#include "lang/tr.h"
#include "play/play_draw.h"
#include "screens/prompts.h"
#include "screens/waits.h"

namespace {

uint32_t White() { return KitColor(255, 255, 255); }
uint32_t Black() { return KitColor(0, 0, 0); }
uint32_t LaneGrey() { return KitColor(30, 30, 30); }

constexpr int kTextX = 250;
constexpr int kFieldLeft = 59;
constexpr int kFieldRight = 189;   // exclusive
// Colour of each lane's light while its bit in the fret mask is set, in lane order.
constexpr uint8_t kLitLane[kLaneCount][3] = {{60, 30, 30}, {30, 60, 30}, {30, 30, 80}, {60, 60, 30}, {60, 30, 60}};

// LEFT nonzero takes the left-handed lane table.
int LaneX(const Settings& s, int lane) { return s.LEFT != 0 ? kDelayLaneXLeft[lane] : kDelayLaneX[lane]; }

// lines and ys are parallel arrays of count entries; each line goes through Tr here, at draw time.
void DrawLines(const char* const* lines, const int* ys, int count) {
    for (int i = 0; i < count; ++i) KitDrawText(kTextX, ys[i], Tr(lines[i]), White());
}

// A 1 px high white box across the field, from x 59 up to, but not including, 189.
void DrawBarLine(int y) { KitDrawBox(kFieldLeft, y, kFieldRight, y + 1, White(), 1); }

// Draws every lane the note uses, so a chord gives several images on one row, plus the open note
// when it is set.
void DrawNoteAt(const DelayImages& images, const NoteRecord& note, const std::array<int32_t, kLaneCount>& laneX, int y) {
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (note.lanes[lane] != 0) KitDrawImage(laneX[lane], y, images.notes[lane], 1);
    if (note.open != 0) KitDrawImage(kOpenNoteX, y, images.open, 1);
}

void DrawGaugeFrameAndLaneFrame(const DelayView& view) {
    const Settings& s = view.settings;
    KitDrawImage(43, 0, view.images.gaugeFrame, 0);
    KitDrawImage(54, 0, view.images.gaugeLettering, 1);
    DrawLaneFrame(s.DARK, s.JUDGE, s.REVERSE, s.LEFT);
}

// Lane lights (DARK 0): lit for the lanes of the fret state.
void DrawLaneLights(const DelayView& view, int32_t fretMask) {
    // Any DARK value other than 0 hides the lights.
    if (view.settings.DARK != 0) return;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        // A 1 px wide line from y 51 to 451, 12 px right of the lane's x; fretMask 0b00101 lights
        // lanes 0 and 2 and leaves the rest grey.
        const int x = LaneX(view.settings, lane) + 12;
        const bool lit = (fretMask >> lane & 1) != 0;
        const uint32_t colour = lit ? KitColor(kLitLane[lane][0], kLitLane[lane][1], kLitLane[lane][2]) : LaneGrey();
        KitDrawBox(x, 51, x + 1, 451, colour, 1);
    }
}

void DrawBarLines(const DelayView& view, const DelayPhaseState& state, int32_t scrollPx) {
    // DARK 2 hides the bar lines; the lights check above hides them for every nonzero DARK.
    if (view.settings.DARK == 2) return;
    // The visible range is inclusive at both ends; the screen y is the chart position minus the
    // current scroll.
    for (int32_t i = state.barsVisible.first; i <= state.barsVisible.last; ++i) {
        const int y = view.chart.barLines[i] - scrollPx;
        if (VisibleY(y, view.geometry.reverse, true)) DrawBarLine(y);
    }
}

void DrawNotes(const DelayView& view, const DelayPhaseState& state, int32_t scrollPx) {
    // HIDSUD 4 and above hides every note.
    if (view.settings.HIDSUD >= 4) return;
    const std::array<int32_t, kLaneCount>& laneX = view.settings.LEFT != 0 ? kDelayLaneXLeft : kDelayLaneX;
    for (int32_t i = state.notesVisible.first; i <= state.notesVisible.last; ++i) {
        // Notes already hit are not drawn.
        if (state.hit[i] != 0) continue;
        const int y = view.chart.notePositions[i] - scrollPx;
        if (VisibleY(y, view.geometry.reverse, false)) DrawNoteAt(view.images, view.chart.notes[i], laneX, y);
    }
}

void DrawShutters(const Settings& s) {
    // Shutters cover a percentage of the 380 px from y 69: INSHUTTER 25 blacks out y 69 to 164,
    // and OUTSHUTTER 25 blacks out from 75 * 380 / 100 + 69 = 354 down to 449.
    if (s.INSHUTTER > 0) KitDrawBox(kFieldLeft, 69, kFieldRight, s.INSHUTTER * 380 / 100 + 69, Black(), 1);
    if (s.OUTSHUTTER > 0) KitDrawBox(kFieldLeft, (100 - s.OUTSHUTTER) * 380 / 100 + 69, kFieldRight, 449, Black(), 1);
}

// Each explosion gets the time since its lane's last hit.
void DrawExplosions(const DelayView& view, const DelayPhaseState& state, int32_t elapsedMs) {
    for (int lane = 0; lane < kLaneCount; ++lane)
        DrawHitExplosion(LaneX(view.settings, lane), view.geometry.explosionY, view.images.explosions[lane],
                         elapsedMs - state.lastHitMs[lane]);
}

}  // namespace

void LoadDelayImages(DelayImages& images) {
    // Loads only once per run; later calls return at once.
    if (images.loaded) return;
    // Black becomes transparent before any image is loaded.
    KitSetTransColor(0, 0, 0);
    const char* noteFiles[kLaneCount] = {"img/r5.png", "img/g5.png", "img/b5.png", "img/y5.png", "img/p5.png"};
    for (int lane = 0; lane < kLaneCount; ++lane) images.notes[lane] = KitLoadImage(noteFiles[lane]);
    images.open = KitLoadImage("img/open5.png");
    // The same five cells in one row that the five-button field cuts.
    KitLoadImageCells("img/explo.png", 5, 5, 1, 60, 60, images.explosions.data());
    images.noteBack = KitLoadImage("img/NoteBack.png");
    images.gaugeFrame = KitLoadImage("img/excite.png");
    images.gaugeLettering = KitLoadImage("img/excitemozi.png");
    images.loaded = true;
}

void DrawTimeZeroField(const DelayView& view, const DelayPhaseState& start) {
    const DelayGeometry& g = view.geometry;
    const ChartContext& chart = view.chart;
    // Only the edge the notes come from limits the drawing: y > 56 when reversed, otherwise y <
    // 405.
    auto onScreen = [&g](int32_t y) { return g.reverse ? y > 56 : y < 405; };
    KitClearScreen();
    KitDrawImage(23, 0, view.images.noteBack, 1);
    KitDrawImage(43, 0, view.images.gaugeFrame, 0);
    KitDrawImage(54, 0, view.images.gaugeLettering, 1);
    // Lane lines at fixed right-handed x positions, drawn grey whatever the fret state.
    for (const int32_t x : {71, 97, 123, 149, 175}) KitDrawBox(x, 51, x + 1, 451, LaneGrey(), 1);
    for (int32_t i = start.notesVisible.first; i <= start.notesVisible.last; ++i) {
        // Positions are taken at the starting offset, which is the scroll at time zero.
        const int32_t y = chart.notePositions[i] - g.startOffsetPx;
        if (onScreen(y)) DrawNoteAt(view.images, chart.notes[i], kDelayLaneX, y);
    }
    for (int32_t i = start.barsVisible.first; i <= start.barsVisible.last; ++i) {
        const int32_t y = chart.barLines[i] - g.startOffsetPx;
        if (onScreen(y)) DrawBarLine(y);
    }
    // The lane frame is drawn after the notes and bar lines, so it lies over them.
    DrawLaneFrame(view.settings.DARK, view.settings.JUDGE, view.settings.REVERSE, view.settings.LEFT);
}

void DrawWaitingTexts(DelayPhase phase) {
    if (phase == DelayPhase::kControllerDelay) {
        const char* lines[] = {TrMark("画面とコントローラーの遅延を調整します。"),
                               TrMark("ノーツが判定線の上に来たところでピックを弾いてください。"),
                               TrMark("Enterキーで調整を開始します。"), TrMark("この項目を飛ばし、音の調整に移る場合はfキー")};
        const int ys[] = {120, 150, 180, 230};
        DrawLines(lines, ys, 4);
        DrawPromptLine(TrFormat("%s 開始  F / SELECT 飛ばす", kPromptConfirm).c_str());
    } else {
        const char* lines[] = {TrMark("音の反応の遅延を調整します。"), TrMark("ノーツが判定線の上へ来たタイミングで音が鳴るように、"),
                               TrMark("←→キーで調整してください"), TrMark("Enterキーで調整を開始します。"),
                               TrMark("この項目を飛ばし、設定を終了する場合は「f」キー")};
        const int ys[] = {120, 150, 180, 210, 250};
        DrawLines(lines, ys, 5);
        DrawPromptLine(TrFormat("%s 開始  F / SELECT 飛ばす", kPromptConfirm).c_str());
    }
}

void DrawRunningTexts(DelayPhase phase, int32_t soundDelayMs) {
    if (phase == DelayPhase::kControllerDelay) {
        const char* lines[] = {TrMark("画面とコントローラーの遅延を調整します。"),
                               TrMark("ノーツが判定線の上に来たところでピックを弾いてください。"), TrMark("Escapeキーでやりなおし")};
        const int ys[] = {120, 150, 200};
        DrawLines(lines, ys, 3);
        DrawPromptLine(TrFormat("ピック 弾く  %s やりなおし", kPromptBack).c_str());
        return;
    }
    const char* lines[] = {TrMark("音の反応の遅延を調整します。"), TrMark("ノーツが判定線の上へ来たタイミングで音が鳴るように、"),
                           TrMark("←→キーで調整してください")};
    const int ys[] = {120, 150, 180};
    DrawLines(lines, ys, 3);
    KitDrawText(kTextX, 210, TrFormat("現在の値:　%d ms", soundDelayMs).c_str(), White());
    KitDrawText(kTextX, 260, Tr("Enterキーで保存して終了"), White());
    KitDrawText(kTextX, 280, Tr("「f」キーで保存せずに終了"), White());
    // The step of Shift has a line of its own: the prompt line must stay clear of the field.
    KitDrawText(kTextX, 233, Tr("(Shiftキーを押しながらで10 msずつ)"), White());
    DrawPromptLine(TrFormat("%s 調整  %s 保存  F / SELECT 保存しない", Tr(kPromptSides), kPromptConfirm).c_str());
}

void DrawRunningField(const DelayView& view, const DelayPhaseState& state, int32_t scrollPx, int32_t elapsedMs) {
    // The order sets the layering: the shutters cover the notes and bar lines, the frames cover
    // the shutters, and the explosions are drawn last, on top.
    KitDrawImage(23, 0, view.images.noteBack, 1);
    DrawLaneLights(view, state.fretMask);
    DrawBarLines(view, state, scrollPx);
    DrawNotes(view, state, scrollPx);
    DrawShutters(view.settings);
    DrawGaugeFrameAndLaneFrame(view);
    DrawExplosions(view, state, elapsedMs);
}

void DrawPhaseOneResult(const DelayPhaseState& state, double meanMs, int32_t timingMs) {
    KitDrawText(340, 30, Tr("結果"), White());
    // A pick that left no offset shows "--"; std::lround rounds halves away from zero, so 12.5 is
    // shown as 13.
    for (int k = 1; k <= kPhaseOneNotes; ++k) {
        const std::optional<double>& offset = state.offsetsMs[k - 1];
        const int y = 60 + 20 * (k - 1);
        if (!offset) KitDrawTextFormat(340, y, White(), "[%d:] --", k);
        else KitDrawTextFormat(340, y, White(), "[%d:] %d", k, static_cast<int>(std::lround(*offset)));
    }
    KitDrawText(kTextX, 400,
                TrFormat("    平均値 %d  (TIMING %d ms)", static_cast<int>(std::lround(meanMs)), timingMs).c_str(),
                White());
    KitDrawText(kTextX, 420, Tr("設定し直す場合はEscapeキー"), White());
    KitDrawText(kTextX, 440, Tr("設定を保存し、音の遅延を設定する場合はEnter"), White());
    KitDrawText(kTextX, 460, Tr("設定を保存せず、音の遅延を設定する場合は「f」キー"), White());
    DrawPromptLine(TrFormat("%s 保存  F 保存しない  %s やりなおし", kPromptConfirm, kPromptBack).c_str(), 3);
}

void DrawCalibrationFailure(const char* path, const char* message, bool messageAfterPath) {
    KitClearScreen();
    // The message is placed at the pixel width of the path, so the two read as one line.
    if (messageAfterPath) {
        KitDrawText(0, 0, path, White());
        KitDrawText(KitTextWidth(path), 0, message, White());
    } else {
        KitDrawText(0, 0, message, White());
    }
}
