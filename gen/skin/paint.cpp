// Drawing helpers over Cairo for the skin painters.
#include "gen/skin/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Blends each channel linearly. t 0 gives a, t 1 gives b, and black mixed with white at 0.25 gives
// 0.25 on every channel. t is not clamped.
Rgb Mix(Rgb a, Rgb b, double t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Lighter(Rgb c, double t) { return Mix(c, kWhite, t); }
// Scales each channel by k but never below 4/255, so a darkened colour is never pure black. For
// example, k 0.35 on a channel of 8/255 gives 2.8/255, which is raised to 4/255.
Rgb Darker(Rgb c, double k) {
    const double floor = 4.0 / 255.0;
    return Rgb{std::max(c.r * k, floor), std::max(c.g * k, floor), std::max(c.b * k, floor)};
}

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Clamps the radius to half the shorter side, so a radius of h/2 yields a pill and a larger
    // radius cannot cross the corners.
    const double r = std::min(radius, std::min(w, h) / 2);
    // Starting a new sub-path stops the first arc from joining a line to an earlier current point,
    // so several rounded rectangles can share one path.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The top edge starts slant to the right and the bottom edge ends slant short, so both ends lean
// the same way.
void Slanted(cairo_t* cr, double x, double y, double w, double h, double slant) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + slant, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w - slant, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
}

// Returns a new pattern that the caller owns. FillWith and OutlinedText both free it.
cairo_pattern_t* Gradient(double x0, double y0, double x1, double y1, Rgb a, Rgb b) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    return p;
}

cairo_pattern_t* Gradient3(double x0, double y0, double x1, double y1, Rgb a, Rgb b, Rgb c) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 0.5, b.r, b.g, b.b);
    cairo_pattern_add_color_stop_rgb(p, 1, c.r, c.g, c.b);
    return p;
}

// Consumes both the current path and the pattern. cairo keeps its own reference while the pattern
// is the source, so destroying it here is what releases the caller's share.
void FillWith(cairo_t* cr, cairo_pattern_t* pattern) {
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// Copies the path first because each stroke clears it. Halos go from widest (width + 2*layers)
// down to width + 2, each at alpha 0.18 so they build up towards the line, then the core goes on
// top in a lighter shade. With width 8 and 3 layers, the halos are 14, 12 and 10 wide. The path
// ends empty.
void StrokeGlow(cairo_t* cr, Rgb c, double width, int layers) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = layers; i >= 1; --i) {
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        SetColour(cr, c, 0.18);
        cairo_set_line_width(cr, width + i * 2.0);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    SetColour(cr, Lighter(c, 0.35));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

// Fades from alpha at the centre to clear at the radius. The circle is appended to the current
// path, so any leftover path would be filled as well.
void SoftDot(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void UseFont(cairo_t* cr, const Font& font) {
    cairo_select_font_face(cr, font.face, font.italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.size);
}

// Returns the x advance rather than the ink width, so the glyph spacing is included. Calling it
// also leaves the font selected on cr.
double TextWidth(cairo_t* cr, const Font& font, const std::string& text) {
    UseFont(cr, font);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

// Scales the size by room over width, so text 200 wide in 150 of room gets 0.75 of the size. It
// never enlarges the text and leaves zero-width text alone.
Font FitFont(cairo_t* cr, Font font, const std::string& text, double width) {
    const double w = TextWidth(cr, font, text);
    if (w > width && w > 0) font.size *= width / w;
    return font;
}

// Measures before building the path because the start point moves left by w*align. Stroking with
// preserve before filling puts the outline under the fill, so only its outer half shows.
void OutlinedText(cairo_t* cr, const Font& font, const std::string& text, double x, double y, double align,
                  cairo_pattern_t* fill, double outline, Rgb outlineColour) {
    const double w = TextWidth(cr, font, text);
    cairo_new_path(cr);
    cairo_move_to(cr, x - w * align, y);
    cairo_text_path(cr, text.c_str());
    if (outline > 0) {
        SetColour(cr, outlineColour);
        cairo_set_line_width(cr, outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

// show_text moves the current point; clearing the path afterwards means the next shape does not
// start from there.
void PlainText(cairo_t* cr, const Font& font, const std::string& text, double x, double y, double align, Rgb c) {
    const double w = TextWidth(cr, font, text);
    cairo_move_to(cr, x - w * align, y);
    SetColour(cr, c);
    cairo_show_text(cr, text.c_str());
    cairo_new_path(cr);
}

// Runs from 0.75 of the size above the baseline down to the baseline. With size 40 at baseline
// 100, the gradient spans y 70 to 100.
cairo_pattern_t* TextGradient(const Font& font, double baseline, Rgb top, Rgb bottom) {
    return Gradient(0, baseline - font.size * 0.75, 0, baseline, top, bottom);
}

// Performs a linear congruential step, wrapping in unsigned arithmetic. It then takes the 24 bits
// above the lowest 8 and divides by 2^24, so the result lies in [0, 1).
double SkinRandom::Next() {
    state = state * 1103515245u + 12345u;
    return ((state >> 8) & 0xFFFFFF) / double(0x1000000);
}

// The same seed draws the same picture. Each light draws x, y, radius and alpha in that order, so
// an extra Next call would shift every later light.
void PaintStageBackdrop(cairo_t* cr, double w, double h, Rgb top, Rgb bottom, unsigned seed) {
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, Gradient(0, 0, 0, h, top, bottom));
    SkinRandom random{seed};
    // Soft stage lights.
    for (int i = 0; i < 18; ++i) {
        const double x = random.Next() * w;
        const double y = random.Next() * h;
        const double r = 20 + random.Next() * 70;
        const Rgb c = (i % 3 == 0) ? kCyan : (i % 3 == 1 ? kMagenta : kIndigo);
        SoftDot(cr, x, y, r, c, 0.10 + random.Next() * 0.08);
    }
    // A perspective floor grid in the lower third.
    cairo_set_line_width(cr, 1);
    // Near the horizon the floor lines are 14 apart around the centre; at the bottom they fan out
    // to w/7 apart.
    const double horizon = h * 0.62;
    for (int i = -12; i <= 12; ++i) {
        cairo_move_to(cr, w / 2 + i * 14, horizon);
        cairo_line_to(cr, w / 2 + i * w / 7, h);
    }
    for (int i = 0; i < 9; ++i) {
        const double t = std::pow(i / 8.0, 1.8);
        cairo_move_to(cr, 0, horizon + (h - horizon) * t);
        cairo_line_to(cr, w, horizon + (h - horizon) * t);
    }
    // The fan and the crosslines build one path and are stroked together.
    SetColour(cr, kCyan, 0.10);
    cairo_stroke(cr);
    // Diagonal light streaks.
    for (int i = 0; i < 4; ++i) {
        const double x = w * (0.1 + 0.25 * i);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 60, 0);
        cairo_line_to(cr, x - 140, h);
        cairo_line_to(cr, x - 200, h);
        cairo_close_path(cr);
        SetColour(cr, kWhite, 0.025);
        cairo_fill(cr);
    }
}

// Reads each pixel as a 32-bit 0xAARRGGBB word from the image surface, so alpha plays no part in
// the test. A dark pixel becomes fully transparent black. The flush before the raw access and
// mark_dirty after it keep cairo's view of the pixels in step.
void SnapDarkToKey(cairo_t* cr, int threshold) {
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        // Rows start at multiples of stride, which can exceed width * 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const int brightest = std::max({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
            if (brightest < threshold) row[x] = 0;
        }
    }
    cairo_surface_mark_dirty(surface);
}
