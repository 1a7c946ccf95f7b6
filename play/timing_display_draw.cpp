// Drawing of the timing text under the judgement text.
#include "play/timing_display_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/kit.h"

namespace {

// Where the judgement text is drawn (POSITION TYPE-A, TYPE-B, TYPE-C; its cells are 150 x 90 with
// the lettering in their middle third). TYPE-B sits beside the lanes and the timing text goes right
// under its lettering; TYPE-A and TYPE-C lie over the lanes, so the timing text goes beside the
// lane frame at the height of the lettering, where it covers no note.
constexpr int kJudgementX[3] = {50, 192, 50};
constexpr int kJudgementY[3] = {132, 132, 35};
constexpr int kJudgementYReverse[3] = {291, 291, 392};
constexpr int kCellWidth = 150;
constexpr int kLetteringTop = 26;
constexpr int kLetteringBottom = 62;
// Beside the lanes: between the last lane (notes end at x 189) and the song panel (x 240).
constexpr int kBesideLanesLeft = 192;
constexpr int kBesideLanesRight = 238;
constexpr int32_t kShownMs = 384;    // as long as the judgement text

}  // namespace

void DrawTimingDisplay(const PlayState& state, const PlayField& field, int32_t timingDisplay, int font) {
    const FieldOptions& o = field.options;
    const HitTiming& t = field.timing;
    if (timingDisplay != 1 && timingDisplay != 2) return;
    if (o.position < 0 || o.position >= 3 || t.lastKind < 0) return;
    // Only while the judgement shown is the pick's own (a later MISS replaces it).
    if (field.judge.lastJudgeMs != t.lastJudgeMs || field.judge.lastKind != t.lastKind) return;
    const int32_t elapsed = state.clockMs - t.lastJudgeMs;
    if (elapsed < 0 || elapsed >= kShownMs) return;
    char text[32];
    uint32_t colour = KitColor(255, 255, 255);
    const bool late = t.lastOffsetMs > 0;
    if (timingDisplay == 1) {
        if (t.lastKind == kPerfect) return;
        std::snprintf(text, sizeof text, "%s", late ? "SLOW" : "FAST");
    } else {
        std::snprintf(text, sizeof text, "%+dms", static_cast<int>(std::lround(t.lastOffsetMs)));
    }
    if (timingDisplay == 1 || t.lastKind != kPerfect)
        colour = late ? KitColor(255, 140, 70) : KitColor(90, 170, 255);
    const int cellY = o.reverse != 0 ? kJudgementYReverse[o.position] : kJudgementY[o.position];
    int x = 0, y = 0;
    if (o.position == 1) {
        x = kJudgementX[1] + kCellWidth / 2 - KitTextWidthFont(text, font) / 2;
        y = cellY + kLetteringBottom;
    } else {
        x = std::max(kBesideLanesLeft, kBesideLanesRight - KitTextWidthFont(text, font));
        y = cellY + (kLetteringTop + kLetteringBottom) / 2 - KitFontLineHeight(font) / 2;
    }
    x += field.xShift;
    KitDrawTextFont(x, y, text, colour, font, KitColor(0, 0, 0));
}
