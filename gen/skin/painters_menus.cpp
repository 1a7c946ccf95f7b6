// Painters of the title, song select, decide animation, option screen and classic select pictures.
#include <cmath>
#include <string>

#include "gen/skin/paint.h"
#include "gen/skin/painters.h"

namespace {

// Both tables are indexed by the same difficulty number, 0 to 3, so they must stay in the same
// order and have the same length; PaintDifficultyPanels and PaintDecideDifficulties index them
// without any range check.
const Rgb kDifficultyColours[] = {Rgb8(0, 200, 160), Rgb8(230, 190, 0), Rgb8(230, 20, 80), Rgb8(150, 60, 255)};
const char* const kDifficultyNames[] = {"NOVICE", "REGULAR", "EXPERT", "MASTER"};

// Paints the shared stage backdrop first, then adds three translucent cones over it, so the cones
// always sit on top of the gradient and its pattern.
void TitleBackdrop(cairo_t* cr, double w, double h) {
    PaintStageBackdrop(cr, w, h, Rgb8(6, 8, 30), Rgb8(46, 16, 86), 21);
    // Spotlight cones from the top.
    for (int i = 0; i < 3; ++i) {
        // The cone tops sit at x 110, 320 and 530, and each is 16 pixels wide. The bottom corners
        // move with i. For i 0 the bottom runs from 70 to 230, for i 1 from 220 to 360, and for i
        // 2 from 370 to 490, so the outer cones lean in different directions.
        const double x = 110 + i * 210;
        cairo_move_to(cr, x - 8, 0);
        cairo_line_to(cr, x + 8, 0);
        cairo_line_to(cr, x + 120 - i * 80, h);
        cairo_line_to(cr, x - 40 - i * 60, h);
        cairo_close_path(cr);
        // The gradient runs from the top to the bottom of the picture, so each cone fades from
        // alpha 0.22 at y 0 to fully clear at h. A new pattern is made and destroyed on every
        // pass, so none is left behind after the loop.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        const Rgb c = i == 1 ? kMagenta : kCyan;
        cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.22);
        cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

}  // namespace

void PaintTitleBackground(cairo_t* cr, const SkinImage& image) { TitleBackdrop(cr, image.width, image.height); }

void PaintTitleLogo(cairo_t* cr, const SkinImage& image) {
    // The logo sits at y 40 of the title screen: draw the same backdrop shifted so that the picture matches
    // the background under it whether it is drawn keyed or opaque.
    const double w = image.width, h = image.height;
    cairo_save(cr);
    // The backdrop is always drawn at 640 by 480, whatever the logo's own size. The shift of -40
    // is what lines its gradient and cones up with PaintTitleBackground at that y.
    cairo_translate(cr, 0, -40);
    TitleBackdrop(cr, 640, 480);
    cairo_restore(cr);
    // A guitar neck sweeping behind the name.
    cairo_save(cr);
    // The neck is drawn around the picture's centre, 6 pixels low and tilted by -0.12 radians. The
    // save and restore keep this transform away from the lettering drawn after it.
    cairo_translate(cr, w / 2, h / 2 + 6);
    cairo_rotate(cr, -0.12);
    RoundRect(cr, -300, -20, 600, 40, 6);
    FillWith(cr, Gradient(0, -20, 0, 20, Rgb8(70, 40, 30), Rgb8(30, 16, 14)));
    // There are fifteen frets, i from -7 to 7, spaced 40 pixels apart across the 600-pixel neck.
    // Each one is offset by -1 so that its 3-pixel width is centred on its position.
    for (int i = -7; i <= 7; ++i) {
        cairo_rectangle(cr, i * 40 - 1, -20, 3, 40);
        SetColour(cr, kSilver, 0.7);
        cairo_fill(cr);
    }
    // Five strings at y -14, -7, 0, 7 and 14 span the 40-pixel neck, and each takes the colour of
    // one lane.
    for (int s = 0; s < 5; ++s) {
        cairo_move_to(cr, -300, -14 + s * 7);
        cairo_line_to(cr, 300, -14 + s * 7);
        SetColour(cr, Lighter(kLane[s], 0.3), 0.85);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    Font font{"DejaVu Sans", 92, true, true};
    // The two words are placed on either side of the centre at fixed offsets of -52 and +222,
    // rather than measured. A change to the text or the font size will need these offsets changed
    // too.
    OutlinedText(cr, font, "Plektora", w / 2 - 52, h / 2 + 30, 0.5,
                 TextGradient(font, h / 2 + 30, Rgb8(255, 255, 255), Rgb8(120, 200, 255)), 10, Rgb8(16, 10, 56));
    const Font vx{"DejaVu Sans", 76, true, true};
    OutlinedText(cr, vx, "VX", w / 2 + 222, h / 2 + 30, 0.5, TextGradient(vx, h / 2 + 30, Rgb8(255, 230, 250), kMagenta),
                 10, Rgb8(60, 6, 40));
    const Font tag{"DejaVu Sans", 15, true, false};
    PlainText(cr, tag, "FIVE  FRETS   \xC2\xB7   ONE  PICK   \xC2\xB7   YOUR  STAGE", w / 2, h - 18, 0.5, kCyan);
}

void PaintMenuEntries(cairo_t* cr, const SkinImage& image, bool highlighted) {
    // These three tables are indexed by the cell number, so the entry picture must have no more
    // than five cells, and they must stay in matching order.
    const char* labels[] = {"5-BUTTON PLAY", "CLASSIC PLAY", "SKILL", "OPTION", "EXIT"};
    const char* notes[] = {"R G B Y P", "3 BUTTONS", "YOUR RECORDS", "SETTINGS", "GOOD BYE"};
    const Rgb accents[] = {kLane[0], kLane[2], kGold, kLane[1], kLane[4]};
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        Slanted(cr, 1, 2, cw - 2, ch - 4, 10);
        if (highlighted) {
            // A highlighted entry is filled with a gradient of its own accent colour, and a normal
            // entry with the same navy for every cell. Only the border, the stripe and the text
            // outline tell the normal cells apart.
            FillWith(cr, Gradient(0, 2, 0, ch - 2, Lighter(accents[cell], 0.35), Darker(accents[cell], 0.55)));
        } else {
            FillWith(cr, Gradient(0, 2, 0, ch - 2, Rgb8(40, 40, 90), Rgb8(14, 14, 40)));
        }
        Slanted(cr, 1.5, 2.5, cw - 3, ch - 5, 10);
        SetColour(cr, highlighted ? kWhite : Darker(accents[cell], 0.8));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // A narrow slanted stripe at x 6 carries the accent colour in both states.
        Slanted(cr, 6, 2, 8, ch - 4, 6);
        SetColour(cr, accents[cell]);
        cairo_fill(cr);
        const Font font{"DejaVu Sans", 17, true, true};
        OutlinedText(cr, font, labels[cell], 22, 25, 0,
                     TextGradient(font, 25, kWhite, highlighted ? Rgb8(255, 250, 220) : Rgb8(170, 180, 220)),
                     highlighted ? 3 : 0, Darker(accents[cell], 0.3));
        const Font small{"DejaVu Sans", 7, true, false};
        PlainText(cr, small, notes[cell], cw - 14, 34, 1, highlighted ? kWhite : Rgb8(140, 150, 200));
    });
}

void PaintSelectBackground(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    PaintStageBackdrop(cr, w, h, Rgb8(8, 12, 40), Rgb8(30, 14, 66), 33);
    // The title area on the left and the list lane on the right.
    Slanted(cr, -20, 195, 380, 60, 20);
    SetColour(cr, kInk, 0.45);
    cairo_fill(cr);
    // The list lane covers x 380 to 632, and the gradient uses the same x range so that it spans
    // exactly the lane.
    cairo_rectangle(cr, 380, 0, 252, h);
    FillWith(cr, Gradient(380, 0, 632, 0, Rgb8(10, 12, 40), Rgb8(24, 20, 64)));
    // The 0.5 offset centres the 1-pixel divider on a pixel column, so it stays one crisp pixel
    // wide.
    cairo_move_to(cr, 380.5, 0);
    cairo_line_to(cr, 380.5, h);
    SetColour(cr, kCyan, 0.4);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Top bar strip behind the edit, option and help buttons.
    cairo_rectangle(cr, 0, 0, w, 11);
    SetColour(cr, Rgb8(20, 20, 50));
    cairo_fill(cr);
    const Font font{"DejaVu Sans", 30, true, true};
    // An anchor of 1 right-aligns the heading at x 370, just left of the list lane.
    OutlinedText(cr, font, "MUSIC SELECT", 370, 44, 1, TextGradient(font, 44, Rgb8(120, 140, 220), Rgb8(60, 50, 130)),
                 0, kInk);
}

void PaintListBar(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    // The shape is 20 pixels wider than the picture, so its slanted right end lies outside it and
    // only the left end shows the slant. PaintListHighlight uses the same shape, inset by one more
    // pixel.
    Slanted(cr, 0.5, 0.5, w + 20, h - 1, 8);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(50, 56, 120), Rgb8(16, 18, 50)));
    Slanted(cr, 0.5, 0.5, w + 20, h - 1, 8);
    SetColour(cr, Rgb8(100, 130, 220));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The cyan tab sits at x 10, in the same place as the gold tab of PaintListHighlight, so that
    // the highlight covers it exactly.
    cairo_rectangle(cr, 10, 3, 4, h - 6);
    SetColour(cr, kCyan);
    cairo_fill(cr);
}

void PaintListHighlight(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    Slanted(cr, 1.5, 1.5, w + 20, h - 3, 8);
    // Only the outline is drawn here, with no fill, so the bar under the highlight stays visible.
    StrokeGlow(cr, kGold, 2, 2);
    cairo_rectangle(cr, 10, 3, 4, h - 6);
    SetColour(cr, kGold);
    cairo_fill(cr);
}

void PaintPartTab(cairo_t* cr, const SkinImage& image, bool bass) {
    const double w = image.width, h = image.height;
    // Bass uses the orange and guitar the red. The same pair of colours appears in
    // PaintDecideLevelPlate.
    const Rgb c = bass ? Rgb8(226, 140, 20) : Rgb8(250, 90, 100);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    FillWith(cr, Gradient(0, 0, 0, h, Darker(c, 0.55), Darker(c, 0.18)));
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    SetColour(cr, Lighter(c, 0.3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The label runs down the left strip, the only part the panels leave free.
    cairo_save(cr);
    // The rotation of -90 degrees makes the label read from bottom to top. It starts 8 pixels
    // above the bottom edge, at x 14.
    cairo_translate(cr, 14, h - 8);
    cairo_rotate(cr, -M_PI / 2);
    const Font font{"DejaVu Sans", 12, true, false};
    PlainText(cr, font, bass ? "BASS" : "GUITAR", 0, 0, 0, kWhite);
    cairo_restore(cr);
}

void PaintDifficultyPanels(cairo_t* cr, const SkinImage& image, int difficulty) {
    // The difficulty must be 0 to 3, because it indexes kDifficultyColours and kDifficultyNames.
    const Rgb c = kDifficultyColours[difficulty];
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // Cell 0: no chart (greyed), 1: chart, 2: selected.
        const Rgb base = cell == 0 ? Rgb8(60, 60, 74) : c;
        Slanted(cr, 0.5, 0.5, cw - 1, ch - 1, 8);
        // The selected cell gets brighter factors, 0.8 and 0.35 against 0.5 and 0.2, plus a
        // 2-pixel white border. The no-chart cell uses a fixed grey base instead of the difficulty
        // colour.
        FillWith(cr, Gradient(0, 0, 0, ch, Darker(base, cell == 2 ? 0.8 : 0.5), Darker(base, cell == 2 ? 0.35 : 0.2)));
        Slanted(cr, 0.5, 0.5, cw - 1, ch - 1, 8);
        SetColour(cr, cell == 2 ? kWhite : Darker(base, 0.9));
        cairo_set_line_width(cr, cell == 2 ? 2 : 1);
        cairo_stroke(cr);
        const Font font{"DejaVu Sans", 13, true, true};
        OutlinedText(cr, font, kDifficultyNames[difficulty], 12, 18, 0,
                     TextGradient(font, 18, kWhite, cell == 0 ? Rgb8(130, 130, 140) : Lighter(c, 0.5)), 0, kInk);
        const Font small{"DejaVu Sans", 7, true, false};
        PlainText(cr, small, cell == 0 ? "NO CHART" : "LEVEL", 10, 30, 0, cell == 0 ? Rgb8(150, 150, 160) : kWhite);
        // RATE is left out of the no-chart cell, which only says NO CHART.
        if (cell != 0) PlainText(cr, small, "RATE", 80, 46, 0, Rgb8(230, 230, 240));
    });
}

void PaintScrollFrame(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 1, 1, w - 2, h - 2, 3);
    SetColour(cr, Rgb8(20, 22, 56));
    cairo_fill(cr);
    // A 2-pixel track runs down the middle of the frame and stops 6 pixels short of each end.
    cairo_move_to(cr, w / 2, 6);
    cairo_line_to(cr, w / 2, h - 6);
    SetColour(cr, Rgb8(90, 110, 200));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void PaintScrollMarker(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    FillWith(cr, Gradient(0, 0, 0, h, Lighter(kGold, 0.5), Rgb8(220, 140, 10)));
}

void PaintRadar(cairo_t* cr, const SkinImage& image) {
    // The centre is fixed at (65,65), not taken from the picture size, so the picture must be at
    // least about 130 pixels square for the rings and labels to fit.
    const double cx = 65, cy = 65;
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    SetColour(cr, Rgb8(12, 16, 44));
    cairo_fill(cr);
    // Rings at a quarter, half, three quarters and full scale (42 pixels), axes clockwise from the top.
    for (int ring = 1; ring <= 4; ++ring) {
        // The rings have radii of 10.5, 21, 31.5 and 42.
        const double r = 42.0 * ring / 4;
        // The loop runs i from 0 to 6. At i 6 the angle comes back to the first vertex, which
        // closes each hexagon without close_path.
        for (int i = 0; i <= 6; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 3;
            if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        // Only the outer ring is drawn at full alpha.
        SetColour(cr, Rgb8(70, 90, 160), ring == 4 ? 1.0 : 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // All six spokes are added to one path and stroked together in a single call.
    for (int i = 0; i < 6; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 3;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 42 * std::cos(a), cy + 42 * std::sin(a));
    }
    SetColour(cr, Rgb8(70, 90, 160), 0.6);
    cairo_stroke(cr);
    const char* labels[] = {"DENSITY", "DANGER", "ALT", "SLIDE", "TECH", "PEAK"};
    const Font font{"DejaVu Sans Condensed", 8, true, false};
    for (int i = 0; i < 6; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 3;
        // Labels sit at radius 53, 11 pixels outside the outer ring. The +3 lowers the baseline so
        // the text sits centred on the axis.
        const double x = cx + 53 * std::cos(a);
        const double y = cy + 53 * std::sin(a) + 3;
        // The anchor depends on the cosine of the axis angle. Axes on the right side (cosine above
        // 0.3) use anchor 0.3, axes on the left (below -0.3) use 0.7, and the top and bottom axes
        // are centred. For example, axis 1 at -30 degrees has a cosine of 0.866 and gets 0.3,
        // while axis 0 at the top has a cosine of 0 and gets 0.5.
        PlainText(cr, font, labels[i], x, y, std::cos(a) > 0.3 ? 0.3 : (std::cos(a) < -0.3 ? 0.7 : 0.5), kCyan);
    }
}

void PaintTopButton(cairo_t* cr, const SkinImage& image, const std::string& label) {
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // Cell 0 highlighted, cell 1 normal.
        Slanted(cr, 0.5, 0.5, cw - 6, ch - 1, 4);
        SetColour(cr, cell == 0 ? Rgb8(240, 90, 180) : Rgb8(50, 56, 120));
        cairo_fill(cr);
        const Font font{"DejaVu Sans", 8, true, false};
        PlainText(cr, font, label, (cw - 6) / 2.0, ch - 2, 0.5, kWhite);
    });
}

void PaintFullComboMark(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(255, 240, 150), Rgb8(230, 140, 10)));
    const Font font{"DejaVu Sans", 12, true, true};
    // The text baseline is 5 pixels above the bottom edge, and the gradient starts at the same y,
    // so it runs down from the baseline.
    OutlinedText(cr, font, "FC", w / 2, h - 5, 0.5, TextGradient(font, h - 5, kWhite, Rgb8(255, 250, 220)), 2.5,
                 Rgb8(120, 50, 6));
}

void PaintPerfectRateMark(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    cairo_pattern_t* rainbow = cairo_pattern_create_linear(0, 0, w, 0);
    for (int lane = 0; lane < 5; ++lane) {
        const Rgb c = Lighter(kLane[lane], 0.2);
        // The stops fall at 0, 0.25, 0.5, 0.75 and 1, so the five lane colours are spread evenly
        // across the width.
        cairo_pattern_add_color_stop_rgb(rainbow, lane / 4.0, c.r, c.g, c.b);
    }
    FillWith(cr, rainbow);
    Font font{"DejaVu Sans", 11, true, false};
    // FitFont is given the 11-point font and a limit of w - 4, leaving about 2 pixels on each
    // side.
    font = FitFont(cr, font, "100%", w - 4);
    // A gradient that runs from white to white gives a plain white fill through the pattern
    // argument that OutlinedText expects.
    OutlinedText(cr, font, "100%", w / 2, h - 3, 0.5, Gradient(0, 0, 0, h, kWhite, kWhite), 2, Rgb8(40, 20, 60));
}

void PaintDecideDisc(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    const double c = w / 2;
    cairo_arc(cr, c, h / 2, w / 2 - 2, 0, 2 * M_PI);
    FillWith(cr, Gradient(0, 0, w, h, Rgb8(60, 20, 110), Rgb8(14, 16, 50)));
    for (int ring = 0; ring < 4; ++ring) {
        // The rings have radii of w/2 minus 8, 30, 52 and 74, and alternate between cyan and
        // magenta.
        cairo_arc(cr, c, h / 2, w / 2 - 8 - ring * 22, 0, 2 * M_PI);
        SetColour(cr, ring % 2 == 0 ? kCyan : kMagenta, 0.5);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // There are 24 spokes, one every 15 degrees, running from radius 60 out to w/2 - 10. They are
    // stroked once, together, at alpha 0.12.
    for (int i = 0; i < 24; ++i) {
        const double a = i * M_PI / 12;
        cairo_move_to(cr, c + std::cos(a) * 60, h / 2 + std::sin(a) * 60);
        cairo_line_to(cr, c + std::cos(a) * (w / 2 - 10), h / 2 + std::sin(a) * (w / 2 - 10));
    }
    SetColour(cr, kWhite, 0.12);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    const Font font{"DejaVu Sans", 30, true, true};
    OutlinedText(cr, font, "READY!", c, h / 2 + 11, 0.5, TextGradient(font, h / 2 + 11, kWhite, kGold), 4, kInk);
}

void PaintDecideTitleStrip(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    cairo_rectangle(cr, 0, 0, w, h);
    FillWith(cr, Gradient(0, 0, w, 0, Rgb8(200, 30, 60), Rgb8(60, 20, 130)));
    // Both 2-pixel lines, at y 2 and at h - 4, are added before the single fill, so they share one
    // colour.
    cairo_rectangle(cr, 0, 2, w, 2);
    cairo_rectangle(cr, 0, h - 4, w, 2);
    SetColour(cr, kWhite, 0.7);
    cairo_fill(cr);
}

void PaintDecideLevelPlate(cairo_t* cr, const SkinImage& image, bool bass) {
    const double w = image.width, h = image.height;
    const Rgb c = bass ? Rgb8(226, 140, 20) : Rgb8(250, 90, 100);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(36, 34, 90), Rgb8(12, 12, 38)));
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    SetColour(cr, c);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    const Font head{"DejaVu Sans", 14, true, true};
    OutlinedText(cr, head, bass ? "BASS" : "GUITAR", w / 2, 18, 0.5, TextGradient(head, 18, kWhite, Lighter(c, 0.3)),
                 0, kInk);
    // The level sits at (11,24)-(99,74): difficulty name cell plus digits.
    RoundRect(cr, 8, 22, w - 16, 56, 6);
    SetColour(cr, Rgb8(20, 20, 56));
    cairo_fill(cr);
    // Setting rows: values are drawn at y 109 (speed), 114 (risky, black on a light box), 146, 179.
    const Font label{"DejaVu Sans", 7, true, false};
    const Rgb labelColour = Rgb8(160, 175, 230);
    PlainText(cr, label, "HI-SPEED", 10, 103, 0, labelColour);
    PlainText(cr, label, "RISKY", 68, 103, 0, labelColour);
    // The light box behind the RISKY value sits under that label, at x 66 and y 106.
    RoundRect(cr, 66, 106, 32, 20, 3);
    SetColour(cr, Rgb8(232, 234, 246));
    cairo_fill(cr);
    PlainText(cr, label, "LEFT", 10, 140, 0, labelColour);
    PlainText(cr, label, "RANDOM", 60, 140, 0, labelColour);
    PlainText(cr, label, "DARK", 10, 173, 0, labelColour);
    // The divider rules are 1 pixel tall, at y 128, 161 and 194, that is 33 apart.
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, 8, 128 + i * 33, w - 16, 1);
        SetColour(cr, Rgb8(70, 80, 150));
        cairo_fill(cr);
    }
    for (int lane = 0; lane < 5; ++lane) {
        // The five lane dots are 16 pixels apart, starting at x 23, and sit 22 pixels above the
        // bottom edge.
        cairo_arc(cr, 23 + lane * 16, h - 22, 5, 0, 2 * M_PI);
        SetColour(cr, kLane[lane]);
        cairo_fill(cr);
    }
}

void PaintDecideDifficulties(cairo_t* cr, const SkinImage& image) {
    ForEachCell(cr, image, [&](int cell, int cw, int ch) {
        // The cell number indexes the four-entry difficulty tables, so the picture must have no
        // more than four cells.
        const Rgb c = kDifficultyColours[cell];
        // The coloured header is 17 pixels tall. The rest of the cell is left clear except for the
        // LV label near the bottom.
        Slanted(cr, 0.5, 0.5, cw - 1, 17, 4);
        FillWith(cr, Gradient(0, 0, 0, 18, Lighter(c, 0.3), Darker(c, 0.6)));
        Font font{"DejaVu Sans", 12, true, true};
        font = FitFont(cr, font, kDifficultyNames[cell], cw - 12);
        PlainText(cr, font, kDifficultyNames[cell], cw / 2.0, 14, 0.5, kWhite);
        const Font small{"DejaVu Sans", 7, true, false};
        PlainText(cr, small, "LV", 4, ch - 16, 0, Lighter(c, 0.4));
    });
}

void PaintOptionBackground(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    PaintStageBackdrop(cr, w, h, Rgb8(10, 18, 44), Rgb8(20, 30, 70), 55);
    // Gear outlines in the corners.
    for (int g = 0; g < 2; ++g) {
        // One gear is at the bottom left, (40,440) with radius 90, and the other at the top right,
        // (600,60) with radius 60. Both positions are fixed for a 640 by 480 picture.
        const double cx = g == 0 ? 40 : 600, cy = g == 0 ? 440 : 60, r = g == 0 ? 90 : 60;
        for (int i = 0; i < 24; ++i) {
            const double a = i * M_PI / 12;
            // The 24 points alternate between the full radius and 0.85 of it, every 15 degrees,
            // which makes twelve teeth.
            const double rr = (i % 2 == 0) ? r : r * 0.85;
            if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
            else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        cairo_close_path(cr);
        // A new sub-path keeps the hub circle from being joined to the last point of the teeth by
        // a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r * 0.4, 0, 2 * M_PI);
        SetColour(cr, kCyan, 0.12);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
}

void PaintOptionHeading(cairo_t* cr, const SkinImage& image) {
    const double h = image.height;
    const Font font{"DejaVu Sans", 30, true, true};
    OutlinedText(cr, font, "OPTION", 4, h - 8, 0, TextGradient(font, h - 8, kWhite, kCyan), 4, kInk);
    // The underline runs from x 4 to 134, and the gradient uses the same x range so that it goes
    // from cyan to magenta along its full length.
    cairo_rectangle(cr, 4, h - 4, 130, 3);
    FillWith(cr, Gradient(4, 0, 134, 0, kCyan, kMagenta));
}

void PaintOptionPage(cairo_t* cr, const SkinImage& image, int page) {
    const double w = image.width, h = image.height;
    const char* titles[] = {"BASIC", "DISPLAY", "POSITION", "SPECIAL", "KEYS", "OTHERS"};
    const Rgb colours[] = {kLane[0], kLane[2], kLane[1], kLane[4], kLane[3], kCyan};
    // The page must be 0 to 5, because it indexes the titles and colours tables. The switch below
    // sends every page that is not 0 to 4 to the sliders.
    const Rgb c = colours[page];
    RoundRect(cr, 1, 1, w - 2, h - 2, 14);
    FillWith(cr, Gradient(0, 0, 0, h, Darker(c, 0.55), Darker(c, 0.15)));
    RoundRect(cr, 2, 2, w - 4, h - 4, 13);
    SetColour(cr, Lighter(c, 0.3));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // An emblem per page.
    const double cx = w / 2, cy = 78;
    // The 6-pixel line width is set before any emblem is built. StrokeGlow strokes whatever path
    // the switch leaves behind.
    cairo_set_line_width(cr, 6);
    switch (page) {
        case 0:  // speed arrows
            // There are three open chevrons pointing right, 26 pixels apart, each 56 pixels tall.
            for (int i = 0; i < 3; ++i) {
                cairo_move_to(cr, cx - 40 + i * 26, cy - 28);
                cairo_line_to(cr, cx - 14 + i * 26, cy);
                cairo_line_to(cr, cx - 40 + i * 26, cy + 28);
            }
            break;
        case 1:  // eye
            cairo_move_to(cr, cx - 48, cy);
            cairo_curve_to(cr, cx - 20, cy - 34, cx + 20, cy - 34, cx + 48, cy);
            cairo_curve_to(cr, cx + 20, cy + 34, cx - 20, cy + 34, cx - 48, cy);
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, 12, 0, 2 * M_PI);
            break;
        case 2:  // crosshair
            cairo_arc(cr, cx, cy, 32, 0, 2 * M_PI);
            cairo_move_to(cr, cx - 48, cy);
            cairo_line_to(cr, cx + 48, cy);
            cairo_move_to(cr, cx, cy - 48);
            cairo_line_to(cr, cx, cy + 48);
            break;
        case 3:  // star
            // The star has eleven points, alternating between radius 44 and 18 every 36 degrees.
            // Point 10 lands back on point 0, which closes the outline into five arms.
            for (int i = 0; i <= 10; ++i) {
                const double a = -M_PI / 2 + i * M_PI / 5;
                const double r = (i % 2 == 0) ? 44 : 18;
                if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
                else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
            break;
        case 4:  // five buttons
            for (int lane = 0; lane < 5; ++lane) {
                // A new sub-path before each arc keeps the five circles separate, with no
                // connecting lines. Their centres run from cx - 52 to cx + 52.
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx - 52 + lane * 26, cy, 10, 0, 2 * M_PI);
            }
            break;
        default:  // sliders
            for (int i = 0; i < 3; ++i) {
                cairo_move_to(cr, cx - 46, cy - 26 + i * 26);
                cairo_line_to(cr, cx + 46, cy - 26 + i * 26);
                cairo_new_sub_path(cr);
                // Each slider knob sits at a different x along its own track, 28 pixels further
                // right on each row.
                cairo_arc(cr, cx - 30 + i * 28, cy - 26 + i * 26, 7, 0, 2 * M_PI);
            }
            break;
    }
    StrokeGlow(cr, Lighter(c, 0.2), 5, 3);
    Font font{"DejaVu Sans", 26, true, true};
    // The title is fitted into w - 20, so longer page names shrink instead of overflowing the
    // panel.
    font = FitFont(cr, font, titles[page], w - 20);
    OutlinedText(cr, font, titles[page], w / 2, h - 34, 0.5, TextGradient(font, h - 34, kWhite, Lighter(c, 0.4)), 4,
                 Darker(c, 0.25));
    const Font small{"DejaVu Sans", 12, true, false};
    // The page is shown counting from 1, so page 0 reads PAGE 1 / 6.
    PlainText(cr, small, ("PAGE " + std::to_string(page + 1) + " / 6").c_str(), w / 2, h - 12, 0.5,
              Lighter(c, 0.5));
}

void PaintOptionCommentFrame(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    RoundRect(cr, 1, 1, w - 2, h - 2, 10);
    FillWith(cr, Gradient(0, 0, 0, h, Rgb8(24, 30, 80), Rgb8(10, 12, 36)));
    RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 10);
    SetColour(cr, kCyan, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const Font font{"DejaVu Sans", 7, true, false};
    PlainText(cr, font, "HELP", 12, 10, 0, kCyan);
}

void PaintClassicSelectBackground(cairo_t* cr, const SkinImage& image) {
    const double w = image.width, h = image.height;
    PaintStageBackdrop(cr, w, h, Rgb8(30, 16, 20), Rgb8(70, 36, 24), 66);
    // Three big lane stripes in the classic colours.
    const Rgb colours[] = {kLane[0], kLane[1], kLane[2]};
    for (int i = 0; i < 3; ++i) {
        // Three slanted stripes start at x 20, 80 and 140, each 40 pixels wide. They reach 10
        // pixels past the top and bottom edges so the slant has no gap at either end.
        Slanted(cr, 20 + i * 60, -10, 40, h + 20, -80);
        SetColour(cr, colours[i], 0.12);
        cairo_fill(cr);
    }
    const Font font{"DejaVu Sans", 40, true, true};
    OutlinedText(cr, font, "CLASSIC", 40, 70, 0, TextGradient(font, 70, Rgb8(255, 240, 220), Rgb8(230, 130, 60)), 5,
                 Rgb8(50, 20, 10));
    const Font small{"DejaVu Sans", 14, true, false};
    PlainText(cr, small, "THREE BUTTONS \xC2\xB7 MUSIC SELECT", 44, 96, 0, Rgb8(240, 200, 160));
}
