// Cairo drawings of the song pictures and movie frames.
#include "gen/songs/pictures.h"

#include <cairo.h>

#include <cmath>
#include <random>

namespace {

// The shapes use pi for full-circle arcs (2π) and for the angle of the looping movie motion.
constexpr double kPi = 3.14159265358979323846;
// Song pictures are square, 256 pixels on a side.
constexpr int kPictureSize = 256;

// Components run from 0 to 1, as Cairo's colour calls expect.
struct Rgb {
    double r, g, b;
};

// Cairo surface over caller memory (movie frames) or its own (pictures); destroyed on every path.
struct Canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Draws straight into the caller's buffer, whose rows are width × 4 bytes with no padding.
    Canvas(uint32_t* argb, int width, int height) {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb), CAIRO_FORMAT_ARGB32,
                                                      width, height, width * 4);
        cr = cairo_create(surface);
    }
    // Cairo allocates this surface itself; it starts fully transparent.
    Canvas(int width, int height) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cr = cairo_create(surface);
    }
    // The context is destroyed before the surface it draws on.
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The gradient runs from top at y = 0 to bottom at y = h.
void VerticalGradient(cairo_t* cr, double w, double h, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Alpha falls from the given value at the centre to zero at the radius; the arc limits the fill to
// that circle.
void Glow(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// flicker scales only the halo's alpha. The body is an ellipse 0.75 as wide as it is tall, and
// dark caps sit above and below it.
void Lantern(cairo_t* cr, double x, double y, double size, double flicker) {
    Glow(cr, x, y, size * 2.6, {1.0, 0.55, 0.15}, 0.35 * flicker);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The bright centre sits 0.2 × size below the middle of the body.
    cairo_pattern_t* body = cairo_pattern_create_radial(0, size * 0.2, 0, 0, 0, size);
    cairo_pattern_add_color_stop_rgb(body, 0, 1.0, 0.92, 0.6);
    cairo_pattern_add_color_stop_rgb(body, 0.6, 1.0, 0.6, 0.2);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.75, 0.25, 0.1);
    cairo_set_source(cr, body);
    // The scale takes effect only between save and restore, so the caps drawn afterwards are not
    // squeezed.
    cairo_scale(cr, 0.75, 1.0);
    cairo_arc(cr, 0, 0, size, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.25, 0.12, 0.05);
    // The top cap spans y - 1.05·size to y - 0.9·size; the bottom cap mirrors it at y + 0.9·size.
    cairo_rectangle(cr, x - size * 0.35, y - size * 1.05, size * 0.7, size * 0.15);
    cairo_rectangle(cr, x - size * 0.35, y + size * 0.9, size * 0.7, size * 0.15);
    cairo_fill(cr);
}

void DrawNeonGrid(cairo_t* cr, double s) {
    VerticalGradient(cr, s, s, {0.08, 0.02, 0.2}, {0.35, 0.05, 0.35});
    // A striped sun on the horizon.
    cairo_save(cr);
    // Clipping to the upper 58% shows only the top half of the sun, whose centre lies on the
    // horizon.
    cairo_rectangle(cr, 0, 0, s, s * 0.58);
    cairo_clip(cr);
    cairo_pattern_t* sun = cairo_pattern_create_linear(0, s * 0.2, 0, s * 0.58);
    cairo_pattern_add_color_stop_rgb(sun, 0, 1.0, 0.85, 0.3);
    cairo_pattern_add_color_stop_rgb(sun, 1, 1.0, 0.2, 0.55);
    cairo_set_source(cr, sun);
    cairo_arc(cr, s / 2, s * 0.58, s * 0.3, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(sun);
    cairo_set_source_rgb(cr, 0.2, 0.03, 0.3);
    // Five stripes grow downwards. i = 4, for example, lies at 0.552·s and is 6.8 pixels high.
    for (int i = 0; i < 5; ++i) cairo_rectangle(cr, 0, s * (0.44 + i * 0.028), s, 2 + i * 1.2);
    cairo_fill(cr);
    cairo_restore(cr);
    // Perspective floor grid.
    cairo_set_source_rgb(cr, 0.05, 0.0, 0.12);
    cairo_rectangle(cr, 0, s * 0.58, s, s * 0.42);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgba(cr, 0.2, 0.9, 1.0, 0.85);
    // Seventeen lines fan out from spacing 0.03·s at the horizon to 0.2·s at the bottom; the outer
    // ones leave the picture.
    for (int i = -8; i <= 8; ++i) {
        cairo_move_to(cr, s / 2 + i * s * 0.03, s * 0.58);
        cairo_line_to(cr, s / 2 + i * s * 0.2, s);
    }
    for (int j = 1; j < 9; ++j) {
        // The power 1.8 bunches the lines near the horizon. j = 1 lands at about 0.59·s and j = 8
        // at the bottom edge.
        const double y = s * 0.58 + s * 0.42 * std::pow(j / 8.0, 1.8);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, s, y);
    }
    // A single stroke draws every grid line added above.
    cairo_stroke(cr);
}

// Cairo's paint call covers the whole surface with the radial background.
void DrawGoldenWind(cairo_t* cr, double s) {
    cairo_pattern_t* bg = cairo_pattern_create_radial(s * 0.7, s * 0.3, 10, s * 0.5, s * 0.5, s * 0.8);
    cairo_pattern_add_color_stop_rgb(bg, 0, 1.0, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgb(bg, 0.5, 0.85, 0.35, 0.08);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.25, 0.05, 0.02);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Nine strands run from y = 0.15·s to 0.79·s. Their widths cycle through 2, 4 and 6, and alpha
    // rises from 0.25 to 0.73.
    for (int i = 0; i < 9; ++i) {
        const double y = s * (0.15 + i * 0.08);
        cairo_set_line_width(cr, 2.0 + (i % 3) * 2.0);
        cairo_set_source_rgba(cr, 1.0, 0.95, 0.7, 0.25 + 0.06 * i);
        // Strands start and end 10 pixels beyond the edges, so their round caps fall outside the
        // picture.
        cairo_move_to(cr, -10, y + 30);
        cairo_curve_to(cr, s * 0.3, y - 40, s * 0.6, y + 50, s + 10, y - 20);
        cairo_stroke(cr);
    }
    // A stylised plectrum.
    cairo_save(cr);
    cairo_translate(cr, s * 0.5, s * 0.42);
    cairo_rotate(cr, -0.3);
    // The outline is two mirrored Bézier curves from the top point down to the bottom point.
    cairo_move_to(cr, 0, -s * 0.2);
    cairo_curve_to(cr, s * 0.22, -s * 0.2, s * 0.18, s * 0.05, 0, s * 0.2);
    cairo_curve_to(cr, -s * 0.18, s * 0.05, -s * 0.22, -s * 0.2, 0, -s * 0.2);
    cairo_pattern_t* pick = cairo_pattern_create_linear(-s * 0.2, -s * 0.2, s * 0.2, s * 0.2);
    cairo_pattern_add_color_stop_rgb(pick, 0, 0.95, 0.2, 0.1);
    cairo_pattern_add_color_stop_rgb(pick, 1, 0.45, 0.0, 0.05);
    cairo_set_source(cr, pick);
    // The fill keeps its path so the same outline can be stroked.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pick);
    cairo_set_source_rgba(cr, 1, 0.9, 0.6, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawLanternScene(cairo_t* cr, double w, double h, double t) {
    VerticalGradient(cr, w, h, {0.02, 0.03, 0.12}, {0.12, 0.08, 0.25});
    // A fixed seed, reset on every call, gives every frame the same stars and lantern parameters,
    // so only t moves them. Each star takes three draws, so adding a draw shifts all later values.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
        const double x = u(rng) * w;
        const double y = u(rng) * h * 0.7;
        const double twinkle = 0.5 + 0.5 * std::sin(t * 2.0 + i);
        cairo_set_source_rgba(cr, 1, 1, 0.9, 0.3 + 0.5 * twinkle);
        cairo_arc(cr, x, y, 0.6 + u(rng), 0, 2 * kPi);
        cairo_fill(cr);
    }
    // Water at the bottom with the lanterns' reflections.
    cairo_set_source_rgb(cr, 0.03, 0.04, 0.1);
    cairo_rectangle(cr, 0, h * 0.8, w, h * 0.2);
    cairo_fill(cr);
    for (int i = 0; i < 9; ++i) {
        const double speed = 0.03 + 0.02 * u(rng);
        const double phase = u(rng);
        // cycle is the lantern's rise from 0 to 1; it wraps back to the water.
        const double cycle = std::fmod(phase + t * speed, 1.0);
        const double x = w * (0.08 + 0.84 * u(rng)) + std::sin(t * 0.6 + i) * w * 0.02;
        // y moves from 0.85·h at cycle 0 to -0.1·h at cycle 1, so the lantern leaves the top
        // before it wraps.
        const double y = h * 0.85 - cycle * h * 0.95;
        // The lantern shrinks to 60% of its size as it rises.
        const double size = h * (0.035 + 0.03 * u(rng)) * (1.0 - cycle * 0.4);
        Lantern(cr, x, y, size, 0.85 + 0.15 * std::sin(t * 9.0 + i * 3));
        cairo_set_source_rgba(cr, 1.0, 0.6, 0.2, 0.25 * (1 - cycle));
        // The reflection on the water fades as its lantern rises.
        cairo_rectangle(cr, x - size * 0.5, h * 0.82 + cycle * 4, size, 2);
        cairo_fill(cr);
    }
}

void DrawCircuit(cairo_t* cr, double s) {
    VerticalGradient(cr, s, s, {0.0, 0.12, 0.1}, {0.0, 0.03, 0.05});
    // A fixed seed draws the same circuit every time.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 15);
    cairo_set_line_width(cr, 2.5);
    for (int i = 0; i < 26; ++i) {
        // Starting points lie on a 16 × 16 grid of cells s/16 wide.
        double x = cell(rng) * s / 16;
        double y = cell(rng) * s / 16;
        cairo_set_source_rgba(cr, 0.2, 1.0, 0.6, 0.6);
        cairo_move_to(cr, x, y);
        for (int k = 0; k < 4; ++k) {
            (k % 2 == 0 ? x : y) += (cell(rng) - 8) * s / 40;
            cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        // A dot marks the end of each trace.
        cairo_arc(cr, x, y, 4, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // A glowing chip in the middle with its pins.
    Glow(cr, s * 0.5, s * 0.42, s * 0.45, {0.2, 1.0, 0.8}, 0.45);
    const double c = s * 0.5, half = s * 0.16, top = s * 0.42;
    cairo_set_source_rgb(cr, 0.4, 0.95, 0.8);
    cairo_set_line_width(cr, 3);
    // Seven pins per axis, spaced half/4 apart, extend 10 pixels beyond the chip. They are drawn
    // before the chip body, which covers their middles.
    for (int k = -3; k <= 3; ++k) {
        const double off = k * half / 4;
        cairo_move_to(cr, c + off, top - half - 10);
        cairo_line_to(cr, c + off, top + half + 10);
        cairo_move_to(cr, c - half - 10, top + off);
        cairo_line_to(cr, c + half + 10, top + off);
    }
    cairo_stroke(cr);
    cairo_pattern_t* chip = cairo_pattern_create_linear(c - half, top - half, c + half, top + half);
    cairo_pattern_add_color_stop_rgb(chip, 0, 0.15, 0.2, 0.25);
    cairo_pattern_add_color_stop_rgb(chip, 1, 0.03, 0.05, 0.08);
    cairo_set_source(cr, chip);
    cairo_rectangle(cr, c - half, top - half, half * 2, half * 2);
    // The path is kept for the chip's light border.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(chip);
    cairo_set_source_rgb(cr, 0.5, 1.0, 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    Glow(cr, c, top, half * 0.7, {0.6, 1.0, 0.95}, 0.8);
}

void DrawTitle(cairo_t* cr, double s, const std::string& title, const std::string& subtitle) {
    // The dark band fades in from transparent at 0.72·s to alpha 0.8 at the bottom, behind the
    // text.
    cairo_pattern_t* band = cairo_pattern_create_linear(0, s * 0.72, 0, s);
    cairo_pattern_add_color_stop_rgba(band, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.4, 0, 0, 0, 0.65);
    cairo_pattern_add_color_stop_rgba(band, 1, 0, 0, 0, 0.8);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, 0, s * 0.72, s, s * 0.28);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    // Cairo's simple text API picks a substitute when no font of this name is installed.
    cairo_select_font_face(cr, "IPAPGothic", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = s * 0.11;
    cairo_text_extents_t ext;
    // The title shrinks by 8% per step until it fits in 90% of the width, or until the size falls
    // below 10. With s = 256 it starts at about 28.2.
    for (;;) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, title.c_str(), &ext);
        if (ext.width <= s * 0.9 || size < 10) break;
        size *= 0.92;
    }
    // Subtracting x_bearing centres the inked glyphs rather than the pen origin.
    const double x = (s - ext.width) / 2 - ext.x_bearing;
    const double y = s * 0.88;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, title.c_str());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_set_line_width(cr, 4);
    // The 4-pixel dark outline is stroked first and the white fill laid over it, so only the outer
    // half of the outline shows.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    // The subtitle keeps a fixed size and is not shrunk to fit.
    cairo_set_font_size(cr, s * 0.055);
    cairo_text_extents(cr, subtitle.c_str(), &ext);
    cairo_move_to(cr, (s - ext.width) / 2 - ext.x_bearing, s * 0.955);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.9);
    cairo_show_text(cr, subtitle.c_str());
}

}  // namespace

bool WriteSongPicture(const std::string& path, PictureMotif motif, const std::string& titleUtf8,
                      const std::string& subtitleUtf8) {
    Canvas canvas(kPictureSize, kPictureSize);
    cairo_t* cr = canvas.cr;
    const double s = kPictureSize;
    switch (motif) {
        case PictureMotif::NeonGrid: DrawNeonGrid(cr, s); break;
        case PictureMotif::GoldenWind: DrawGoldenWind(cr, s); break;
        // The still picture shows the lantern scene at t = 3 s.
        case PictureMotif::Lanterns: DrawLanternScene(cr, s, s, 3.0); break;
        case PictureMotif::Circuit: DrawCircuit(cr, s); break;
    }
    DrawTitle(cr, s, titleUtf8, subtitleUtf8);
    // Flushes pending drawing before the PNG is written from the surface.
    cairo_surface_flush(canvas.surface);
    return cairo_surface_write_to_png(canvas.surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void DrawLanternMovieFrame(double t, uint32_t* argb, int width, int height) {
    Canvas canvas(argb, width, height);
    DrawLanternScene(canvas.cr, width, height, t);
    // Flushes so that all drawing has reached the caller's buffer before it is encoded.
    cairo_surface_flush(canvas.surface);
}

void DrawDefaultMovieFrame(double t, double loopSeconds, uint32_t* argb, int width, int height) {
    Canvas canvas(argb, width, height);
    cairo_t* cr = canvas.cr;
    const double w = width;
    const double h = height;
    const double a = 2 * kPi * t / loopSeconds;  // one turn per loop keeps the loop seamless
    VerticalGradient(cr, w, h, {0.02, 0.02, 0.08}, {0.06, 0.02, 0.12});
    // Five slow light beams in the lane colours.
    static const Rgb lane[5] = {{0.9, 0.15, 0.15}, {0.15, 0.85, 0.3}, {0.2, 0.4, 1.0}, {0.95, 0.85, 0.15}, {0.8, 0.25, 0.9}};
    for (int i = 0; i < 5; ++i) {
        // Beams spread across 0.1 to 0.9 of the width and sway by ±0.06·w.
        const double x = w * (0.1 + 0.2 * i) + std::sin(a + i * 1.3) * w * 0.06;
        // cos(2a) makes two whole turns per loop, so the motion still lines up at the seam.
        const double y = h * 0.5 + std::cos(a * 2 + i) * h * 0.25;
        Glow(cr, x, y, h * 0.35, lane[i], 0.22);
    }
    // Streaks that travel upwards, as notes do on the field.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 24; ++i) {
        // Because 7 and 24 share no factor, i·7 mod 24 visits each of the 24 columns once.
        const double lanePos = (i * 7 % 24) / 24.0;
        // Each streak crosses the screen 1, 2 or 3 whole times per loop, which keeps the loop
        // seamless; i/24 staggers their starts.
        const double travel = std::fmod(i / 24.0 + t / loopSeconds * ((i % 3) + 1), 1.0);
        // y runs from 1.1·h to -0.2·h, so a streak 0.12·h long is off-screen at both ends of its
        // wrap.
        const double y = h * (1.1 - travel * 1.3);
        const Rgb c = lane[i % 5];
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
        // Line widths cycle through 2, 3 and 4 pixels.
        cairo_set_line_width(cr, 2 + i % 3);
        cairo_move_to(cr, w * lanePos + 6, y);
        cairo_line_to(cr, w * lanePos + 6, y + h * 0.12);
        cairo_stroke(cr);
    }
    cairo_surface_flush(canvas.surface);
}
