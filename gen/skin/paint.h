// Drawing helpers over Cairo shared by the skin painters: palette, gradients, rounded shapes, outlined text.
#pragma once

#include <cairo.h>

#include <string>

#include "gen/skin/manifest.h"

struct Rgb {
    double r = 0, g = 0, b = 0;   // 0..1
};

constexpr Rgb Rgb8(int r, int g, int b) { return Rgb{r / 255.0, g / 255.0, b / 255.0}; }
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Lighter(Rgb c, double t);     // towards white
Rgb Darker(Rgb c, double k);      // scaled towards black, never below the keyed black

// The house palette: deep navy and indigo with neon accents. kInk is the darkest colour allowed inside a
// shape that must stay visible where black is the transparent colour.
constexpr Rgb kInk = Rgb8(6, 8, 26);
constexpr Rgb kNavy = Rgb8(12, 16, 48);
constexpr Rgb kIndigo = Rgb8(40, 22, 92);
constexpr Rgb kCyan = Rgb8(64, 228, 255);
constexpr Rgb kMagenta = Rgb8(255, 64, 176);
constexpr Rgb kGold = Rgb8(255, 204, 64);
constexpr Rgb kWhite = Rgb8(255, 255, 255);
constexpr Rgb kSilver = Rgb8(200, 208, 230);

// Lane colours R, G, B, Y, P.
constexpr Rgb kLane[5] = {Rgb8(255, 60, 72), Rgb8(56, 226, 96), Rgb8(60, 140, 255), Rgb8(255, 212, 40),
                          Rgb8(222, 84, 255)};

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void Slanted(cairo_t* cr, double x, double y, double w, double h, double slant);  // parallelogram
// Linear gradient from (x0,y0) to (x1,y1) through evenly spaced colours (2 to 4).
cairo_pattern_t* Gradient(double x0, double y0, double x1, double y1, Rgb a, Rgb b);
cairo_pattern_t* Gradient3(double x0, double y0, double x1, double y1, Rgb a, Rgb b, Rgb c);
void FillWith(cairo_t* cr, cairo_pattern_t* pattern);    // fills the current path, frees the pattern
void StrokeGlow(cairo_t* cr, Rgb c, double width, int layers = 4);  // strokes the current path with a halo
void SoftDot(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha);  // radial glow

struct Font {
    const char* face = "DejaVu Sans";
    double size = 12;
    bool bold = true;
    bool italic = false;
};
constexpr const char* kJapaneseFace = "IPAPGothic";

void UseFont(cairo_t* cr, const Font& font);
double TextWidth(cairo_t* cr, const Font& font, const std::string& text);
// Largest size, at most font.size, at which the text fits the width.
Font FitFont(cairo_t* cr, Font font, const std::string& text, double width);
// Text with its left edge at x (align 0), centre (0.5) or right edge (1), baseline at y; filled with the
// pattern (freed) over an outline of the given width and colour (no outline when width is 0).
void OutlinedText(cairo_t* cr, const Font& font, const std::string& text, double x, double y, double align,
                  cairo_pattern_t* fill, double outline, Rgb outlineColour);
void PlainText(cairo_t* cr, const Font& font, const std::string& text, double x, double y, double align, Rgb c);
// Vertical gradient over a text's height (baseline y, cap height from the font size).
cairo_pattern_t* TextGradient(const Font& font, double baseline, Rgb top, Rgb bottom);

// Visits each used cell of a sheet with the origin moved to the cell's top-left corner and drawing clipped
// to the cell.
template <typename F>
void ForEachCell(cairo_t* cr, const SkinImage& image, F paint) {
    const int cw = image.CellWidth();
    const int ch = image.CellHeight();
    for (int i = 0; i < image.cells; ++i) {
        cairo_save(cr);
        cairo_translate(cr, (i % image.columns) * cw, (i / image.columns) * ch);
        cairo_rectangle(cr, 0, 0, cw, ch);
        cairo_clip(cr);
        paint(i, cw, ch);
        cairo_restore(cr);
    }
}

// Deterministic pseudo-random numbers so every run draws the same pictures.
struct SkinRandom {
    unsigned state = 12345;
    double Next();   // 0..1
};

// Backgrounds shared by several screens.
void PaintStageBackdrop(cairo_t* cr, double w, double h, Rgb top, Rgb bottom, unsigned seed);

// Turns every pixel darker than the threshold (0..255, on its brightest channel) into the keyed black, so
// soft edges of a keyed picture do not leave a dark halo where the game draws it over the field.
void SnapDarkToKey(cairo_t* cr, int threshold);
