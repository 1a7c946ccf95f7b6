// Painters of the result screens (rank pictures, panel, bars) and the classic play pieces.
#include <cmath>
#include <string>

#include "gen/skin/paint.h"
#include "gen/skin/painters.h"

// Draws one rank emblem per cell, picking the entry of ranks by the cell number, so the sheet may
// hold at most seven cells, best rank first: cell 0 is SS, cell 6 is E. Each cell stacks a glow, a
// dark disc, a studded ring and the gradient letters, and only SS adds sparkles.
void PaintRankPictures(cairo_t* cr, const SkinImage& image) {
    struct Rank {
        const char* letters;
        Rgb top, bottom, ring;
    };
    const Rank ranks[] = {
        {"SS", Rgb8(255, 255, 230), Rgb8(255, 190, 20), Rgb8(255, 120, 220)},
        {"S", Rgb8(255, 250, 210), Rgb8(255, 170, 30), kGold},
        {"A", Rgb8(255, 220, 220), Rgb8(240, 50, 60), Rgb8(255, 90, 90)},
        {"B", Rgb8(220, 235, 255), Rgb8(50, 120, 250), Rgb8(90, 150, 255)},
        {"C", Rgb8(220, 255, 225), Rgb8(40, 200, 90), Rgb8(80, 220, 120)},
        {"D", Rgb8(235, 220, 255), Rgb8(140, 80, 220), Rgb8(150, 110, 220)},
        {"E", Rgb8(220, 220, 230), Rgb8(110, 110, 130), Rgb8(120, 120, 140)},
    };
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        const Rank& rank = ranks[cell];
        const double cx = cw / 2.0, cy = ch / 2.0;
        // The glow's radius is half the cell width. SS and S (cells 0 and 1) glow at alpha 0.45,
        // the other ranks at 0.25.
        SoftDot(cr, cx, cy, cw * 0.5, rank.ring, cell <= 1 ? 0.45 : 0.25);
        // Emblem: a ring with twelve studs.
        cairo_arc(cr, cx, cy, cw * 0.40, 0, 2 * M_PI);
        // Filling consumes the arc's path, so the same arc is traced again before the ring can be
        // stroked.
        FillWith(cr, Gradient(0, 0, 0, ch, Rgb8(30, 26, 70), Rgb8(10, 10, 30)));
        cairo_arc(cr, cx, cy, cw * 0.40, 0, 2 * M_PI);
        SetColour(cr, rank.ring);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        for (int i = 0; i < 12; ++i) {
            // Studs step 30 degrees and sit on the ring's own radius, 0.40 of the cell width. With
            // cw 200, stud 3 at 90 degrees lands at (cx, cy + 80), the bottom, since cairo's y
            // grows downward.
            const double a = i * M_PI / 6;
            cairo_arc(cr, cx + std::cos(a) * cw * 0.40, cy + std::sin(a) * cw * 0.40, 4, 0, 2 * M_PI);
            SetColour(cr, Lighter(rank.ring, 0.5));
            cairo_fill(cr);
        }
        Font font{"DejaVu Sans", ch * 0.52, true, true};
        font = FitFont(cr, font, rank.letters, cw * 0.66);
        // Lowering the baseline by 0.36 of the size roughly centres capitals on cy. With ch 200,
        // and FitFont leaving the size at 104, the baseline is 100 + 37.44 = 137.44.
        const double baseline = cy + font.size * 0.36;
        OutlinedText(cr, font, rank.letters, cx, baseline, 0.5, TextGradient(font, baseline, rank.top, rank.bottom), 7,
                     Rgb8(20, 10, 40));
        if (cell == 0) {
            for (int i = 0; i < 4; ++i) {
                // The sparkles fall at -45, 45, 135 and 225 degrees on a circle of 0.33 cell
                // width, inside the ring at 0.40.
                const double a = -M_PI / 4 + i * M_PI / 2;
                SoftDot(cr, cx + std::cos(a) * cw * 0.33, cy + std::sin(a) * cw * 0.33, 10, kWhite, 0.9);
            }
        }
    });
}

void PaintResultPanel(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // Drawn at (210,8) opaque; texts land at panel x 45 (rate), 158 (skill), 340 (level), 315 (counts),
    // 245 (score); bars at (12,48)-(212,83).
    RoundRect(cr, 1, 1, w - 2, h - 2, 12);
    // The border path is inset to 1.5, so the 1.5-pixel stroke spans 0.75 to 2.25 and stays inside
    // the image.
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(30, 30, 84), Rgb8(10, 12, 36)));
    RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 12);
    SetColour(cr, kCyan, 0.85);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const Font label{"DejaVu Sans", 8, true, false};
    PlainText(cr, label, "ACHIEVEMENT", 45, 20, 0, kCyan);
    PlainText(cr, label, "SKILL", 158, 20, 0, kCyan);
    PlainText(cr, label, "LEVEL", 300, 18, 0, Rgb8(160, 160, 170));
    // The bar slot with per-cent ticks.
    cairo_rectangle(cr, 11, 47, 202, 37);
    SetColour(cr, Rgb8(60, 70, 130));
    cairo_fill(cr);
    cairo_rectangle(cr, 12, 48, 200, 35);
    SetColour(cr, Rgb8(8, 8, 24));
    cairo_fill(cr);
    // Over 200 pixels each 10% is 20 pixels, so ticks 1 to 9 land at x 32, 52, and on up to 192.
    // The 0% and 100% marks coincide with the slot edges and get no tick. All nine rectangles
    // share one path and are filled once.
    for (int i = 1; i < 10; ++i) {
        cairo_rectangle(cr, 12 + i * 20, 80, 1, 3);
    }
    SetColour(cr, Rgb8(90, 100, 160));
    cairo_fill(cr);
    const Font tiny{"DejaVu Sans", 6.5, true, false};
    // The anchors 0, 0.5 and 1 place the text left, centre and right of x. So "50" is centred on
    // 112, midway between 12 and 212, and "100%" ends at 212.
    PlainText(cr, tiny, "0", 12, 93, 0, Rgb8(140, 150, 200));
    PlainText(cr, tiny, "50", 112, 93, 0.5, Rgb8(140, 150, 200));
    PlainText(cr, tiny, "100%", 212, 93, 1, Rgb8(140, 150, 200));
    // Judgement labels beside the count column.
    const char* names[] = {"PERFECT", "GREAT", "GOOD", "POOR", "MISS", "MAX COMBO"};
    const Rgb colours[] = {kGold, Rgb8(80, 210, 255), Rgb8(90, 230, 110), Rgb8(170, 120, 255), Rgb8(240, 80, 90),
                           kWhite};
    const Font judge{"DejaVu Sans", 9, true, true};
    for (int i = 0; i < 6; ++i) {
        // Rows step 17 pixels from y 37 to 122. Labels end at x 305, before the counts at 315, and
        // each row gets a rule 3 pixels below its baseline from x 235 to 415.
        const double y = 27 + i * 17 + 10;
        PlainText(cr, judge, names[i], 305, y, 1, colours[i]);
        cairo_rectangle(cr, 235, y + 3, 180, 1);
        SetColour(cr, Rgb8(50, 56, 110));
        cairo_fill(cr);
    }
    const Font score{"DejaVu Sans", 15, true, true};
    OutlinedText(cr, score, "SCORE", 150, 160, 0, TextGradient(score, 160, kWhite, kGold), 0, kInk);
    cairo_rectangle(cr, 150, 164, 260, 2);
    FillWith(cr, Gradient(150, 0, 410, 0, kGold, kMagenta));
}

// When stored is true, the bar gets a muted two-stop gradient and a 0.12 gloss; otherwise it gets
// a three-stop gradient and a 0.3 gloss. The table paints result3.png live and result4.png stored.
void PaintResultBar(cairo_t* cr, const SkinImage& image, bool stored) {
    const double w = image.width, h = image.height;
    cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, w, 0);
    if (stored) {
        cairo_pattern_add_color_stop_rgb(across, 0, 0.20, 0.22, 0.40);
        cairo_pattern_add_color_stop_rgb(across, 1, 0.40, 0.45, 0.70);
    } else {
        cairo_pattern_add_color_stop_rgb(across, 0, 0.10, 0.60, 1.0);
        cairo_pattern_add_color_stop_rgb(across, 0.6, 0.55, 0.35, 1.0);
        cairo_pattern_add_color_stop_rgb(across, 1, 1.0, 0.30, 0.70);
    }
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, across);
    cairo_rectangle(cr, 0, 2, w, h * 0.4);
    SetColour(cr, kWhite, stored ? 0.12 : 0.3);
    cairo_fill(cr);
    // One-pixel dark lines run every 10 pixels from x 10 while x < w, so a 200-wide bar gets 19 of
    // them, and they are filled in one pass.
    for (double x = 10; x < w; x += 10) cairo_rectangle(cr, x, 0, 1, h);
    SetColour(cr, kInk, 0.25);
    cairo_fill(cr);
}

void PaintResultMusicHeading(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    const Font font{"DejaVu Sans", 20, true, true};
    OutlinedText(cr, font, "RESULT", 4, 24, 0, TextGradient(font, 24, kWhite, kCyan), 3, kInk);
    const Font small{"DejaVu Sans", 9, true, false};
    PlainText(cr, small, "MUSIC", 110, 22, 0, kMagenta);
    cairo_rectangle(cr, 4, 31, w - 8, 2);
    FillWith(cr, Gradient(4, 0, w - 4, 0, kCyan, kMagenta));
    (void)h;
}

void PaintClassicNote(cairo_t* cr, const SkinImage& image, int lane) {
    const Rgb c = kLane[lane];
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // A capsule whose glint travels across it over the 16 frames.
        RoundRect(cr, 0, 0, cw, ch, ch / 2.0);
        SetColour(cr, Darker(c, 0.35));
        cairo_fill(cr);
        RoundRect(cr, 1, 1, cw - 2, ch - 2, (ch - 2) / 2.0);
        FillWith(cr, Gradient3(0, 1, 0, ch - 1, Lighter(c, 0.5), c, Darker(c, 0.6)));
        // phase is cell/16, so the glint moves from x 3 at cell 0 to 3 + 0.9375(cw - 6) at cell
        // 15. With cw 40, cell 8 puts it at x 20. Its alpha peaks at 0.9 on cell 4 and dips to 0.3
        // on cell 12.
        const double phase = cell / 16.0;
        SoftDot(cr, 3 + phase * (cw - 6), ch / 2.0 - 1, 5, kWhite, 0.6 + 0.3 * std::sin(phase * 2 * M_PI));
    });
}

void PaintClassicJudgements(cairo_t* cr, const SkinImage& image) {
    const char* words[] = {"PERFECT", "GREAT", "GOOD", "POOR", "MISS"};
    const Rgb tops[] = {Rgb8(255, 255, 220), Rgb8(230, 255, 255), Rgb8(235, 255, 230), Rgb8(240, 225, 255),
                        Rgb8(235, 235, 245)};
    const Rgb bottoms[] = {Rgb8(255, 170, 20), Rgb8(40, 200, 255), Rgb8(70, 220, 90), Rgb8(150, 90, 230),
                           Rgb8(200, 60, 70)};
    // words, tops and bottoms are indexed by the cell, so the sheet holds at most five cells. Each
    // word is fitted to the cell width less 6 and centred on a baseline 4 pixels above the bottom.
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        Font font{"DejaVu Sans", 16, true, true};
        font = FitFont(cr, font, words[cell], cw - 6);
        OutlinedText(cr, font, words[cell], cw / 2.0, ch - 4, 0.5, TextGradient(font, ch - 4, tops[cell], bottoms[cell]),
                     3, Rgb8(16, 10, 40));
    });
}

void PaintClassicLights(cairo_t* cr, const SkinImage& image) {
    // Five beams are indexed by the cell: lanes 0, 1, 2 and 4 of kLane, then white.
    const Rgb colours[] = {kLane[0], kLane[1], kLane[2], kLane[4], kWhite};
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // A beam that is brightest at its top, by the judge line, and fades down the lane.
        cairo_pattern_t* up = cairo_pattern_create_linear(0, 0, 0, ch);
        const Rgb c = colours[cell];
        cairo_pattern_add_color_stop_rgba(up, 0, c.r, c.g, c.b, 0.85);
        cairo_pattern_add_color_stop_rgba(up, 1, c.r, c.g, c.b, 0.0);
        RoundRect(cr, 2, 0, cw - 4, ch, 6);
        cairo_set_source(cr, up);
        cairo_fill(cr);
        cairo_pattern_destroy(up);
        cairo_rectangle(cr, cw / 2.0 - 2, 0, 4, ch);
        cairo_pattern_t* core = cairo_pattern_create_linear(0, 0, 0, ch);
        cairo_pattern_add_color_stop_rgba(core, 0, 1, 1, 1, 0.7);
        cairo_pattern_add_color_stop_rgba(core, 1, 1, 1, 1, 0.0);
        cairo_set_source(cr, core);
        cairo_fill(cr);
        cairo_pattern_destroy(core);
    });
}

void PaintClassicOpenNote(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0, 0, w, h, h / 2);
    SetColour(cr, Darker(kLane[4], 0.35));
    cairo_fill(cr);
    RoundRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
    cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, w, 0);
    for (int lane = 0; lane < 3; ++lane) {
        const Rgb c = Lighter(kLane[lane], 0.2);
        // lane / 2.0 puts the three lane colours at stops 0, 0.5 and 1, that is left, middle and
        // right.
        cairo_pattern_add_color_stop_rgb(across, lane / 2.0, c.r, c.g, c.b);
    }
    FillWith(cr, across);
    RoundRect(cr, 4, 2, w - 8, 3, 1.5);
    SetColour(cr, kWhite, 0.5);
    cairo_fill(cr);
}

void PaintClassicTopCap(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // Starting 10 pixels above the image with height h + 10 pushes the top rounded corners out of
    // view, so only the bottom corners show round.
    RoundRect(cr, 0, -10, w, h + 10, 10);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(20, 20, 60), Rgb8(60, 50, 120)));
    for (int lane = 0; lane < 3; ++lane) {
        // Lane centres fall at x 14, 46 and 78. Each marker is a downward triangle 18 pixels wide,
        // running from y h - 16 to h - 4.
        const double x = lane * 32 + 14;
        cairo_move_to(cr, x - 9, h - 16);
        cairo_line_to(cr, x + 9, h - 16);
        cairo_line_to(cr, x, h - 4);
        cairo_close_path(cr);
        FillWith(cr, Gradient(0, h - 16, 0, h - 4, Lighter(kLane[lane], 0.4), kLane[lane]));
    }
    const Font font{"DejaVu Sans", 10, true, true};
    PlainText(cr, font, "CLASSIC", w / 2, 18, 0.5, kCyan);
}
