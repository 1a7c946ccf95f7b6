// Play field drawing.
#include "play/play_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/kit.h"

namespace {

// Left x of each lane's 24-pixel column, spaced 26 pixels apart. kLaneXLeft is the same set in
// mirrored order for the LEFT option.
constexpr int kLaneX[kLaneCount] = {59, 85, 111, 137, 163};
constexpr int kLaneXLeft[kLaneCount] = {163, 137, 111, 85, 59};
// 59 + 379 = 438, the second field's first head x in DrawSecondLaneFrame.
constexpr int kSecondFieldShift = 379;
constexpr int kSecondGaugeShift = 357;   // the second gauge sits at (400, 0)

// The mirrored table is chosen per field from its own options; shift is 0 for the first field.
int LaneX(const FieldOptions& options, int lane, int shift) {
    return (options.left != 0 ? kLaneXLeft[lane] : kLaneX[lane]) + shift;
}

// Screen y of the judge line image: what the explosions and the combo pulse use.
int JudgeImageY(int32_t judge, int32_t reverse) {
    // For judge 0 this is 85 normal or 408 reverse. Judge 10 gives an offset of 4, so 89 or 404,
    // moving the line away from its edge like MakeScrollGeometry's judgeOffset.
    const int offset = static_cast<int>(judge * 0.4);
    return reverse != 0 ? 408 - offset : 85 + offset;
}

uint32_t Grey() { return KitColor(200, 200, 200); }
uint32_t Black() { return KitColor(0, 0, 0); }
uint32_t White() { return KitColor(255, 255, 255); }

// Handles stay -1 until LoadFrameImages runs. Each frame-drawing function keeps its own static
// copy, so each loads the images on its first call.
struct FrameImages {
    bool loaded = false;
    int frame = -1;
    int judgeLine = -1;
    int heads[5] = {-1, -1, -1, -1, -1};
};

// The loaded flag makes the per-frame call a no-op after the first. The black transparency colour
// must be set before the loads.
void LoadFrameImages(FrameImages& images) {
    if (images.loaded) return;
    KitSetTransColor(0, 0, 0);
    images.frame = KitLoadImage("img/waku5.png");
    images.judgeLine = KitLoadImage("img/JudgeLine.png");
    KitLoadImageCells("img/rgbyp.png", 5, 5, 1, 7, 8, images.heads);
    images.loaded = true;
}

// dark 0 draws the frame translucent (alpha 220) and restores the blend. dark 1 omits only the
// frame. Any dark above 1 also drops the judge line and the lane heads.
void DrawFrameAt(const FrameImages& images, int shift, int32_t dark, int32_t judge, int32_t reverse, const int* headX) {
    if (dark == 0) {
        KitSetBlend(kKitBlendAlpha, 220);
        KitDrawImage(38 + shift, 29, images.frame, 1);
        KitSetBlend(kKitBlendNone, 255);
    }
    if (dark > 1) return;
    KitDrawImage(53 + shift, JudgeImageY(judge, reverse), images.judgeLine, 1);
    for (int lane = 0; lane < kLaneCount; ++lane) KitDrawImage(headX[lane], 59, images.heads[lane], 1);
}

struct NumberImages {
    bool loaded = false;
    int large[4][10];
    int small[10];
    int combo[10];
    int comboLabel = -1;
    int score[10];
};

// A function-local static loaded on first use and shared by every DrawNumber call.
NumberImages& Numbers() {
    static NumberImages images;
    if (!images.loaded) {
        KitSetTransColor(0, 0, 0);
        const char* largeFiles[4] = {"img/font.png", "img/fontG.png", "img/fontY.png", "img/fontR.png"};
        for (int i = 0; i < 4; ++i) KitLoadImageCells(largeFiles[i], 10, 10, 1, 31, 63, images.large[i]);
        KitLoadImageCells("img/fontsmall.png", 10, 10, 1, 14, 24, images.small);
        KitLoadImageCells("img/combonumVX.png", 10, 10, 1, 32, 50, images.combo);
        images.comboLabel = KitLoadImage("img/comboVX.png");
        KitLoadImageCells("img/ScoreNum.png", 10, 10, 1, 16, 22, images.score);
        images.loaded = true;
    }
    return images;
}

// Draws right to left, ending the rightmost digit at lastX. The do-while draws a single "0" for 0.
// The value must not be negative, which DrawNumber ensures.
void DrawDigits(int y, int32_t value, int lastX, int step, const int* cells) {
    int x = lastX;
    do {
        KitDrawImage(x, y, cells[value % 10], 1);
        value /= 10;
        x -= step;
    } while (value > 0);
}

// 0 to 9 count as 1 digit; 123 counts as 3.
int DigitCount(int32_t value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// h is in tenths: 25 shows "2.5". From 100 upward the two-digit whole part moves the text a few
// pixels left so the point still lines up.
void DrawHiSpeedText(int32_t h, int x0, int y) {
    if (h / 10 < 10) {
        KitDrawTextFormat(302 + x0, y, Grey(), "%d", h / 10);
        KitDrawText(309 + x0, y, ".", Grey());
        KitDrawTextFormat(312 + x0, y, Grey(), "%d", h % 10);
    } else {
        KitDrawTextFormat(299 + x0, y, Grey(), "%d", h / 10);
        KitDrawText(311 + x0, y, ".", Grey());
        KitDrawTextFormat(314 + x0, y, Grey(), "%d", h % 10);
    }
}

// The RANDOM and LEFT value columns of the name plate (background layout): centre and width.
struct OptionValueColumn {
    int centreX;
    int width;
};
constexpr OptionValueColumn kRandomColumn = {361, 24};
constexpr OptionValueColumn kLeftColumn = {385, 20};
constexpr int kOptionValueFontSize = 10;
// The values stand 2 pixels higher than the small texts they replace, so they end above the
// plate's lower border.
constexpr int kOptionValueRaise = 2;

// Wider texts are squeezed horizontally to the column. A 48-pixel text in the 24-pixel RANDOM
// column gets scale 0.5, is drawn 24 wide and starts at 361 - 12 = 349 plus dx.
void DrawOptionValue(const OptionValueColumn& column, int dx, int y, const char* text) {
    const int width = KitTextWidth(text);
    const double scale = width > column.width ? static_cast<double>(column.width) / width : 1.0;
    const int drawn = static_cast<int>(width * scale);
    KitDrawTextScaled(column.centreX + dx - drawn / 2, y - kOptionValueRaise, scale, 1.0, text, Grey());
}

// The option texts of the info area; (dx, dy) moves them from the background layout.
void DrawOptionTexts(const Settings& s, int dx, int dy, int randomY, int leftY) {
    KitSetFontSize(6);
    if (s.RISKY != 0) {
        KitDrawTextFormat(331 + dx, 322 + dy, Black(), "%d", s.RISKY);
    } else {
        KitDrawText(327 + dx, 322 + dy, "OFF", Black());
    }
    // RANDOM and LEFT in a readable size, each centred under its label and squeezed to its column.
    KitSetFontSize(kOptionValueFontSize);
    static const char* const kRandomTexts[5] = {"OFF", "RANDOM", "SUPER", "HYPER", "SUPER+"};
    // Any RANDOM outside 0..3, negatives included, shows the last label.
    const int r = s.RANDOM >= 0 && s.RANDOM < 4 ? s.RANDOM : 4;
    DrawOptionValue(kRandomColumn, dx, randomY, kRandomTexts[r]);
    DrawOptionValue(kLeftColumn, dx, leftY, s.LEFT != 0 ? "ON" : "OFF");
}

void DrawSongTitle(const std::string& title, int x, int y) {
    const int width = KitTextWidth(title.c_str());
    // Titles of 136 pixels or more are squeezed to 135. A 270-pixel title is drawn at half width.
    const double scale = width >= 136 ? 135.0 / width : 1.0;
    KitDrawTextScaled(x, y, scale, 1.0, title.c_str(), KitColor(235, 235, 235));
}

// levelHundredths: 875 shows a large "8", then ".", then small "7" and "5". From 1000 the whole
// part is drawn as text instead, so 1250 shows "12.50".
void DrawLevel(const PlayImages& images, int32_t level) {
    if (level < 1000) {
        KitDrawImage(335, 279, images.levelDigits[(level % 1000) / 100], 1);
    } else {
        KitDrawTextFormat(331, 280, Black(), "%d", (level % 10000) / 100);
    }
    KitDrawText(358, 279, ".", Black());
    KitDrawImage(364, 289, images.levelDigitsSmall[(level % 100) / 10], 1);
    KitDrawImage(378, 289, images.levelDigitsSmall[level % 10], 1);
}

// The panel font stays set until ComposeStaticBackground restores the default font at its end.
void SetPanelFont() {
    KitSetFontFace("HG創英角ｺﾞｼｯｸUB");
    KitSetFontType(2);
    KitSetFontThickness(9);
}

}  // namespace

// Must run before ComposeStaticBackground and the drawing functions, which only read these
// handles.
void LoadPlayImages(PlayImages& im) {
    KitSetTransColor(0, 0, 0);
    const char* heads[5] = {"img/r5.png", "img/g5.png", "img/b5.png", "img/y5.png", "img/p5.png"};
    for (int i = 0; i < 5; ++i) im.heads[i] = KitLoadImage(heads[i]);
    KitLoadImageCells("img/long.png", 5, 5, 1, 24, 10, im.longBodies.data());
    KitLoadImageCells("img/explo.png", 5, 5, 1, 60, 60, im.explosions.data());
    im.open = KitLoadImage("img/open5.png");
    im.wailingMarks = {KitLoadImage("img/wai1.png"), KitLoadImage("img/wai2.png"), KitLoadImage("img/wai3.png")};
    im.noteBack = KitLoadImage("img/NoteBack.png");
    im.background = KitLoadImage("img/backplay.png");
    KitLoadImageCells("img/perfect.png", 12, 12, 1, 150, 90, im.perfect.data());
    KitLoadImageCells("img/great.png", 12, 12, 1, 150, 90, im.great.data());
    KitLoadImageCells("img/good.png", 5, 5, 1, 150, 70, im.good.data());
    KitLoadImageCells("img/poor.png", 6, 6, 1, 150, 60, im.poor.data());
    KitLoadImageCells("img/miss.png", 6, 6, 1, 150, 60, im.miss.data());
    im.gaugeFrame = KitLoadImage("img/excite.png");
    im.gaugeLettering = KitLoadImage("img/excitemozi.png");
    im.gaugeBar = KitLoadImage("img/excitegauge.png");
    im.gaugeDangerBar = KitLoadImage("img/excitedanger.png");
    im.dangerTile = KitLoadImage("img/danger.png");
    im.fire = {KitLoadImage("img/fire1.png"), KitLoadImage("img/fire2.png"), KitLoadImage("img/fire3.png")};
    im.namePlate = KitLoadImage("img/Name.png");
    im.titlePlate = KitLoadImage("img/PlayMusicName.png");
    KitLoadImageCells("img/PlayLv.png", 4, 1, 4, 152, 30, im.difficultyPlates.data());
    KitLoadImageCells("img/PlayLvGB.png", 2, 1, 2, 37, 11, im.partLabels.data());
    KitLoadImageCells("img/PlayLvNum.png", 11, 11, 1, 27, 26, im.levelDigits.data());
    KitLoadImageCells("img/PlayLvNumS.png", 11, 11, 1, 17, 16, im.levelDigitsSmall.data());
    // The three images made under draw mode 1 are the off-screen targets ComposeStaticBackground
    // draws into.
    KitSetDrawMode(1);
    im.staticBackground = KitMakeImage(640, 480);
    im.infoPanel = KitMakeImage(157, 161);
    im.titlePanel = KitMakeImage(157, 65);
    KitSetDrawMode(0);
}

// An explosion lasts 80 ms; outside that window nothing is drawn.
void DrawHitExplosion(int laneX, int judgeImageY, int image, int32_t elapsedMs) {
    if (elapsedMs < 0 || elapsedMs >= 80) return;
    if (elapsedMs < 40) {
        // Added to what lies under it, so the dim first frames light the judge line up instead of
        // covering it with a dark disc.
        const int b = static_cast<int>(elapsedMs / 0.4 * 2.55);
        KitSetBrightness(b, b, b);
        KitSetBlend(kKitBlendAdd, 255);
        KitDrawImage(laneX - 19, judgeImageY - 17, image, 1);
        KitSetBlend(kKitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
    } else {
        KitDrawImage(laneX - 19, judgeImageY - 17, image, 1);
        // In the second half a black circle grows over the image's centre with a radius of
        // elapsedMs / 10, so 6 pixels at 60 ms.
        KitDrawCircle(laneX + 11, judgeImageY + 12, static_cast<int>(elapsedMs / 0.4 * 0.04), Black(), 1);
    }
}

void DrawLaneFrame(int32_t dark, int32_t judge, int32_t reverse, int32_t left) {
    static FrameImages images;
    LoadFrameImages(images);
    // Head x positions are mirrored for LEFT; the middle lane stays at 113.
    const int headX[5] = {left != 0 ? 165 : 59, left != 0 ? 139 : 86, 113, left != 0 ? 86 : 139, left != 0 ? 59 : 165};
    DrawFrameAt(images, 0, dark, judge, reverse, headX);
}

void DrawSecondLaneFrame(int32_t dark, int32_t judge, int32_t reverse) {
    static FrameImages images;
    LoadFrameImages(images);
    // The second field's heads use fixed positions, with no LEFT mirroring.
    const int headX[5] = {438, 465, 492, 518, 544};
    DrawFrameAt(images, kSecondFieldShift, dark, judge, reverse, headX);
}

// Negative values draw as 0. Adding n steps to x sets the right end, so the leftmost digit starts
// at x. An unknown style draws nothing.
void DrawNumber(int y, int32_t value, int x, char style) {
    const NumberImages& im = Numbers();
    if (value < 0) value = 0;
    const int n = DigitCount(value) - 1;
    switch (style) {
        case 'c':
            // The combo is centred on x: for two digits (n = 1) the right digit ends at x + 37 -
            // 31 = x + 6. The label sits 63 pixels below, starting at x - 47.
            DrawDigits(y, value, x + 37 * n - (37 * n + 25) / 2, 37, im.combo);
            KitDrawImage(x - 47, y + 63, im.comboLabel, 1);
            break;
        case 's': DrawDigits(y, value, x + 14 * n, 14, im.small); break;
        case 'o': DrawDigits(y, value, x + 16 * n, 16, im.score); break;
        case 'w': DrawDigits(y, value, x + 31 * n, 31, im.large[0]); break;
        case 'g': DrawDigits(y, value, x + 31 * n, 31, im.large[1]); break;
        case 'y': DrawDigits(y, value, x + 31 * n, 31, im.large[2]); break;
        case 'r': DrawDigits(y, value, x + 31 * n, 31, im.large[3]); break;
        default: break;
    }
}

// Needs LoadPlayImages first. It redraws the off-screen images and then restores the back buffer
// and the default font, so it must run before any frame draws them.
void ComposeStaticBackground(const PlayState& state, const GameRecords& game, int32_t chartCode) {
    const PlayImages& im = state.images;
    const Settings& s = game.settings;
    SetPanelFont();
    // A music speed other than 100 turns the movie off when the music starts, and the field then
    // stands on the static background: compose it whenever that can happen.
    if (!state.movieDisplay || s.MSPEED != 100) {
        KitSetDrawTarget(im.staticBackground);
        KitSetFontSize(26);
        KitClearScreen();
        KitDrawImage(0, 0, im.background, 0);
        KitDrawImage(23, 0, im.noteBack, 1);
        KitDrawImage(240, 230, im.namePlate, 1);
        DrawNamePlate(240, 230, state.playerName, state.nameLetters);
        // The chart code picks the plate and part label: code 11 gives plate 1 and label 0.
        KitDrawImage(243, 279, im.difficultyPlates[(chartCode - 9) / 2], 1);
        KitDrawImage(295, 287, im.partLabels[(chartCode - 1) % 2], 1);
        DrawLevel(im, state.levelHundredths);
        KitSetFontSize(10);
        DrawHiSpeedText(s.SPEED, 0, 317);
        DrawOptionTexts(s, 0, 0, 324, 324);
        KitDrawImage(240, 155, im.titlePlate, 1);
        if (!game.SongPictureMissing) KitDrawImageScaled(248, 161, 278, 189, game.SongPicture, 1);
        KitSetFontSize(13);
        DrawSongTitle(state.songTitle, 252, 198);
        // Thin grey lane separators at each lane's x + 12. They are baked in here only for DARK 0.
        if (s.DARK == 0)
            for (const int x : {71, 97, 123, 149, 175}) KitDrawBox(x, 51, x + 1, 451, KitColor(30, 30, 30), 1);
        DrawLaneFrame(s.DARK, s.JUDGE, s.REVERSE, s.LEFT);
        if (state.secondField) {
            KitDrawImage(402, 0, im.noteBack, 1);
            const FieldOptions& second = state.fields[1].options;
            DrawSecondLaneFrame(second.dark, second.judge, second.reverse);
        }
    }
    // The movie layout composes the panels at their own origin. The -240 and -230 offsets undo the
    // background layout's plate position, which DrawMoviePanels then restores by drawing them at
    // (240, 230).
    if (state.movieDisplay) {
        KitSetDrawTarget(im.infoPanel);
        KitSetFontSize(10);
        KitClearScreen();
        KitDrawImage(0, 0, im.namePlate, 1);
        DrawNamePlate(0, 0, state.playerName, state.nameLetters);
        DrawHiSpeedText(s.SPEED, -240, 87);
        DrawOptionTexts(s, -240, -230, 94, 94);
        KitSetDrawTarget(im.titlePanel);
        KitClearScreen();
        KitDrawImage(0, 0, im.titlePlate, 1);
        if (!game.SongPictureMissing) KitDrawImageScaled(8, 6, 39, 35, game.SongPicture, 1);
        KitSetFontSize(13);
        DrawSongTitle(state.songTitle, 12, 43);
    }
    KitSetDrawTarget(kKitBackBuffer);
    KitSetFontFace("");
    KitSetFontType(0);
    KitSetFontThickness(-1);
    KitSetFontSize(12);
}

namespace {

// Where the movie mode puts its two panels: where the static background has the title plate and
// the name plate, so the panels' contents stand where they stand there.
constexpr int kTitlePanelX = 240, kTitlePanelY = 155;
constexpr int kInfoPanelX = 240, kInfoPanelY = 230;

}  // namespace

// Called each frame in movie mode, over the movie. It repeats the note back, the separators and
// the lane frames that the static background would otherwise supply.
void DrawMoviePanels(const PlayState& state, const GameRecords& game) {
    const PlayImages& im = state.images;
    KitDrawImage(kTitlePanelX, kTitlePanelY, im.titlePanel, 0);
    KitDrawImage(kInfoPanelX, kInfoPanelY, im.infoPanel, 0);
    KitDrawImage(23, 0, im.noteBack, 1);
    const Settings& s = game.settings;
    if (s.DARK == 0)
        for (const int x : {71, 97, 123, 149, 175}) KitDrawBox(x, 51, x + 1, 451, KitColor(30, 30, 30), 1);
    DrawLaneFrame(s.DARK, s.JUDGE, s.REVERSE, s.LEFT);
    if (state.secondField) {
        KitDrawImage(402, 0, im.noteBack, 1);
        const FieldOptions& second = state.fields[1].options;
        DrawSecondLaneFrame(second.dark, second.judge, second.reverse);
    }
}

// Without the movie, the composed background is the whole backdrop. With it, MOVIE 1 fills the
// screen, and other values use a window placed by PlayerMode. While moviePending is set, no movie
// frame is drawn.
void DrawPlayBackground(const PlayState& state, const GameRecords& game) {
    const Settings& s = game.settings;
    if (!state.movieDisplay) {
        KitDrawImage(0, 0, state.images.staticBackground, 0);
        return;
    }
    // MOVIE 2 draws the plain background under the small movie window.
    if (s.MOVIE == 2) KitDrawImage(0, 0, state.images.background, 0);
    if (!state.moviePending) {
        if (s.MOVIE == 1) {
            KitDrawImageScaled(0, 0, 640, 480, state.movie, 0);
        } else if (game.PlayerMode != 0) {
            KitDrawImageScaled(227, 50, 407, 185, state.movie, 0);
        } else {
            KitDrawImageScaled(300, 50, 500, 200, state.movie, 0);
        }
    }
    DrawMoviePanels(state, game);
}

namespace {

void DrawLaneLights(const PlayState& state, const PlayField& field, int shift) {
    static const uint8_t kPressed[5][3] = {{60, 30, 30}, {30, 60, 30}, {30, 30, 80}, {60, 60, 30}, {60, 30, 60}};
    // The second field's lights start higher, at y 51.
    const int top = shift != 0 ? 51 : 69;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        const int x = LaneX(field.options, lane, shift) + 12;
        // Held lanes get their own tint. Unheld lanes need the grey line redrawn only in movie
        // mode, since the static background already carries it.
        if (field.judge.input.held[lane]) {
            KitDrawBox(x, top, x + 1, 451, KitColor(kPressed[lane][0], kPressed[lane][1], kPressed[lane][2]), 1);
        } else if (state.movieDisplay) {
            KitDrawBox(x, top, x + 1, 451, KitColor(30, 30, 30), 1);
        }
    }
}

void DrawHeldLongNote(const PlayState& state, const PlayField& field, int shift) {
    const HoldState& hold = field.judge.hold;
    if (!hold.active) return;
    const int judgeY = field.geometry.judgeLineY;
    const int endY = hold.endPosition - field.scrollPx;
    // The held body flickers between alpha 150 and 179 with the clock.
    KitSetBlend(kKitBlendAlpha, state.clockMs % 30 + 150);
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (!hold.laneHeld[lane]) continue;
        const int x = LaneX(field.options, lane, shift);
        // The body spans from just past the judge line to the note's end, clamped to y 450 in
        // normal mode and to y 69 in reverse.
        if (field.options.reverse == 0) {
            KitDrawImageScaled(x, judgeY + field.geometry.timingOffset + 5, x + 24, std::min(endY, 450),
                               state.images.longBodies[lane], 1);
        } else {
            KitDrawImageScaled(x, endY < 70 ? 69 : endY, x + 24, judgeY - field.geometry.timingOffset,
                               state.images.longBodies[lane], 1);
        }
    }
    KitSetBlend(kKitBlendNone, 255);
}

void DrawBarLines(const PlayField& field, int shift) {
    // dark 2 hides bar lines; the visible range is inclusive at both ends.
    if (field.options.dark == 2) return;
    const bool reverse = field.options.reverse != 0;
    for (int32_t i = field.barsVisible.first; i <= field.barsVisible.last; ++i) {
        const int y = field.chart.barLines[i] - field.scrollPx;
        if (VisibleY(y, reverse, true)) KitDrawBox(59 + shift, y, 189 + shift, y + 1, White(), 1);
    }
}

// The way a note is played shows in its gem: a HOPO wears a white rim, a tap has a hollow centre.
// A head is 12 pixels high; width 24 for a lane, 130 for an open note. The chart sheet marks its
// gems the same way.
void DrawNoteKindMark(int x, int y, int width, int32_t kind) {
    if (kind == kNoteHopo) KitDrawBox(x - 1, y - 1, x + width + 1, y + 13, White(), 0);
    else if (kind == kNoteTap) KitDrawBox(x + 4, y + 3, x + width - 4, y + 9, Black(), 1);
}

// headsOnly: the gauge intro shows the note heads and open notes without bodies or marks.
void DrawNotes(const PlayState& state, const PlayField& field, int shift, bool headsOnly = false) {
    // hidsud 4 hides every note.
    if (field.options.hidsud == 4) return;
    const PlayImages& im = state.images;
    const bool reverse = field.options.reverse != 0;
    const int judgeY = field.geometry.judgeLineY;
    for (int32_t i = field.notesVisible.first; i <= field.notesVisible.last; ++i) {
        // Judged notes vanish at once, even while still on screen.
        if (field.judge.judged[i]) continue;
        const int y = field.chart.notePositions[i] - field.scrollPx;
        if (!VisibleY(y, reverse, false)) continue;
        const NoteRecord& note = field.chart.notes[i];
        for (int lane = 0; lane < kLaneCount; ++lane) {
            if (note.lanes[lane] == 0) continue;
            const int x = LaneX(field.options, lane, shift);
            if (note.longLength > 0 && !headsOnly) {
                KitSetBlend(kKitBlendAlpha, 50);
                if (!reverse) {
                    // Long bodies are drawn faint (alpha 50) before the head, clamped to y 445 in
                    // normal mode or y 70 in reverse.
                    KitDrawImageScaled(x, y + 5, x + 24, std::min(y + note.longLength, 445), im.longBodies[lane], 1);
                } else {
                    const int top = y - note.longLength < 71 ? 70 : y - note.longLength;
                    KitDrawImageScaled(x, top, x + 24, y, im.longBodies[lane], 1);
                }
                KitSetBlend(kKitBlendNone, 255);
            }
            KitDrawImage(x, y, im.heads[lane], 1);
            DrawNoteKindMark(x, y, 24, note.kind);
        }
        if (note.open != 0) {
            KitDrawImage(59 + shift, y, im.open, 1);
            DrawNoteKindMark(59 + shift, y, 130, note.kind);
        }
        // Ahead means the note is still more than 10 pixels short of the judge line in its scroll
        // direction. The wailing mark disappears once the note reaches it.
        const bool ahead = reverse ? y - 10 < judgeY : y - 10 > judgeY;
        if (note.wailingType >= 1 && note.wailingType <= 3 && ahead && !headsOnly) {
            const int markX = note.wailingType == 2 ? 190 : 193;
            KitDrawImage(markX + shift, y - 10, im.wailingMarks[note.wailingType - 1], 1);
        }
    }
}

void DrawShutters(const PlayField& field, int shift) {
    const FieldOptions& o = field.options;
    // Shutters are percentages of the 380-pixel field from y 69 to 449. inShutter 50 covers down
    // to 259; outShutter 25 covers from (38000 - 9500) / 100 + 69 = 354.
    if (o.inShutter >= 1) KitDrawBox(59 + shift, 69, 189 + shift, o.inShutter * 380 / 100 + 69, Black(), 1);
    if (o.outShutter >= 1)
        KitDrawBox(59 + shift, (38000 - o.outShutter * 380) / 100 + 69, 189 + shift, 449, Black(), 1);
}

// The second field's combo stands clear of the title and name panels: under the score in the
// middle column, or inside the second field when the small movie puts the score (y 390) there.
struct ComboPlace {
    int x;
    int y;
};
// MOVIE 2 moves the score to y 390, so the combo goes inside the second field instead.
ComboPlace SecondComboPlace(int32_t movie) { return movie == 2 ? ComboPlace{502, 200} : ComboPlace{330, 375}; }

void DrawScore(int32_t score, int y) {
    // Pads to seven digits: 1234 has floor(log10) of 3, giving 3 zeros and "0001234". Zero or less
    // draws six zeros and then "0".
    const int zeros = score <= 0 ? 6 : 6 - static_cast<int>(std::log10(static_cast<double>(score)));
    for (int i = 0; i < zeros; ++i) DrawNumber(y, 0, 280 + 16 * i, 'o');
    DrawNumber(y, score, 280 + 16 * zeros, 'o');
}

void DrawWailingFire(const PlayState& state, const PlayField& field, int shift, const Settings& s) {
    const int32_t elapsed = state.clockMs - field.judge.lastWailingMs;
    // The fire lasts 3 seconds after the last wailing; any nonzero WAILING_EFFECT turns it off.
    if (s.WAILING_EFFECT != 0 || field.judge.lastWailingMs == kNeverMs || elapsed < 0 || elapsed >= 3000) return;
    // Alpha jumps from 50 to 150, then fades: 1200 ms gives 150 and 2999 ms gives 1.
    const int alpha = elapsed < 32 ? 50 : (elapsed < 64 ? 150 : 250 - elapsed / 12);
    KitSetBlend(kKitBlendAdd, alpha);
    // The three fire images cycle every 32 ms. A negative clock would give a negative remainder,
    // so that case is pinned to image 0.
    KitDrawImage(125 + shift, 5, state.images.fire[(state.clockMs / 32) % 3 < 0 ? 0 : (state.clockMs / 32) % 3], 1);
    KitSetBlend(kKitBlendNone, 255);
}

void DrawJudgementText(const PlayState& state, const PlayField& field) {
    const FieldOptions& o = field.options;
    const int32_t elapsed = state.clockMs - field.judge.lastJudgeMs;
    // The text shows for 384 ms, 12 frames of 32 ms; positions outside 0..2 hide it.
    if (o.position >= 3 || o.position < 0 || field.judge.lastKind < 0 || elapsed < 0 || elapsed >= 384) return;
    const int f = elapsed / 32;
    static const int kX[3] = {50, 192, 50};
    static const int kY[3] = {132, 132, 35};
    static const int kYReverse[3] = {291, 291, 392};
    const int x = kX[o.position];
    const int y = o.reverse != 0 ? kYReverse[o.position] : kY[o.position];
    const PlayImages& im = state.images;
    int image = -1;
    switch (field.judge.lastKind) {
        case kPerfect: image = im.perfect[f]; break;
        case kGreat: image = im.great[f]; break;
        // Good has 5 cells: frames 0 and 1 animate, cell 2 holds for frames 2 to 9, and frames 10
        // and 11 use cells 3 and 4. Poor and miss do the same with 6 cells, holding cell 3.
        case kGood: image = im.good[f < 2 ? f : (f <= 9 ? 2 : f - 7)]; break;
        case kPoor: image = im.poor[f < 3 ? f : (f <= 9 ? 3 : f - 6)]; break;
        default: image = im.miss[f < 3 ? f : (f <= 9 ? 3 : f - 6)]; break;
    }
    KitDrawImage(x, y, image, 1);
}

void DrawExplosions(const PlayState& state, const PlayField& field, int shift) {
    const int j = JudgeImageY(field.options.judge, field.options.reverse);
    for (int lane = 0; lane < kLaneCount; ++lane) {
        const int32_t e = state.clockMs - field.judge.hitMs[lane];
        // kNeverMs marks a lane never hit; the 80 ms window matches DrawHitExplosion's.
        if (field.judge.hitMs[lane] == kNeverMs || e < 0 || e >= 80) continue;
        DrawHitExplosion(LaneX(field.options, lane, shift), j, state.images.explosions[lane], e);
    }
}

}  // namespace

void DrawGauge(const PlayState& state, const PlayField& field, int32_t clockMs) {
    const PlayImages& im = state.images;
    const int shift = field.xShift != 0 ? kSecondGaugeShift : 0;
    const int32_t g = field.gauge;
    // A full gauge blacks out the strip and pulses the frame additively between alpha 205 and 255.
    if (g >= kGaugeMax) {
        KitDrawBox(43 + shift, 0, 273 + shift, 29, Black(), 1);
        KitSetBlend(kKitBlendAdd, static_cast<int>(std::cos((clockMs - field.dangerStartMs) / 300.0) * 25 + 230));
        KitDrawImage(43 + shift, 0, im.gaugeFrame, 1);
        KitSetBlend(kKitBlendNone, 255);
    } else {
        KitDrawImage(43 + shift, 0, im.gaugeFrame, 1);
    }
    // Bar width scales the gauge to 209 pixels. The 64-bit product keeps g * 209 from overflowing.
    const int width = static_cast<int>(static_cast<int64_t>(g) * 209 / kGaugeMax);
    // From 21000 the normal bar is drawn. From 2000 to 20999 the danger bar is drawn with flashing
    // danger tiles down both sides at alpha 50 to 150. Below 2000 no bar is drawn.
    if (g / 1000 >= 21) {
        KitDrawImagePart(54 + shift, 4, 0, 0, width, 19, im.gaugeBar, 0);
    } else if (g / 1000 >= 2) {
        KitDrawImagePart(54 + shift, 4, 0, 0, width, 19, im.gaugeDangerBar, 0);
        KitSetBlend(kKitBlendAlpha, static_cast<int>(100 - std::cos((clockMs - field.dangerStartMs) / 150.0) * 50));
        for (int y = -59; y < 590; y += 59) KitDrawImage(0 + shift, y, im.dangerTile, 1);
        for (int y = -30; y < 560; y += 59) KitDrawImage(220 + shift, y, im.dangerTile, 1);
        KitSetBlend(kKitBlendNone, 255);
    }
    KitDrawImage(54 + shift, 0, im.gaugeLettering, 1);
}

// The intro always draws the normal bar, whatever the gauge level, and heads-only notes.
void DrawIntroField(const PlayState& state, const PlayField& field) {
    const PlayImages& im = state.images;
    const int gaugeShift = field.xShift != 0 ? kSecondGaugeShift : 0;
    KitDrawImage(43 + gaugeShift, 0, im.gaugeFrame, 1);
    KitDrawImagePart(54 + gaugeShift, 4, 0, 0, static_cast<int>(static_cast<int64_t>(field.gauge) * 209 / kGaugeMax),
                     19, im.gaugeBar, 0);
    KitDrawImage(54 + gaugeShift, 0, im.gaugeLettering, 1);
    DrawNotes(state, field, field.xShift, true);
    DrawBarLines(field, field.xShift);
}

// Layers in drawing order, each over the last: lane lights, held body, bar lines, notes, shutters,
// combo, score, fire, gauge, judgement text, explosions. The shutters therefore cover notes but
// not the combo or the explosions.
void DrawFieldLayers(const PlayState& state, const PlayField& field, const GameRecords& game) {
    const Settings& s = game.settings;
    const int shift = field.xShift;
    const bool second = shift != 0;
    if (field.options.dark == 0) DrawLaneLights(state, field, shift);
    DrawHeldLongNote(state, field, shift);
    DrawBarLines(field, shift);
    DrawNotes(state, field, shift);
    DrawShutters(field, shift);
    // The combo shows from 2 on. pulseFrame lifts it 5 pixels for one frame.
    if (field.options.combo == 0 && field.chart.combo >= 2) {
        if (second) {
            const ComboPlace place = SecondComboPlace(s.MOVIE);
            DrawNumber(field.pulseFrame ? place.y - 5 : place.y, field.chart.combo, place.x, 'c');
        } else {
            // With a second field, the first field's combo moves 20 pixels left.
            DrawNumber(field.pulseFrame ? 45 : 50, field.chart.combo, state.secondField ? 310 : 330, 'c');
        }
    }
    // Only the first field draws the score and the judgement text.
    if (!second) DrawScore(field.chart.score, s.MOVIE == 2 ? 390 : 340);
    DrawWailingFire(state, field, shift, s);
    DrawGauge(state, field, state.clockMs);
    if (!second) DrawJudgementText(state, field);
    DrawExplosions(state, field, shift);
}
