// Painters of the five-button play field: notes, bodies, marks, explosions, judgement words, gauge, frame.
#include <cmath>

#include "gen/skin/paint.h"
#include "gen/skin/painters.h"

namespace {

// A glossy gem: dark rim, lane-colour body, light top half, white glint.
void Gem(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    // The rim is a pill shape, with a corner radius of half the height. The body is inset 1 pixel
    // and uses a three-stop gradient from light, through the lane colour, to dark. The glint
    // covers about the top half.
    RoundRect(cr, x, y, w, h, h / 2);
    SetColour(cr, Darker(c, 0.35));
    cairo_fill(cr);
    RoundRect(cr, x + 1, y + 1, w - 2, h - 2, (h - 2) / 2);
    FillWith(cr, Gradient3(0, y + 1, 0, y + h - 1, Lighter(c, 0.55), c, Darker(c, 0.6)));
    RoundRect(cr, x + 3, y + 2, w - 6, (h - 4) / 2, (h - 4) / 4);
    SetColour(cr, kWhite, 0.45);
    cairo_fill(cr);
}

}  // namespace

void PaintNoteHead(cairo_t* cr, const SkinImage& image, int lane) {
    Gem(cr, 0, 0, image.width, image.height, kLane[lane]);
}

void PaintBoostedHead(cairo_t* cr, const SkinImage& image, int lane) {
    const double w = image.width, h = image.height;
    // The glow dot is drawn first so that the gem and its white outline lie over it. Its radius of
    // 0.62 of the width lets it spread beyond the gem.
    SoftDot(cr, w / 2, h / 2, w * 0.62, Lighter(kLane[lane], 0.3), 0.75);
    // The gem is a fixed 24 by 12 at (1,6), smaller than the picture, which leaves room for the
    // glow around it.
    Gem(cr, 1, 6, 24, 12, Lighter(kLane[lane], 0.25));
    // The outline is offset by half a pixel and made 1 pixel larger than the gem, so the 1-pixel
    // stroke stays crisp and just outside it.
    RoundRect(cr, 0.5, 5.5, 25, 13, 6.5);
    SetColour(cr, kWhite, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void PaintOpenNote(cairo_t* cr, const SkinImage& image, bool boosted) {
    const double w = image.width, h = image.height;
    // The boosted note shifts the bar by (1,6) to leave room for the glow, the same offset
    // PaintBoostedHead uses.
    const double y = boosted ? 6 : 0;
    const double x = boosted ? 1 : 0;
    if (boosted) {
        // Six glow dots, 22 pixels apart from x 12, run along the bar.
        for (int i = 0; i < 6; ++i) SoftDot(cr, 12 + i * 22, h / 2, 22, Lighter(kLane[4], 0.4), 0.6);
    }
    RoundRect(cr, x, y, 130, 12, 6);
    SetColour(cr, Darker(kLane[4], 0.3));
    cairo_fill(cr);
    RoundRect(cr, x + 1, y + 1, 128, 10, 5);
    cairo_pattern_t* across = cairo_pattern_create_linear(x, 0, x + 130, 0);
    for (int lane = 0; lane < 5; ++lane) {
        const Rgb c = Lighter(kLane[lane], 0.15);
        // The stops fall at 0.1, 0.3, 0.5, 0.7 and 0.9, so each lane colour sits at the centre of
        // its fifth of the 130-pixel bar.
        cairo_pattern_add_color_stop_rgb(across, 0.1 + lane * 0.2, c.r, c.g, c.b);
    }
    FillWith(cr, across);
    RoundRect(cr, x + 4, y + 2, 122, 4, 2);
    SetColour(cr, kWhite, 0.5);
    cairo_fill(cr);
    if (boosted) {
        RoundRect(cr, x - 0.5, y - 0.5, 131, 13, 6.5);
        SetColour(cr, kWhite, 0.9);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    (void)w;
}

void PaintLongBodies(cairo_t* cr, const SkinImage& image) {
    ForEachCell(cr, image, [&](int lane, int cw, int ch) {
        // A beam 14 pixels wide in the middle of the 24-pixel lane; every row alike so it tiles.
        cairo_pattern_t* across = cairo_pattern_create_linear(5, 0, 19, 0);
        const Rgb c = kLane[lane];
        const Rgb edge = Darker(c, 0.45);
        const Rgb core = Lighter(c, 0.5);
        cairo_pattern_add_color_stop_rgb(across, 0, edge.r, edge.g, edge.b);
        cairo_pattern_add_color_stop_rgb(across, 0.35, c.r, c.g, c.b);
        cairo_pattern_add_color_stop_rgb(across, 0.5, core.r, core.g, core.b);
        cairo_pattern_add_color_stop_rgb(across, 0.65, c.r, c.g, c.b);
        cairo_pattern_add_color_stop_rgb(across, 1, edge.r, edge.g, edge.b);
        cairo_rectangle(cr, 5, 0, 14, ch);
        FillWith(cr, across);
        (void)cw;
    });
}

void PaintWailingMark(cairo_t* cr, const SkinImage& image, int type) {
    const double w = image.width;
    const Rgb colours[] = {kCyan, kMagenta, Rgb8(255, 150, 40)};
    // The type must be 1, 2 or 3, because it is reduced by 1 to index colours. Type 2 draws a
    // zigzag, and types 1 and 3 draw three chevrons.
    const Rgb c = colours[type - 1];
    cairo_set_line_width(cr, 3);
    if (type == 2) {
        cairo_move_to(cr, 3, 6);
        for (int i = 0; i < 4; ++i) {
            // The zigzag starts at (3,6) and swings between x w - 4 and 4 at y 10, 15.5, 21 and
            // 26.5. It then ends at the centre, at y 29.
            cairo_line_to(cr, (i % 2 == 0) ? w - 4 : 4, 10 + i * 5.5);
        }
        cairo_line_to(cr, w / 2, 29);
    } else {
        // The value of dir decides which way the chevrons point. For type 1, dir is -1, so the
        // centres come out at 8, 16 and 24 and each apex at yc - 3 is above its arms, pointing up.
        // Type 3 reverses both the order and the apex, pointing down.
        const double dir = type == 1 ? -1 : 1;
        for (int i = 0; i < 3; ++i) {
            const double yc = 16 + (i - 1) * 8 * dir * -1;
            cairo_move_to(cr, 3, yc - dir * 4);
            cairo_line_to(cr, w / 2, yc + dir * 3);
            cairo_line_to(cr, w - 3, yc - dir * 4);
        }
    }
    StrokeGlow(cr, c, 2.2, 2);
}

void PaintExplosions(cairo_t* cr, const SkinImage& image) {
    ForEachCell(cr, image, [&](int lane, int cw, int ch) {
        const double cx = cw / 2.0, cy = ch / 2.0;
        const Rgb c = kLane[lane];
        SoftDot(cr, cx, cy, 30, c, 0.9);
        // Star rays.
        for (int i = 0; i < 12; ++i) {
            // Odd rays are turned a further 0.12 radians and are shorter, 20 against 29, so that
            // long and short rays alternate.
            const double a = i * M_PI / 6 + (i % 2) * 0.12;
            const double len = (i % 2 == 0) ? 29 : 20;
            // Each ray is a thin triangle. Its base is at radius 6, spread 0.09 radians either
            // side of the ray's angle, and its tip is at full length. All twelve are filled in one
            // call.
            cairo_move_to(cr, cx + std::cos(a + 0.09) * 6, cy + std::sin(a + 0.09) * 6);
            cairo_line_to(cr, cx + std::cos(a) * len, cy + std::sin(a) * len);
            cairo_line_to(cr, cx + std::cos(a - 0.09) * 6, cy + std::sin(a - 0.09) * 6);
            cairo_close_path(cr);
        }
        SetColour(cr, Lighter(c, 0.45), 0.9);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, 17, 0, 2 * M_PI);
        SetColour(cr, Lighter(c, 0.6), 0.9);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        SoftDot(cr, cx, cy, 12, kWhite, 1.0);
    });
    // This runs once, after every cell has been drawn.
    SnapDarkToKey(cr, 64);
}

void PaintNoteBack(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // The panel behind the lanes; the lanes sit at x 36..166 of this picture.
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(10, 12, 34), Rgb8(20, 14, 50)));
    // The lane area is 130 pixels wide from x 36. The five lanes are 24 pixels wide with 2-pixel
    // gaps, starting every 26 pixels.
    cairo_rectangle(cr, 36, 0, 130, h);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(8, 10, 26), Rgb8(16, 18, 46)));
    for (int lane = 0; lane < 5; ++lane) {
        cairo_rectangle(cr, 36 + lane * 26, 0, 24, h);
        const Rgb c = kLane[lane];
        FillWith(cr, Gradient(0, 0, 0, h, Darker(c, 0.05), Darker(c, 0.14)));
    }
    for (int side = 0; side < 2; ++side) {
        // The rails are 4 pixels wide, at x 32 to 36 and 166 to 170, so they sit just outside the
        // lane area on each side.
        const double x = side == 0 ? 32 : 166;
        cairo_rectangle(cr, x, 0, 4, h);
        FillWith(cr, Gradient(0, 0, 0, h, Darker(kCyan, 0.25), Darker(kMagenta, 0.4)));
    }
}

void PaintPlayBackground(cairo_t* cr, const SkinImage& image) {
    PaintStageBackdrop(cr, image.width, image.height, Rgb8(8, 10, 36), Rgb8(34, 16, 70), 7);
}

namespace {

// Holds one word of kWords, the text and its four colours. The colours are dimmed together during
// the fade.
struct WordStyle {
    const char* text;
    Rgb top, bottom, outline, glow;
};

// The table is indexed by judgeKind in PaintJudgementWord, so that kind must be 0 to 4. Entry 4 is
// the one that WordFrameFor makes sink instead of rise.
const WordStyle kWords[] = {
    {"PERFECT", Rgb8(255, 255, 220), Rgb8(255, 170, 20), Rgb8(120, 40, 8), Rgb8(255, 200, 60)},
    {"GREAT", Rgb8(230, 255, 255), Rgb8(40, 200, 255), Rgb8(10, 40, 110), Rgb8(60, 200, 255)},
    {"GOOD", Rgb8(235, 255, 230), Rgb8(70, 220, 90), Rgb8(10, 70, 30), Rgb8(80, 230, 100)},
    {"POOR", Rgb8(240, 225, 255), Rgb8(150, 90, 230), Rgb8(40, 20, 80), Rgb8(150, 100, 240)},
    {"MISS", Rgb8(235, 235, 245), Rgb8(130, 130, 150), Rgb8(90, 14, 20), Rgb8(200, 40, 50)},
};

// Animation of one cell: scale and brightness of the word, shine sweep position (negative: none).
struct WordFrame {
    // A shine of -1 means no sweep is drawn. A rise of 0 means the word stays at the cell centre.
    double scale = 1, bright = 1, shine = -1, rise = 0;
};

WordFrame WordFrameFor(int kind, int cell, int cells) {
    // Pop cells, hold cells, fade cells by sheet length: 12 (3, 7, 2), 5 (2, 1, 2), 6 (3, 1, 2). The word
    // grows in from small with an overshoot, holds with a shine sweeping across, then dims and drifts.
    const int pop = cells == 5 ? 2 : 3;
    // The last two cells are always fade cells, whatever the sheet length.
    const int fadeFrom = cells - 2;
    WordFrame f;
    if (cell < pop) {
        const double popScales3[] = {0.55, 1.16, 1.0};
        const double popScales2[] = {0.6, 1.12};
        f.scale = pop == 3 ? popScales3[cell] : popScales2[cell];
        f.bright = cell == 0 ? 0.6 : 1.0;
    } else if (cell < fadeFrom) {
        const int holdCells = fadeFrom - pop;
        // For 12 cells there are seven hold cells, 3 to 9, and the shine is (cell - 3) / 6, going
        // from 0 to 1. For 5 or 6 cells there is only one hold cell, and the shine is fixed at 0.5
        // so that it does not divide by zero.
        f.shine = holdCells > 1 ? (cell - pop) / double(holdCells - 1) : 0.5;
    } else {
        // The value t is 0.5 in the first fade cell and 1.0 in the second. That gives a brightness
        // of 0.675 then 0.35, and a scale of 1.03 then 1.06.
        const double t = (cell - fadeFrom + 1.0) / 2.0;
        f.bright = 1.0 - 0.65 * t;
        f.scale = 1.0 + 0.06 * t;
        // Kind 4 gets a negative rise. Since PaintJudgementWord subtracts the rise from the centre
        // y, that word sinks by up to 5 pixels while the others rise by up to 4.
        f.rise = kind == 4 ? -5 * t : 4 * t;
    }
    return f;
}

}  // namespace

void PaintJudgementWord(cairo_t* cr, const SkinImage& image, int judgeKind) {
    const WordStyle& style = kWords[judgeKind];
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        const WordFrame f = WordFrameFor(judgeKind, cell, image.cells);
        // The font starts at 0.46 of the cell height and is then shrunk so that the word fits in
        // the cell width less 22 pixels.
        Font font{"DejaVu Sans", ch * 0.46, true, true};
        font = FitFont(cr, font, style.text, cw - 22);
        cairo_translate(cr, cw / 2.0, ch / 2.0 - f.rise);
        cairo_scale(cr, f.scale, f.scale);
        // The baseline is put 0.36 of the font size below the translated centre, which roughly
        // centres the capitals on it.
        const double baseline = font.size * 0.36;
        // Underline swoosh.
        Slanted(cr, -cw * 0.40, baseline + 4, cw * 0.80, 3, 3);
        // The brightness factor is passed to Darker for every colour of the word, so fade cells
        // dim the swoosh, fill and outline together.
        SetColour(cr, Darker(style.glow, f.bright));
        cairo_fill(cr);
        OutlinedText(cr, font, style.text, 0, baseline, 0.5,
                     TextGradient(font, baseline, Darker(style.top, f.bright), Darker(style.bottom, f.bright)),
                     5, Darker(style.outline, f.bright));
        if (f.shine >= 0) {
            // A light band that sweeps across the word while it holds.
            const double x = -cw * 0.45 + f.shine * cw * 0.9;
            const double w = TextWidth(cr, font, style.text);
            // The text path starts at minus half the text width, which matches the centred anchor
            // of OutlinedText, so the band fills only the letter shapes.
            cairo_move_to(cr, -w / 2, baseline);
            cairo_text_path(cr, style.text);
            cairo_pattern_t* band = cairo_pattern_create_linear(x - 14, 0, x + 14, 0);
            cairo_pattern_add_color_stop_rgba(band, 0, 1, 1, 1, 0);
            cairo_pattern_add_color_stop_rgba(band, 0.5, 1, 1, 1, 0.75);
            cairo_pattern_add_color_stop_rgba(band, 1, 1, 1, 1, 0);
            cairo_set_source(cr, band);
            cairo_fill(cr);
            cairo_pattern_destroy(band);
        }
    });
    // Called once, after all the cells.
    SnapDarkToKey(cr, 24);
}

void PaintGaugeFrame(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 5);
    FillWith(cr, Gradient3(0, 0, 0, h, Rgb8(150, 160, 200), Rgb8(50, 56, 96), Rgb8(120, 130, 170)));
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 5);
    SetColour(cr, kCyan, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The slot the bar fills.
    cairo_rectangle(cr, 10, 3, 211, 21);
    SetColour(cr, Rgb8(10, 10, 24));
    cairo_fill(cr);
    cairo_rectangle(cr, 11, 4, 209, 19);
    FillWith(cr, Gradient(0, 4, 0, 23, Rgb8(16, 18, 40), Rgb8(30, 32, 60)));
    // A heart-shaped life mark on the left end.
    cairo_move_to(cr, 5.5, 18);
    cairo_curve_to(cr, 1, 13, 2, 8, 5.5, 10.5);
    cairo_curve_to(cr, 9, 8, 10, 13, 5.5, 18);
    SetColour(cr, Rgb8(255, 70, 110));
    cairo_fill(cr);
    // Right-end cap.
    RoundRect(cr, 222, 6, 5, 15, 2);
    SetColour(cr, kGold);
    cairo_fill(cr);
}

void PaintGaugeLettering(cairo_t* cr, const SkinImage& image) {
    const double w = image.width;
    // Scale marks every tenth above and below the bar (the bar occupies rows 4..22).
    for (int i = 1; i < 10; ++i) {
        // Each x is rounded down and then set on a pixel centre, so the 1-pixel marks stay sharp.
        // For w of 211 and i of 3, x is 63.5.
        const double x = std::floor(w * i / 10) + 0.5;
        cairo_move_to(cr, x, 4);
        // The mark at seven tenths is 6 pixels long, both top and bottom, while the others are 3
        // pixels.
        cairo_line_to(cr, x, i == 7 ? 10 : 7);
        cairo_move_to(cr, x, 23);
        cairo_line_to(cr, x, i == 7 ? 17 : 20);
    }
    SetColour(cr, Rgb8(235, 240, 255), 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const Font font{"DejaVu Sans", 11, true, true};
    OutlinedText(cr, font, "EXCITE", 5, 18, 0, TextGradient(font, 18, kWhite, Rgb8(200, 230, 255)), 2.5,
                 Rgb8(10, 14, 40));
}

void PaintGaugeBar(cairo_t* cr, const SkinImage& image, bool danger) {
    const double w = image.width, h = image.height;
    cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, w, 0);
    if (danger) {
        // The colour stops are given directly as values from 0 to 1, not through Rgb8.
        cairo_pattern_add_color_stop_rgb(across, 0, 0.55, 0.02, 0.08);
        cairo_pattern_add_color_stop_rgb(across, 1, 1.0, 0.25, 0.2);
    } else {
        cairo_pattern_add_color_stop_rgb(across, 0, 0.10, 0.75, 0.35);
        cairo_pattern_add_color_stop_rgb(across, 0.6, 0.75, 0.95, 0.2);
        cairo_pattern_add_color_stop_rgb(across, 1, 1.0, 0.80, 0.15);
    }
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, across);
    // Gloss on the top half and a darker foot.
    cairo_rectangle(cr, 0, 1, w, h * 0.42);
    SetColour(cr, kWhite, 0.35);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 4, w, 4);
    SetColour(cr, kInk, 0.3);
    cairo_fill(cr);
    // Segments.
    for (double x = 6; x < w; x += 7) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, h);
    }
    SetColour(cr, kInk, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void PaintDangerTile(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // Red hazard chevrons pointing down the strip, with a warning sign in the middle; repeats every 59 rows.
    for (int i = -1; i < 5; ++i) {
        // The steps of 14.75 are a quarter of 59, so four chevrons fit in each 59-row repeat. Each
        // chevron is 11 pixels tall.
        const double y = i * 14.75;
        cairo_move_to(cr, 1, y);
        cairo_line_to(cr, w / 2, y + 6);
        cairo_line_to(cr, w - 1, y);
        cairo_line_to(cr, w - 1, y + 5);
        cairo_line_to(cr, w / 2, y + 11);
        cairo_line_to(cr, 1, y + 5);
        cairo_close_path(cr);
    }
    SetColour(cr, Rgb8(210, 24, 44));
    cairo_fill(cr);
    cairo_arc(cr, w / 2, h / 2, 8, 0, 2 * M_PI);
    SetColour(cr, Rgb8(255, 220, 40));
    // Using fill_preserve keeps the circle path, so the same circle can be stroked again with its
    // dark edge.
    cairo_fill_preserve(cr);
    SetColour(cr, Rgb8(120, 10, 10));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const Font font{"DejaVu Sans", 12, true, false};
    PlainText(cr, font, "!", w / 2, h / 2 + 4.5, 0.5, Rgb8(120, 10, 10));
}

void PaintFire(cairo_t* cr, const SkinImage& image, int frame) {
    const double w = image.width, h = image.height;
    // The seed depends only on the frame, so each frame always draws the same flames and each
    // frame is different. The order of the Next calls in the loops below is part of the result:
    // reordering them changes every shape.
    SkinRandom random{101u + static_cast<unsigned>(frame) * 977u};
    // Tongues of flame rising from the bottom, swaying with the frame.
    for (int layer = 0; layer < 3; ++layer) {
        const Rgb c = layer == 0 ? Rgb8(200, 40, 10) : (layer == 1 ? Rgb8(255, 140, 20) : Rgb8(255, 235, 120));
        // The three layers shrink to 1, 0.72 and 0.44 of the full size, so the yellow innermost
        // layer is the shortest and the narrowest.
        const double shrink = 1.0 - layer * 0.28;
        for (int i = 0; i < 7; ++i) {
            // The seven tongues are spread evenly from 0.12 to 0.88 of the width.
            const double base = w * (0.12 + 0.76 * i / 6.0);
            const double top = h * (1 - shrink * (0.55 + 0.4 * random.Next()));
            // The sway has a random part plus a sine of the frame, so the flames move smoothly
            // from frame to frame on top of the random shape.
            const double sway = (random.Next() - 0.5) * 22 + std::sin(frame * 2.1 + i) * 8;
            const double half = 10 * shrink + 4;
            cairo_move_to(cr, base - half, h);
            cairo_curve_to(cr, base - half, h - (h - top) * 0.5, base + sway - half * 0.4, top + 20, base + sway, top);
            cairo_curve_to(cr, base + sway + half * 0.3, top + 22, base + half, h - (h - top) * 0.45, base + half, h);
            cairo_close_path(cr);
        }
        // All seven tongues of a layer are filled together with one vertical gradient, which runs
        // from darker near the top to the layer colour at the foot.
        cairo_pattern_t* p = Gradient(0, h * 0.2, 0, h, Darker(c, 0.55), c);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    SoftDot(cr, w / 2, h, w * 0.55, Rgb8(255, 180, 60), 0.5);
}

void PaintLaneFrame(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // Lanes run at x 21..151 of this picture, from y 22 (the lane heads at 30) to about 422.
    for (int side = 0; side < 2; ++side) {
        // The rails are 10 pixels wide, at x 9 and 153, either side of the lanes at 21 to 151.
        const double x = side == 0 ? 9 : 153;
        RoundRect(cr, x, 18, 10, h - 30, 4);
        FillWith(cr, Gradient3(x, 0, x + 10, 0, Rgb8(40, 50, 110), Rgb8(150, 170, 240), Rgb8(40, 50, 110)));
        cairo_move_to(cr, x + 5, 26);
        cairo_line_to(cr, x + 5, h - 20);
        StrokeGlow(cr, side == 0 ? kCyan : kMagenta, 1.2, 2);
    }
    // Top cap with the game's mark.
    RoundRect(cr, 4, 2, w - 8, 22, 8);
    FillWith(cr, Gradient(0, 2, 0, 24, Rgb8(70, 60, 150), Rgb8(20, 18, 60)));
    RoundRect(cr, 4.5, 2.5, w - 9, 21, 8);
    SetColour(cr, kCyan, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const Font font{"DejaVu Sans", 11, true, true};
    OutlinedText(cr, font, "PLEKTORA VX", w / 2, 17, 0.5, TextGradient(font, 17, kWhite, kCyan), 0, kInk);
    // Bottom cap.
    RoundRect(cr, 4, h - 16, w - 8, 14, 6);
    FillWith(cr, Gradient(0, h - 16, 0, h - 2, Rgb8(60, 50, 130), Rgb8(16, 14, 48)));
    for (int lane = 0; lane < 5; ++lane) {
        // Each dot is at 21 + lane × 26 + 12, the centre of its 24-pixel lane.
        cairo_arc(cr, 21 + lane * 26 + 12, h - 9, 3, 0, 2 * M_PI);
        SetColour(cr, kLane[lane]);
        cairo_fill(cr);
    }
}

void PaintJudgeLine(cairo_t* cr, const SkinImage& image) {
    const double w = image.width;
    // A solid 2-pixel white line is drawn at y 15 to 17, then a cyan glow is stroked along its
    // centre at y 16.
    cairo_rectangle(cr, 6, 15, w - 12, 2);
    SetColour(cr, kWhite);
    cairo_fill(cr);
    cairo_move_to(cr, 6, 16);
    cairo_line_to(cr, w - 6, 16);
    StrokeGlow(cr, kCyan, 2, 5);
    // End brackets.
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? 3 : w - 3;
        // The value d makes each bracket's arms point inward from its end of the line.
        const double d = side == 0 ? 1 : -1;
        cairo_move_to(cr, x + d * 6, 8);
        cairo_line_to(cr, x, 8);
        cairo_line_to(cr, x, 24);
        cairo_line_to(cr, x + d * 6, 24);
    }
    StrokeGlow(cr, kWhite, 1.5, 2);
}

void PaintLaneHeads(cairo_t* cr, const SkinImage& image) {
    ForEachCell(cr, image, [&](int lane, int cw, int ch) {
        cairo_move_to(cr, 0.5, 0.5);
        cairo_line_to(cr, cw - 0.5, 0.5);
        // Each cell is a triangle pointing down, with its apex at the centre of the bottom edge.
        cairo_line_to(cr, cw / 2.0, ch - 0.5);
        cairo_close_path(cr);
        FillWith(cr, Gradient(0, 0, 0, ch, Lighter(kLane[lane], 0.5), kLane[lane]));
    });
}

void PaintNamePlate(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(40, 36, 100), Rgb8(14, 14, 44)));
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    SetColour(cr, kCyan, 0.85);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const Font label{"DejaVu Sans", 8, true, false};
    PlainText(cr, label, "PLAYER", 8, 12, 0, kCyan);
    // Name band: letters are drawn at rows 28..47; the difficulty plate covers rows 49..78.
    RoundRect(cr, 6, 25, w - 12, 25, 4);
    FillWith(cr, Gradient(0, 25, 0, 50, Rgb8(10, 10, 30), Rgb8(28, 26, 70)));
    // Settings row: values at y 87..100 (hi-speed at x 62, RISKY in black on the light box, RANDOM, LEFT).
    const Rgb labelColour = Rgb8(170, 180, 220);
    PlainText(cr, label, "HI-SPEED", 8, 96, 0, labelColour);
    // The light box at x 84 sits just under the RISKY label at x 95.
    RoundRect(cr, 84, 88, 22, 14, 3);
    SetColour(cr, Rgb8(230, 232, 245));
    cairo_fill(cr);
    const Font tiny{"DejaVu Sans Condensed", 6, true, false};
    PlainText(cr, tiny, "RISKY", 95, 86, 0.5, labelColour);
    PlainText(cr, tiny, "RANDOM", 121, 86, 0.5, labelColour);
    PlainText(cr, tiny, "LEFT", 145, 86, 0.5, labelColour);
}

void PaintTitlePlate(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(44, 30, 96), Rgb8(14, 14, 44)));
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    SetColour(cr, kMagenta, 0.85);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Picture frame at (8,6)-(38,34).
    cairo_rectangle(cr, 6.5, 4.5, 33, 31);
    SetColour(cr, kSilver);
    cairo_stroke(cr);
    cairo_rectangle(cr, 8, 6, 30, 28);
    SetColour(cr, Rgb8(20, 20, 50));
    cairo_fill(cr);
    const Font font{"DejaVu Sans", 12, true, true};
    OutlinedText(cr, font, "MUSIC", 48, 24, 0, TextGradient(font, 24, kWhite, kMagenta), 0, kInk);
    // Title strip.
    RoundRect(cr, 6, 40, w - 12, 20, 4);
    SetColour(cr, Rgb8(10, 10, 30));
    cairo_fill(cr);
}

void PaintDifficultyPlates(cairo_t* cr, const SkinImage& image) {
    const char* names[] = {"NOVICE", "REGULAR", "EXPERT", "MASTER"};
    // The level box starts at x 88, and the names are fitted to 48 pixels so they stay to the left
    // of it.
    const Rgb colours[] = {Rgb8(0, 197, 191), Rgb8(213, 192, 0), Rgb8(220, 20, 70), Rgb8(120, 70, 230)};
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        RoundRect(cr, 0.5, 0.5, cw - 1, ch - 1, 5);
        FillWith(cr, Gradient(0, 0, 0, ch, Lighter(colours[cell], 0.2), Darker(colours[cell], 0.55)));
        // Light level box on the right: level digits and the black point are drawn there.
        RoundRect(cr, 88, 2, 62, ch - 4, 4);
        SetColour(cr, Rgb8(236, 238, 248));
        cairo_fill(cr);
        Font font{"DejaVu Sans", 10, true, true};
        font = FitFont(cr, font, names[cell], 48);
        OutlinedText(cr, font, names[cell], 4, 12, 0, TextGradient(font, 12, kWhite, Rgb8(230, 230, 255)), 2,
                     Darker(colours[cell], 0.3));
    });
}

void PaintPartLabels(cairo_t* cr, const SkinImage& image) {
    const char* names[] = {"GUITAR", "BASS"};
    // Cell 0 is guitar and cell 1 is bass, so the picture must have no more than two cells.
    const Rgb colours[] = {Rgb8(250, 100, 100), Rgb8(226, 140, 20)};
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        RoundRect(cr, 0.5, 0.5, cw - 1, ch - 1, 3);
        SetColour(cr, Darker(colours[cell], 0.4));
        cairo_fill(cr);
        Font font{"DejaVu Sans", 8.5, true, false};
        font = FitFont(cr, font, names[cell], cw - 4);
        PlainText(cr, font, names[cell], cw / 2.0, ch - 2.5, 0.5, kWhite);
    });
}

void PaintStageFailed(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(30, 4, 12), Rgb8(8, 4, 20)));
    SoftDot(cr, w / 2, h / 2, 300, Rgb8(140, 10, 30), 0.5);
    // Cracked glass lines from the centre.
    SkinRandom random{77};
    for (int i = 0; i < 14; ++i) {
        // Each of the 14 cracks starts at the centre, near its own share of the full turn. It
        // takes five steps of 70 pixels, each turned a little at random.
        double x = w / 2, y = h / 2;
        const double a = i * 2 * M_PI / 14 + random.Next() * 0.3;
        cairo_move_to(cr, x, y);
        for (int s = 0; s < 5; ++s) {
            x += std::cos(a + (random.Next() - 0.5) * 0.6) * 70;
            y += std::sin(a + (random.Next() - 0.5) * 0.6) * 70;
            cairo_line_to(cr, x, y);
        }
    }
    SetColour(cr, Rgb8(255, 120, 140), 0.35);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // The band is 40 pixels wider than the picture and 110 tall, centred on the middle, so the
    // slanted ends fall outside it.
    Slanted(cr, -20, h / 2 - 55, w + 40, 110, 30);
    FillWith(cr, Gradient(0, h / 2 - 55, 0, h / 2 + 55, Rgb8(60, 8, 20), Rgb8(20, 4, 12)));
    const Font font{"DejaVu Sans", 74, true, true};
    OutlinedText(cr, font, "STAGE FAILED", w / 2, h / 2 + 26, 0.5,
                 TextGradient(font, h / 2 + 26, Rgb8(255, 230, 230), Rgb8(230, 30, 50)), 7, Rgb8(50, 4, 10));
    const Font small{"DejaVu Sans", 16, true, false};
    PlainText(cr, small, "THE CROWD HAS GONE QUIET...", w / 2, h / 2 + 90, 0.5, Rgb8(230, 160, 170));
}

void PaintNowLoading(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    const Font font{"DejaVu Sans", 22, true, true};
    // The text is right-aligned at w - 52, which leaves room for the three dots starting at w -
    // 40.
    OutlinedText(cr, font, "NOW LOADING", w - 52, h - 10, 1, TextGradient(font, h - 10, kWhite, kCyan), 3, kInk);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, w - 40 + i * 13, h - 15, 4, 0, 2 * M_PI);
        SetColour(cr, i == 0 ? kCyan : (i == 1 ? kMagenta : kGold));
        cairo_fill(cr);
    }
}

void PaintNoPicture(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, Gradient(0, 0, w, h, Rgb8(40, 26, 96), Rgb8(12, 20, 60)));
    // A record with a guitar pick on it.
    cairo_arc(cr, w / 2, h / 2 - 8, 70, 0, 2 * M_PI);
    SetColour(cr, Rgb8(20, 20, 34));
    cairo_fill(cr);
    // The grooves run from radius 30 to 66 in steps of 6, inside the 70-pixel record.
    for (int r = 30; r < 70; r += 6) {
        cairo_arc(cr, w / 2, h / 2 - 8, r, 0, 2 * M_PI);
        SetColour(cr, Rgb8(60, 60, 90), 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    const double cx = w / 2, cy = h / 2 - 8;
    // The pick is two mirrored curves. They join at the point, at cy + 26, and at the top, near cy
    // - 26.
    cairo_move_to(cr, cx, cy + 26);
    cairo_curve_to(cr, cx - 36, cy - 6, cx - 30, cy - 28, cx, cy - 26);
    cairo_curve_to(cr, cx + 30, cy - 28, cx + 36, cy - 6, cx, cy + 26);
    FillWith(cr, Gradient(0, cy - 28, 0, cy + 26, Lighter(kMagenta, 0.3), kIndigo));
    const Font font{"DejaVu Sans", 20, true, false};
    PlainText(cr, font, "NO IMAGE", w / 2, h - 18, 0.5, Rgb8(200, 210, 240));
}
