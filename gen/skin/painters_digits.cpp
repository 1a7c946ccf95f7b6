// Painters of the digit sheets and the skill-tier letter sheets.
#include <string>

#include "gen/skin/paint.h"
#include "gen/skin/painters.h"

namespace {

// top and bottom are the gradient over the glyph's height. outline is the rim colour at
// outlineWidth, where 0 means no rim. condensed selects the narrow face.
struct DigitStyle {
    Rgb top, bottom, outline;
    double outlineWidth;
    bool italic;
    bool condensed;
    double sizeOfHeight;   // font size as a share of the cell height
};

// The return after the switch is reached only for a value outside the listed looks.
DigitStyle StyleFor(DigitLook look) {
    switch (look) {
        case DigitLook::White: return {kWhite, Rgb8(170, 190, 230), Rgb8(20, 24, 60), 4, true, false, 0.95};
        case DigitLook::Green: return {Rgb8(220, 255, 220), Rgb8(20, 210, 70), Rgb8(8, 50, 20), 4, true, false, 0.95};
        case DigitLook::Yellow: return {Rgb8(255, 255, 220), Rgb8(250, 200, 10), Rgb8(70, 50, 6), 4, true, false, 0.95};
        case DigitLook::Red: return {Rgb8(255, 220, 220), Rgb8(235, 30, 40), Rgb8(70, 8, 12), 4, true, false, 0.95};
        case DigitLook::Small: return {kWhite, Rgb8(150, 220, 255), Rgb8(10, 20, 50), 2.5, true, false, 0.95};
        case DigitLook::Combo: return {Rgb8(255, 255, 210), Rgb8(255, 160, 20), Rgb8(90, 30, 6), 4, true, false, 0.98};
        case DigitLook::Score: return {kWhite, kCyan, Rgb8(8, 30, 60), 2.5, false, true, 0.95};
        case DigitLook::PlateLarge: return {Rgb8(30, 30, 80), Rgb8(14, 14, 44), kInk, 0, false, false, 0.98};
        case DigitLook::PlateSmall: return {Rgb8(30, 30, 80), Rgb8(14, 14, 44), kInk, 0, false, false, 0.98};
        case DigitLook::Decide: return {kWhite, Rgb8(255, 210, 120), Rgb8(40, 10, 10), 2.5, false, true, 0.95};
        case DigitLook::DecideSmall: return {kWhite, Rgb8(255, 210, 120), Rgb8(40, 10, 10), 0, false, true, 0.98};
        case DigitLook::PanelLevel: return {kWhite, Rgb8(200, 220, 255), Rgb8(10, 14, 40), 2, false, true, 0.95};
        // A share of 1.1 makes the font taller than the cell. The horizontal squeeze and
        // ForEachCell's clip keep it inside the cell.
        case DigitLook::PanelRate: return {Rgb8(255, 250, 220), Rgb8(255, 230, 160), kInk, 0, false, true, 1.1};
    }
    return {kWhite, kWhite, kInk, 0, false, false, 0.9};
}

// Cell 12 and every later cell get a percent sign.
std::string CellGlyph(int cell) {
    if (cell < 10) return std::string(1, static_cast<char>('0' + cell));
    if (cell == 10) return "-";
    if (cell == 11) return ".";
    return "%";
}

}  // namespace

void PaintDigitSheet(cairo_t* cr, const SkinImage& image, DigitLook look) {
    const DigitStyle style = StyleFor(look);
    // ForEachCell restores the state after each cell, so the translate and scale below do not pile
    // up from one cell to the next.
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        const std::string glyph = CellGlyph(cell);
        // Cap height of the digits about 70 % of the cell; wide digits are squeezed, not shrunk.
        const Font font{style.condensed ? "DejaVu Sans Condensed" : "DejaVu Sans", ch * style.sizeOfHeight * 0.98,
                        true, style.italic};
        // Measures "0" as the width every digit must fit, adding 12% of the size for the italic
        // lean.
        const double widest = TextWidth(cr, font, "0") + (style.italic ? font.size * 0.12 : 0);
        // Leaves room for the outline and one pixel. A 20-pixel cell with outline 4 gives 20 − 3.2
        // − 1 = 15.8.
        const double room = cw - style.outlineWidth * 0.8 - 1;
        // If widest is 19.8 in that 15.8 of room, squeeze is about 0.8. The digit is narrowed but
        // keeps its height.
        const double squeeze = widest > room ? room / widest : 1.0;
        // Adds 0.36 of the size below the centre, which centres glyphs about 0.72 of the size tall
        // vertically.
        const double baseline = ch / 2.0 + font.size * 0.36;
        // Scaling about the cell's centre line keeps the text, which is centred at x 0, in the
        // middle of the cell.
        cairo_translate(cr, cw / 2.0, 0);
        cairo_scale(cr, squeeze, 1);
        // The outline width is divided by squeeze because the pen is narrowed along with the
        // glyph. This gives the glyph's sides their full outline again.
        OutlinedText(cr, font, glyph, 0, baseline, 0.5, TextGradient(font, baseline, style.top, style.bottom),
                     style.outlineWidth / squeeze, style.outline);
    });
}

// The font starts at 80% of the height and FitFont only shrinks it, to fit within 6 pixels less
// than the width. The baseline sits 5 pixels above the bottom.
void PaintComboLabel(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    Font font{"DejaVu Sans", h * 0.8, true, true};
    font = FitFont(cr, font, "COMBO", w - 6);
    OutlinedText(cr, font, "COMBO", w / 2, h - 5, 0.5, TextGradient(font, h - 5, Rgb8(255, 255, 220), kGold), 3,
                 Rgb8(80, 30, 6));
}

namespace {

// Tier 0 is plain white; the colours climb through the spectrum; the last tiers are metals and a rainbow.
cairo_pattern_t* TierFill(int tier, double top, double bottom) {
    // Tiers 0 to 10 fade from a lightened shade down to the base colour. Tier 0 is lightened by 0,
    // so its fill is flat.
    const Rgb plain[] = {Rgb8(225, 225, 232), Rgb8(150, 200, 255), Rgb8(70, 130, 255), Rgb8(60, 220, 240),
                         Rgb8(70, 220, 100),  Rgb8(170, 230, 60),  Rgb8(255, 230, 50), Rgb8(255, 160, 40),
                         Rgb8(255, 70, 60),   Rgb8(255, 110, 190), Rgb8(190, 90, 255)};
    if (tier < 11) return Gradient(0, top, 0, bottom, Lighter(plain[tier], tier == 0 ? 0 : 0.45), plain[tier]);
    // Tiers 11 to 13 use three stops whose middle is darker or deeper than the ends, for a
    // metallic band.
    if (tier == 11) return Gradient3(0, top, 0, bottom, Rgb8(255, 210, 170), Rgb8(205, 127, 50), Rgb8(120, 60, 20));
    if (tier == 12) return Gradient3(0, top, 0, bottom, kWhite, Rgb8(170, 180, 200), Rgb8(235, 240, 250));
    if (tier == 13) return Gradient3(0, top, 0, bottom, Rgb8(255, 250, 200), Rgb8(255, 190, 20), Rgb8(255, 240, 150));
    // Tier 14 and above get five rainbow stops at 0, 0.25, 0.5, 0.75 and 1. The caller owns the
    // pattern, which OutlinedText frees.
    cairo_pattern_t* rainbow = cairo_pattern_create_linear(0, top, 0, bottom);
    const Rgb stops[] = {Rgb8(255, 90, 90), Rgb8(255, 220, 60), Rgb8(80, 255, 120), Rgb8(80, 200, 255),
                         Rgb8(220, 120, 255)};
    for (int i = 0; i < 5; ++i) {
        const Rgb c = stops[i];
        cairo_pattern_add_color_stop_rgb(rainbow, i / 4.0, c.r, c.g, c.b);
    }
    return rainbow;
}

}  // namespace

void PaintTierLetters(cairo_t* cr, const SkinImage& image) {
    const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // With 39 columns, cell 45 is tier 1, glyph G.
        const int tier = cell / image.columns;
        const std::string glyph(1, glyphs[cell % image.columns]);
        const Font font{"DejaVu Sans Condensed", ch * 0.92, true, false};
        const double baseline = ch / 2.0 + font.size * 0.36;
        // Tall letters squeezed into narrow cells rather than shrunk.
        const double widest = TextWidth(cr, font, "W");
        const double squeeze = widest > cw - 1 ? (cw - 1) / widest : 1.0;
        cairo_translate(cr, cw / 2.0, 0);
        cairo_scale(cr, squeeze, 1);
        // The top tiers shine: a light outline instead of the dark one.
        const double outline = tier == 0 ? 0 : (tier >= 13 ? (cw >= 12 ? 1.3 : 0.8) : (cw >= 12 ? 2.2 : 1.4));
        // Tier 14 is rimmed in white and tier 13 in pale gold. Other tiers from 11 upward get a
        // dark purple rim, and tiers below 11 a navy one.
        const Rgb outlineColour =
            tier == 14 ? kWhite : (tier == 13 ? Rgb8(255, 250, 200) : (tier >= 11 ? Rgb8(40, 20, 60) : Rgb8(10, 12, 36)));
        OutlinedText(cr, font, glyph, 0, baseline, 0.5, TierFill(tier, baseline - font.size * 0.75, baseline), outline,
                     outlineColour);
    });
}
