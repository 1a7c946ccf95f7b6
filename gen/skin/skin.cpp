// Skin generator: draws every image of the manifest into img/ and copies the private font into KD/.
#include "gen/skin/skin.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "gen/skin/manifest.h"
#include "gen/skin/painters.h"

namespace {

using P = const SkinImage&;

// Maps each manifest file name to its painter, and lookups match names exactly, including case.
// Lambdas bind a painter's extra argument, such as a lane 0 to 4 or a flag. One painter may serve
// several names, as PaintTierLetters does for SkillPColor.png and skillcolor.png.
const std::map<std::string, SkinPainter>& PainterTable() {
    // The function-local static is built once, on the first call, and C++ runs that initialisation
    // only once even under concurrent calls. Every later lookup reuses it.
    static const std::map<std::string, SkinPainter> table = {
        {"r5.png", [](cairo_t* c, P i) { PaintNoteHead(c, i, 0); }},
        {"g5.png", [](cairo_t* c, P i) { PaintNoteHead(c, i, 1); }},
        {"b5.png", [](cairo_t* c, P i) { PaintNoteHead(c, i, 2); }},
        {"y5.png", [](cairo_t* c, P i) { PaintNoteHead(c, i, 3); }},
        {"p5.png", [](cairo_t* c, P i) { PaintNoteHead(c, i, 4); }},
        {"rp.png", [](cairo_t* c, P i) { PaintBoostedHead(c, i, 0); }},
        {"gp.png", [](cairo_t* c, P i) { PaintBoostedHead(c, i, 1); }},
        {"bp.png", [](cairo_t* c, P i) { PaintBoostedHead(c, i, 2); }},
        {"yp.png", [](cairo_t* c, P i) { PaintBoostedHead(c, i, 3); }},
        {"ppp.png", [](cairo_t* c, P i) { PaintBoostedHead(c, i, 4); }},
        {"open5.png", [](cairo_t* c, P i) { PaintOpenNote(c, i, false); }},
        {"opp.png", [](cairo_t* c, P i) { PaintOpenNote(c, i, true); }},
        {"long.png", PaintLongBodies},
        {"wai1.png", [](cairo_t* c, P i) { PaintWailingMark(c, i, 1); }},
        {"wai2.png", [](cairo_t* c, P i) { PaintWailingMark(c, i, 2); }},
        {"wai3.png", [](cairo_t* c, P i) { PaintWailingMark(c, i, 3); }},
        {"explo.png", PaintExplosions},
        {"NoteBack.png", PaintNoteBack},
        {"backplay.png", PaintPlayBackground},
        {"perfect.png", [](cairo_t* c, P i) { PaintJudgementWord(c, i, 0); }},
        {"great.png", [](cairo_t* c, P i) { PaintJudgementWord(c, i, 1); }},
        {"good.png", [](cairo_t* c, P i) { PaintJudgementWord(c, i, 2); }},
        {"poor.png", [](cairo_t* c, P i) { PaintJudgementWord(c, i, 3); }},
        {"miss.png", [](cairo_t* c, P i) { PaintJudgementWord(c, i, 4); }},
        {"excite.png", PaintGaugeFrame},
        {"excitemozi.png", PaintGaugeLettering},
        {"excitegauge.png", [](cairo_t* c, P i) { PaintGaugeBar(c, i, false); }},
        {"excitedanger.png", [](cairo_t* c, P i) { PaintGaugeBar(c, i, true); }},
        {"danger.png", PaintDangerTile},
        {"fire1.png", [](cairo_t* c, P i) { PaintFire(c, i, 0); }},
        {"fire2.png", [](cairo_t* c, P i) { PaintFire(c, i, 1); }},
        {"fire3.png", [](cairo_t* c, P i) { PaintFire(c, i, 2); }},
        {"waku5.png", PaintLaneFrame},
        {"JudgeLine.png", PaintJudgeLine},
        {"rgbyp.png", PaintLaneHeads},
        {"Name.png", PaintNamePlate},
        {"SkillPColor.png", PaintTierLetters},
        {"skillcolor.png", PaintTierLetters},
        {"PlayMusicName.png", PaintTitlePlate},
        {"PlayLv.png", PaintDifficultyPlates},
        {"PlayLvGB.png", PaintPartLabels},
        {"PlayLvNum.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::PlateLarge); }},
        {"PlayLvNumS.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::PlateSmall); }},
        {"font.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::White); }},
        {"fontG.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Green); }},
        {"fontY.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Yellow); }},
        {"fontR.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Red); }},
        {"fontsmall.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Small); }},
        {"combonumVX.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Combo); }},
        {"comboVX.png", PaintComboLabel},
        {"ScoreNum.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Score); }},
        {"StageFailed.png", PaintStageFailed},
        {"nowloading.png", PaintNowLoading},
        {"NoImg.png", PaintNoPicture},
        {"call2.png", PaintRankPictures},
        {"result2.png", PaintResultPanel},
        {"result3.png", [](cairo_t* c, P i) { PaintResultBar(c, i, false); }},
        {"result4.png", [](cairo_t* c, P i) { PaintResultBar(c, i, true); }},
        {"ResultMiddle.png", PaintResultMusicHeading},
        {"title.png", PaintTitleLogo},
        {"top_bg.png", PaintTitleBackground},
        {"menu_notselect.png", [](cairo_t* c, P i) { PaintMenuEntries(c, i, false); }},
        {"menu_select.png", [](cairo_t* c, P i) { PaintMenuEntries(c, i, true); }},
        {"select_bg.png", PaintSelectBackground},
        {"select.png", PaintListBar},
        {"selectlight.png", PaintListHighlight},
        {"GuitarLv.png", [](cairo_t* c, P i) { PaintPartTab(c, i, false); }},
        {"BassLv.png", [](cairo_t* c, P i) { PaintPartTab(c, i, true); }},
        {"BscLv.png", [](cairo_t* c, P i) { PaintDifficultyPanels(c, i, 0); }},
        {"RegLv.png", [](cairo_t* c, P i) { PaintDifficultyPanels(c, i, 1); }},
        {"ExpLv.png", [](cairo_t* c, P i) { PaintDifficultyPanels(c, i, 2); }},
        {"MstLv.png", [](cairo_t* c, P i) { PaintDifficultyPanels(c, i, 3); }},
        {"select_bar_waku.png", PaintScrollFrame},
        {"select_bar.png", PaintScrollMarker},
        {"radar.png", PaintRadar},
        {"edit.png", [](cairo_t* c, P i) { PaintTopButton(c, i, "EDIT"); }},
        {"option.png", [](cairo_t* c, P i) { PaintTopButton(c, i, "OPTION"); }},
        {"Help.png", [](cairo_t* c, P i) { PaintTopButton(c, i, "HELP"); }},
        {"Full.png", PaintFullComboMark},
        {"Exc.png", PaintPerfectRateMark},
        {"MusicDecide.png", PaintDecideDisc},
        {"MusicDecideTitle.png", PaintDecideTitleStrip},
        {"DecideGMusicLv.png", [](cairo_t* c, P i) { PaintDecideLevelPlate(c, i, false); }},
        {"DecideBMusicLv.png", [](cairo_t* c, P i) { PaintDecideLevelPlate(c, i, true); }},
        {"DecideLv.png", PaintDecideDifficulties},
        {"DecideNum.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::Decide); }},
        {"DecideNumS.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::DecideSmall); }},
        {"numsmall.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::PanelLevel); }},
        {"numsmallskill.png", [](cairo_t* c, P i) { PaintDigitSheet(c, i, DigitLook::PanelRate); }},
        {"Config.png", PaintOptionBackground},
        {"ConfigName.png", PaintOptionHeading},
        {"ConFund.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 0); }},
        {"ConDisp.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 1); }},
        {"ConPos.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 2); }},
        {"ConSpe.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 3); }},
        {"ConKey.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 4); }},
        {"ConOth.png", [](cairo_t* c, P i) { PaintOptionPage(c, i, 5); }},
        {"ConComment.png", PaintOptionCommentFrame},
        {"background.png", PaintClassicSelectBackground},
        {"skill_bg.png", PaintSkillBackground},
        {"classic_result_bg.png", PaintClassicResultBackground},
        {"rr.png", [](cairo_t* c, P i) { PaintClassicNote(c, i, 0); }},
        {"gg.png", [](cairo_t* c, P i) { PaintClassicNote(c, i, 1); }},
        {"bb.png", [](cairo_t* c, P i) { PaintClassicNote(c, i, 2); }},
        {"call.png", PaintClassicJudgements},
        {"pika.png", PaintClassicLights},
        {"open.png", PaintClassicOpenNote},
        {"ue.png", PaintClassicTopCap},
    };
    // Returning a reference lets callers read the single shared map without copying it.
    return table;
}

// The private font of the game: its face draws the song titles, which need Japanese glyphs, so it is a
// copy of the proportional IPA Gothic that Debian packages (IPA Font License, free to redistribute).
const char* const kFontSources[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

// Tries the sources in order and stops at the first one that exists and copies; a failed copy
// moves on to the next source. The result always lands as cinecaption227.ttf in kdDir, replacing
// any file there. The error_code overloads report failures through error instead of throwing.
bool CopyPrivateFont(const std::filesystem::path& kdDir) {
    std::error_code error;
    for (const char* source : kFontSources) {
        // A failing existence check also yields false and skips the source. copy_file clears error
        // on success, so the test below reflects only the copy.
        if (!std::filesystem::exists(source, error)) continue;
        std::filesystem::copy_file(source, kdDir / "cinecaption227.ttf",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (!error) return true;
    }
    std::fprintf(stderr, "skin: no IPA Gothic font to copy into KD/ (install fonts-ipafont-gothic)\n");
    return false;
}

bool PaintImage(const SkinImage& image, const SkinPainter& painter, const std::filesystem::path& path) {
    // RGB without alpha: the game keys out black, and the chart exports copy the pixels as three channels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    // Painting black first gives a defined colour to every pixel the painter leaves untouched.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Save and restore bracket the painter's state changes. If a painter restores more often than
    // it saves, this restore fails and the status check below sees it.
    cairo_save(cr);
    painter(cr, image);
    cairo_restore(cr);
    // Cairo's context status is sticky, so this single check reports an error raised by any
    // earlier call, including calls inside the painter.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // The surface outlives the destroyed context. Flushing completes pending drawing before the
    // pixels are encoded.
    cairo_surface_flush(surface);
    // The && skips writing when drawing failed, so a broken image writes no new file, and a single
    // message covers both failures.
    const bool written = drawn && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) std::fprintf(stderr, "skin: could not draw or write %s\n", path.c_str());
    return written;
}

}  // namespace

// Returns a copy of the stored painter for a known name. For an unknown name it returns an empty
// SkinPainter, which callers detect by testing it as a bool.
SkinPainter FindSkinPainter(const std::string& name) {
    const auto& table = PainterTable();
    const auto found = table.find(name);
    return found == table.end() ? SkinPainter{} : found->second;
}

bool GenerateSkin(const std::string& outDir) {
    // A manifest that fails to parse aborts the run before any directory is created or any image
    // drawn.
    const SkinManifest manifest = ParseSkinManifest(BuiltInSkinManifestText());
    if (!manifest.error.empty()) {
        std::fprintf(stderr, "skin manifest: %s\n", manifest.error.c_str());
        return false;
    }
    const std::filesystem::path imgDir = std::filesystem::path(outDir) / "img";
    const std::filesystem::path kdDir = std::filesystem::path(outDir) / "KD";
    std::error_code error;
    // Errors from creating directories are not checked here; a missing directory shows up later as
    // failed PNG writes or a failed font copy.
    std::filesystem::create_directories(imgDir, error);
    std::filesystem::create_directories(kdDir, error);
    bool ok = true;
    // Each image is attempted even after failures, so one run reports every missing painter and
    // every failed file. ok only records whether all of them succeeded.
    for (const SkinImage& image : manifest.images) {
        const SkinPainter painter = FindSkinPainter(image.name);
        if (!painter) {
            std::fprintf(stderr, "skin: no painter for %s\n", image.name.c_str());
            ok = false;
            continue;
        }
        // PaintImage comes first in the && so it still runs once ok is false; the other order
        // would short-circuit and skip every image after the first failure.
        ok = PaintImage(image, painter, imgDir / image.name) && ok;
    }
    // The font copy likewise runs whether or not the images succeeded, and the result is true only
    // if both did.
    return CopyPrivateFont(kdDir) && ok;
}
