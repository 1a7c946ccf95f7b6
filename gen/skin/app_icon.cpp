// The application icon: a plectrum over the five lane gems on the house's navy and neon. Drawn as
// vector shapes at each size rather than scaled down from one picture, so small sizes stay sharp.
#include "gen/skin/app_icon.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "gen/skin/paint.h"

namespace {

// Everything is laid out on a 512-unit square; the canvas scales it to the size asked for.
constexpr double kUnits = 512;

void IconBackdrop(cairo_t* cr) {
    RoundRect(cr, 24, 24, 464, 464, 96);
    FillWith(cr, Gradient3(0, 24, 0, 488, kIndigo, kNavy, kInk));
    // The play field's lanes, converging towards the top as they do on the screen.
    for (int lane = 0; lane < 5; ++lane) {
        const double bottomX = 96 + lane * 80;
        const double topX = 196 + lane * 30;
        cairo_move_to(cr, bottomX, 470);
        cairo_line_to(cr, topX, 40);
        SetColour(cr, kLane[lane], 0.35);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
    SoftDot(cr, 256, 230, 220, kMagenta, 0.35);
    RoundRect(cr, 30, 30, 452, 452, 90);
    StrokeGlow(cr, kCyan, 8, 3);
}

void PlectrumPath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 256, 78);
    cairo_curve_to(cr, 340, 78, 404, 92, 404, 160);
    cairo_curve_to(cr, 404, 236, 306, 330, 256, 366);
    cairo_curve_to(cr, 206, 330, 108, 236, 108, 160);
    cairo_curve_to(cr, 108, 92, 172, 78, 256, 78);
    cairo_close_path(cr);
}

void Plectrum(cairo_t* cr) {
    PlectrumPath(cr);
    SetColour(cr, Rgb8(60, 6, 40));
    cairo_set_line_width(cr, 20);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    FillWith(cr, Gradient3(0, 78, 0, 366, Rgb8(255, 230, 250), kMagenta, Darker(kMagenta, 0.5)));
    // A gloss across the top, as on the note heads.
    cairo_save(cr);
    PlectrumPath(cr);
    cairo_clip(cr);
    cairo_arc(cr, 256, -140, 330, 0, 2 * M_PI);
    SetColour(cr, kWhite, 0.3);
    cairo_fill(cr);
    cairo_restore(cr);
    const Font letter{"DejaVu Sans", 190, true, true};
    OutlinedText(cr, letter, "P", 262, 286, 0.5, TextGradient(letter, 286, kWhite, Rgb8(160, 230, 255)), 14,
                 Rgb8(16, 10, 56));
}

// One lane's note head: a rounded bar with a dark rim, a lit gradient and a gloss on its upper half.
void LaneGem(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    RoundRect(cr, x, y, w, h, h / 2);
    SetColour(cr, Darker(c, 0.35));
    cairo_fill(cr);
    RoundRect(cr, x + 4, y + 4, w - 8, h - 8, (h - 8) / 2);
    FillWith(cr, Gradient3(0, y + 4, 0, y + h - 4, Lighter(c, 0.55), c, Darker(c, 0.6)));
    RoundRect(cr, x + 10, y + 7, w - 20, (h - 14) / 2, (h - 14) / 4);
    SetColour(cr, kWhite, 0.45);
    cairo_fill(cr);
}

void LaneGems(cairo_t* cr) {
    for (int lane = 0; lane < 5; ++lane) {
        SoftDot(cr, 96 + lane * 80, 412, 52, kLane[lane], 0.5);
    }
    for (int lane = 0; lane < 5; ++lane) {
        LaneGem(cr, 62 + lane * 80, 392, 68, 40, kLane[lane]);
    }
}

}  // namespace

void PaintAppIcon(cairo_t* cr, int sizePx) {
    cairo_save(cr);
    cairo_scale(cr, sizePx / kUnits, sizePx / kUnits);
    IconBackdrop(cr);
    Plectrum(cr);
    LaneGems(cr);
    cairo_restore(cr);
}

bool GenerateAppIcons(const std::string& outDir) {
    const std::filesystem::path dir = std::filesystem::path(outDir) / "icons";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    bool ok = true;
    for (const int sizePx : kAppIconSizesPx) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sizePx, sizePx);
        cairo_t* cr = cairo_create(surface);
        PaintAppIcon(cr, sizePx);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const std::filesystem::path path = dir / ("plektoravx-" + std::to_string(sizePx) + ".png");
        const bool written = drawn && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        if (!written) std::fprintf(stderr, "icons: could not draw or write %s\n", path.c_str());
        ok = written && ok;
    }
    return ok;
}
