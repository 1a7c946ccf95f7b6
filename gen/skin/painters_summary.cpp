// Backgrounds of the skill summary and the classic result: the stage backdrop with panels placed
// under the texts those screens draw, so the texts stay where they are and read on a calm surface.
#include <cmath>

#include "gen/skin/paint.h"
#include "gen/skin/painters.h"

namespace {

// A translucent panel with a thin neon edge.
void Panel(cairo_t* cr, double x, double y, double w, double h, Rgb edge, double fillAlpha) {
    RoundRect(cr, x, y, w, h, 8);
    SetColour(cr, kInk, fillAlpha);
    cairo_fill_preserve(cr);
    SetColour(cr, edge, 0.7);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

}  // namespace

// The skill summary draws its heading at y 10, the tabs at y 45 and 25 rows of 16 pixels from y 66
// between x 50 and 590.
void PaintSkillBackground(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    PaintStageBackdrop(cr, w, h, Rgb8(14, 10, 40), Rgb8(36, 16, 64), 91);
    Panel(cr, 40, 4, 560, 30, kCyan, 0.75);
    cairo_rectangle(cr, 44, 40, 552, 20);
    FillWith(cr, Gradient(44, 0, 596, 0, kIndigo, kNavy));
    Panel(cr, 40, 62, 560, 410, kMagenta, 0.82);
    // Alternate row bands, one per listed rank.
    for (int row = 0; row < 25; ++row) {
        if (row % 2 != 0) continue;
        cairo_rectangle(cr, 46, 66 + 16 * row, 548, 15);
        SetColour(cr, kSilver, 0.05);
        cairo_fill(cr);
    }
}

// The classic result draws the rank picture at (50, 50), the counts at x 80 from y 240, the score
// at (70, 370), the skill at (70, 417) and its note at (430, 460).
void PaintClassicResultBackground(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    PaintStageBackdrop(cr, w, h, Rgb8(30, 16, 20), Rgb8(70, 36, 24), 67);
    const Rgb colours[] = {kLane[0], kLane[1], kLane[2]};
    for (int i = 0; i < 3; ++i) {
        Slanted(cr, 470 + i * 50, -10, 34, h + 20, -70);
        SetColour(cr, colours[i], 0.10);
        cairo_fill(cr);
    }
    Panel(cr, 36, 36, 204, 204, kGold, 0.6);
    Panel(cr, 56, 232, 360, 222, Rgb8(230, 130, 60), 0.8);
    // The divider runs between the score (y 370, 28 pixels) and the skill line (y 417), where no
    // text of the screen reaches.
    cairo_rectangle(cr, 66, 407, 340, 1);
    SetColour(cr, kGold, 0.45);
    cairo_fill(cr);
    const Font font{"DejaVu Sans", 34, true, true};
    OutlinedText(cr, font, "RESULT", 600, 90, 1, TextGradient(font, 90, Rgb8(255, 240, 220), Rgb8(230, 130, 60)), 5,
                 Rgb8(50, 20, 10));
    const Font small{"DejaVu Sans", 13, true, false};
    PlainText(cr, small, "CLASSIC \xC2\xB7 THREE BUTTONS", 598, 112, 1, Rgb8(240, 200, 160));
}
