// The painters of the skin: each draws one image of the manifest onto a black canvas of the manifest's size.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "gen/skin/manifest.h"

using SkinPainter = std::function<void(cairo_t*, const SkinImage&)>;

// Play field.
void PaintNoteHead(cairo_t* cr, const SkinImage& image, int lane);
// A painter with an extra argument such as a lane, type, frame or flag takes more than a
// SkinPainter's canvas and image. To be returned by FindSkinPainter it has to be wrapped with that
// argument fixed.
void PaintBoostedHead(cairo_t* cr, const SkinImage& image, int lane);
void PaintOpenNote(cairo_t* cr, const SkinImage& image, bool boosted);
void PaintLongBodies(cairo_t* cr, const SkinImage& image);
void PaintWailingMark(cairo_t* cr, const SkinImage& image, int type);
void PaintExplosions(cairo_t* cr, const SkinImage& image);
void PaintNoteBack(cairo_t* cr, const SkinImage& image);
void PaintPlayBackground(cairo_t* cr, const SkinImage& image);
void PaintJudgementWord(cairo_t* cr, const SkinImage& image, int judgeKind);
void PaintGaugeFrame(cairo_t* cr, const SkinImage& image);
void PaintGaugeLettering(cairo_t* cr, const SkinImage& image);
void PaintGaugeBar(cairo_t* cr, const SkinImage& image, bool danger);
void PaintDangerTile(cairo_t* cr, const SkinImage& image);
void PaintFire(cairo_t* cr, const SkinImage& image, int frame);
void PaintLaneFrame(cairo_t* cr, const SkinImage& image);
void PaintJudgeLine(cairo_t* cr, const SkinImage& image);
void PaintLaneHeads(cairo_t* cr, const SkinImage& image);
void PaintNamePlate(cairo_t* cr, const SkinImage& image);
void PaintTitlePlate(cairo_t* cr, const SkinImage& image);
void PaintDifficultyPlates(cairo_t* cr, const SkinImage& image);
void PaintPartLabels(cairo_t* cr, const SkinImage& image);
void PaintStageFailed(cairo_t* cr, const SkinImage& image);
void PaintNowLoading(cairo_t* cr, const SkinImage& image);
void PaintNoPicture(cairo_t* cr, const SkinImage& image);

// Digit and letter sheets.
enum class DigitLook { White, Green, Yellow, Red, Small, Combo, Score, PlateLarge, PlateSmall, Decide, DecideSmall,
                       PanelLevel, PanelRate };
// PaintDigitSheet takes font, gradient and outline from the look. PlateLarge and PlateSmall share
// one style, so only the sheet's cell size tells them apart. Cells 0 to 9 hold the digits, cell 10
// a minus, cell 11 a point and any later cell a percent sign.
void PaintDigitSheet(cairo_t* cr, const SkinImage& image, DigitLook look);
// Draws the word COMBO across the whole image rather than cell by cell.
void PaintComboLabel(cairo_t* cr, const SkinImage& image);
// Each row of cells is one tier and each column one glyph, taken in order from A–Z, 0–9,
// underscore, minus and point. Rows 0 to 10 are plain colours, 11 to 13 are metals, and 14 onward
// are a rainbow.
void PaintTierLetters(cairo_t* cr, const SkinImage& image);

// Title, song select, option screen, classic select.
void PaintTitleBackground(cairo_t* cr, const SkinImage& image);
void PaintTitleLogo(cairo_t* cr, const SkinImage& image);
void PaintMenuEntries(cairo_t* cr, const SkinImage& image, bool highlighted);
void PaintSelectBackground(cairo_t* cr, const SkinImage& image);
void PaintListBar(cairo_t* cr, const SkinImage& image);
void PaintListHighlight(cairo_t* cr, const SkinImage& image);
void PaintPartTab(cairo_t* cr, const SkinImage& image, bool bass);
void PaintDifficultyPanels(cairo_t* cr, const SkinImage& image, int difficulty);
void PaintScrollFrame(cairo_t* cr, const SkinImage& image);
void PaintScrollMarker(cairo_t* cr, const SkinImage& image);
void PaintRadar(cairo_t* cr, const SkinImage& image);
void PaintTopButton(cairo_t* cr, const SkinImage& image, const std::string& label);
void PaintFullComboMark(cairo_t* cr, const SkinImage& image);
void PaintPerfectRateMark(cairo_t* cr, const SkinImage& image);
void PaintDecideDisc(cairo_t* cr, const SkinImage& image);
void PaintDecideTitleStrip(cairo_t* cr, const SkinImage& image);
void PaintDecideLevelPlate(cairo_t* cr, const SkinImage& image, bool bass);
void PaintDecideDifficulties(cairo_t* cr, const SkinImage& image);
void PaintOptionBackground(cairo_t* cr, const SkinImage& image);
void PaintOptionHeading(cairo_t* cr, const SkinImage& image);
void PaintOptionPage(cairo_t* cr, const SkinImage& image, int page);
void PaintOptionCommentFrame(cairo_t* cr, const SkinImage& image);
void PaintClassicSelectBackground(cairo_t* cr, const SkinImage& image);

// Results and classic play.
void PaintRankPictures(cairo_t* cr, const SkinImage& image);
void PaintResultPanel(cairo_t* cr, const SkinImage& image);
void PaintResultBar(cairo_t* cr, const SkinImage& image, bool stored);
void PaintResultMusicHeading(cairo_t* cr, const SkinImage& image);
void PaintClassicNote(cairo_t* cr, const SkinImage& image, int lane);
void PaintClassicJudgements(cairo_t* cr, const SkinImage& image);
void PaintClassicLights(cairo_t* cr, const SkinImage& image);
void PaintClassicOpenNote(cairo_t* cr, const SkinImage& image);
void PaintClassicTopCap(cairo_t* cr, const SkinImage& image);
void PaintSkillBackground(cairo_t* cr, const SkinImage& image);
void PaintClassicResultBackground(cairo_t* cr, const SkinImage& image);

// The painter for a manifest name; an empty function when the name has none.
SkinPainter FindSkinPainter(const std::string& name);
