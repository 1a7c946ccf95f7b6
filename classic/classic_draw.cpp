// Drawing of the classic play field.
#include <cstdio>

#include "classic/classic_play.h"
#include "kit/kit.h"
#include "play/play_draw.h"

namespace {

// The band that items may be drawn in: 56 is the y where the lane lights are drawn, and 405 is the
// bottom of the black lane box in DrawFieldBack.
constexpr int32_t kBandTop = 56;
constexpr int32_t kBandBottom = 405;
// The open note is drawn at the left edge of the lanes. These fixed lane positions are used only
// by the intro; the play frame takes its lanes from state.laneX.
constexpr int32_t kOpenX = 26;
constexpr std::array<int32_t, 3> kRightHandedX{26, 58, 90};

uint32_t White() { return KitColor(255, 255, 255); }

// The background image goes first, then a black box over x 22..122 down to y 405, so the lanes are
// dark behind the notes.
void DrawFieldBack(const ClassicImages& images) {
    KitDrawImage(0, 0, images.background, 0);
    KitDrawBox(22, 0, 122, 405, KitColor(0, 0, 0), 1);
}

// An open note is one image across the lanes, and the intro passes drawOpen false to leave it out.
// Any other kind draws one image for each lane bit. For example, kClassicRB gives lanes 5, which
// is bits 0 and 2, so images are drawn at laneX[0] and laneX[2]. animationCell picks the cell from
// each lane's strip.
void DrawNote(int32_t kind, int32_t y, const std::array<int32_t, 3>& laneX, const ClassicImages& images,
              int animationCell, bool drawOpen) {
    if (kind == kClassicOpen) {
        if (drawOpen) KitDrawImage(kOpenX, y, images.open, 1);
        return;
    }
    const int32_t lanes = ClassicKindLanes(kind);
    for (int lane = 0; lane < 3; ++lane)
        if ((lanes >> lane) & 1) KitDrawImage(laneX[lane], y, images.notes[lane][animationCell], 1);
}

// A bar line is a white strip 2 pixels tall across the three lanes.
void DrawBarLine(int32_t y) { KitDrawBox(26, y, 120, y + 2, White(), 1); }

// In normal scroll, notes and bars share the band [56, 405). In reverse scroll, bars use (56, 405]
// but notes stop at y 400.
bool NoteInBand(int32_t y, bool reverse) { return reverse ? y > kBandTop && y <= 400 : y >= kBandTop && y < kBandBottom; }
bool BarInBand(int32_t y, bool reverse) { return reverse ? y > kBandTop && y <= kBandBottom : y >= kBandTop && y < kBandBottom; }

void DrawLights(const ClassicPlayState& state, const ClassicImages& images) {
    for (int lane = 0; lane < 3; ++lane)
        if (state.held[lane]) KitDrawImage(state.laneX[lane], 56, images.lights[lane], 1);
}

// HIDSUD 4 hides every note. Only the range kept by AdvanceClassicRange is walked, and notes
// already hit are skipped. An alpha below 255 is drawn with alpha blending. The blend is reset at
// the end so that later drawing is opaque.
void DrawNotes(const ClassicPlayState& state, const ClassicImages& images, int32_t hidsud, int animationCell) {
    if (hidsud == 4) return;
    const bool reverse = state.rules.geometry.reverse;
    for (int32_t i = state.notesVisible.first; i <= state.notesVisible.last; ++i) {
        if (state.judge.hit[i]) continue;
        const int32_t y = ClassicItemY(state.chart.positions[i], state.scrollPx);
        if (!NoteInBand(y, reverse)) continue;
        const int32_t alpha = ClassicNoteAlpha(y, hidsud, reverse);
        if (alpha < 0) continue;
        KitSetBlend(alpha >= 255 ? kKitBlendNone : kKitBlendAlpha, alpha);
        DrawNote(state.chart.kinds[i], y, state.laneX, images, animationCell, true);
    }
    KitSetBlend(kKitBlendNone, 255);
}

// The score is printed as ten zero-padded digits, 14 pixels apart from x 10, over a translucent
// black panel. For example, 1234 gives "0000001234".
void DrawScorePanel(int64_t score) {
    KitSetBlend(kKitBlendAlpha, 200);
    KitDrawBox(5, 425, 156, 460, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 255);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(score));
    for (int i = 0; digits[i] != '\0'; ++i) DrawNumber(430, digits[i] - '0', 10 + 14 * i, 's');
}

void DrawBarLines(const ClassicPlayState& state) {
    const bool reverse = state.rules.geometry.reverse;
    for (int32_t i = state.barsVisible.first; i <= state.barsVisible.last; ++i) {
        const int32_t y = ClassicItemY(state.chart.barLines[i], state.scrollPx);
        if (BarInBand(y, reverse)) DrawBarLine(y);
    }
}

// The brightness comes from the milliseconds since the last judgement. Nothing is drawn before it
// or from 130 ms on. POSITION 0 puts the text at x 30; any other value puts it at x 192. Full
// brightness is restored afterwards.
void DrawJudgementText(const ClassicPlayState& state, const ClassicImages& images, int32_t position) {
    const int32_t brightness = ClassicJudgementBrightness(state.clockMs - state.judge.lastJudgeMs);
    if (brightness < 0) return;
    KitSetBrightness(brightness, brightness, brightness);
    KitDrawImage(position == 0 ? 30 : 192, 290, images.judgements[state.judge.lastKind], 1);
    KitSetBrightness(255, 255, 255);
}

}  // namespace

// Each lane's strip fills notes[lane], which DrawNote indexes by animationCell. loaded is set only
// after every image load has been issued.
void LoadClassicImages(ClassicImages& images) {
    for (int lane = 0; lane < 3; ++lane) {
        static const char* const kFiles[3] = {"img/rr.png", "img/gg.png", "img/bb.png"};
        KitLoadImageCells(kFiles[lane], 16, 1, 16, 28, 10, images.notes[lane].data());
    }
    KitLoadImageCells("img/call.png", 5, 1, 5, 89, 20, images.judgements.data());
    KitLoadImageCells("img/pika.png", 5, 5, 1, 28, 170, images.lights.data());
    images.background = KitLoadImage("img/backplay.png");
    images.open = KitLoadImage("img/open.png");
    images.loaded = true;
}

// The cap image is loaded once, on the first call. Each lane gets a yellow bracket 30 pixels wide
// at y 90, or at y 380 with reverse, with its corner pixels darkened.
void DrawClassicFrame(int32_t dark, int32_t reverse) {
    static const int cap = KitLoadImage("img/ue.png");
    KitDrawImage(26, 0, cap, 1);
    const int32_t a = reverse != 0 ? 380 : 90;
    const uint32_t yellow = KitColor(255, 255, 0);
    const uint32_t darkYellow = KitColor(150, 150, 0);
    for (const int32_t x1 : {25, 57, 89}) {
        const int32_t x2 = x1 + 30;
        KitDrawBox(x1, a, x2, a + 2, yellow, 1);
        KitDrawBox(x1, a + 4, x2, a + 6, yellow, 1);
        KitDrawBox(x1, a + 2, x1 + 2, a + 4, yellow, 1);
        KitDrawBox(x2 - 2, a + 2, x2, a + 4, yellow, 1);
        KitDrawPixel(x1, a, darkYellow);
        KitDrawPixel(x2 - 1, a, darkYellow);
        KitDrawPixel(x1, a + 6, darkYellow);
        KitDrawPixel(x2 - 1, a + 5, darkYellow);
    }
    // With DARK set, only the cap and brackets are drawn, and the white lane borders are skipped.
    if (dark != 0) return;
    // There are four white dividers 4 pixels wide, at x 22, 54, 86 and 118, plus the bottom edge.
    for (int i = 0; i < 4; ++i) KitDrawBox(22 + 32 * i, 0, 26 + 32 * i, 405, White(), 1);
    KitDrawBox(22, 405, 122, 409, White(), 1);
}

// The still picture before play starts: every item is placed at the scroll origin, using the fixed
// lane positions, and open notes are not drawn.
void DrawClassicIntro(const ClassicPlayState& state, const ClassicImages& images, int32_t dark, int32_t reverse,
                      int animationCell) {
    DrawFieldBack(images);
    DrawClassicFrame(dark, reverse);
    const ClassicGeometry& geometry = state.rules.geometry;
    const int32_t origin = geometry.scrollOrigin;
    // In normal scroll the shown items are the first ones; with REVERSE every item in range is
    // drawn (those beyond the top fall outside the screen).
    for (int32_t i = 0; i < state.chart.noteCount(); ++i) {
        // The break relies on the chart listing items in order of position.
        if (!ClassicIntroShows(geometry, state.chart.positions[i])) {
            if (!geometry.reverse) break;
            continue;
        }
        DrawNote(state.chart.kinds[i], ClassicItemY(state.chart.positions[i], origin), kRightHandedX, images,
                 animationCell, false);
    }
    for (const int32_t bar : state.chart.barLines) {
        if (!ClassicIntroShows(geometry, bar)) {
            if (!geometry.reverse) break;
            continue;
        }
        DrawBarLine(ClassicItemY(bar, origin));
    }
}

// The order sets what covers what. Bar lines are drawn after the notes, so they lie over them. The
// frame is drawn only when DARK is 0, and the judgement text goes last, on top. The combo shows
// only from 2 upward and only when COMBO is 0.
void DrawClassicPlayFrame(const ClassicPlayState& state, const ClassicImages& images, const Settings& s,
                          int animationCell) {
    DrawFieldBack(images);
    if (s.DARK == 0) DrawLights(state, images);
    DrawNotes(state, images, s.HIDSUD, animationCell);
    if (s.COMBO == 0 && state.judge.combo >= 2) DrawNumber(165, state.judge.combo, 235, 'c');
    DrawScorePanel(state.judge.score);
    if (s.DARK != 2) DrawBarLines(state);
    if (s.DARK == 0) DrawClassicFrame(s.DARK, s.REVERSE);
    DrawJudgementText(state, images, s.POSITION);
}
