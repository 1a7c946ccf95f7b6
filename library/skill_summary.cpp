// Skill summary: the total in tier colours, the sums of the new and old lists, and one list of
// ranked songs, 25 rows at a time.
#include "library/skill_summary.h"

#include <cstdio>
#include <string>

#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"
#include "library/skill_colours.h"
#include "library/skill_summary_layout.h"
#include "screens/prompts.h"
#include "screens/waits.h"

namespace {

// ShownName cuts folder names to this width so that a name starting at x 80 ends by x 310, before
// the level column at x 320.
constexpr int kNameMaxPx = 230;

// The total's letter sheet and the background stay loaded for the run.
int g_letters[kSkillLetterColumns * kSkillLetterRows];
int g_background = -1;
// Set once the first RunSkillSummary has loaded the sheet and the background, and never cleared,
// so later visits reuse the same handles.
bool g_lettersLoaded = false;

// Flattens the library category by category, song by song; SongPointers walks the same order, so
// index i here and index i there name the same SongEntry, which DrawRows relies on.
std::vector<SkillSong> SongsOf(const SongLibrary& library) {
    std::vector<SkillSong> songs;
    for (const SongCategory& category : library.categories) {
        for (const SongEntry& song : category.songs) {
            songs.push_back({song.skill.best, song.skill.rank, song.skill.old != 0});
        }
    }
    return songs;
}

// The folder name cut to the longest prefix at most 230 pixels wide.
std::string ShownName(const std::string& folderName, int font) {
    // A name that fits is returned whole; otherwise the cutting is done on the Shift_JIS bytes,
    // each candidate length asked of Cp932PrefixLength with one byte fewer than the last, and the
    // first prefix that fits is returned.
    const std::string utf8 = FileNameToUtf8(folderName);
    if (KitTextWidthFont(utf8.c_str(), font) <= kNameMaxPx) return utf8;
    const std::string cp932 = Utf8ToCp932(utf8);
    for (size_t keep = Cp932PrefixLength(cp932, cp932.size() - 1); keep > 0;
         keep = Cp932PrefixLength(cp932, keep - 1)) {
        const std::string cut = Cp932ToUtf8(cp932.substr(0, keep));
        if (KitTextWidthFont(cut.c_str(), font) <= kNameMaxPx) return cut;
    }
    // Empty when not even the shortest prefix fits.
    return std::string();
}

void DrawTotal(int32_t total, int tier) {
    for (const SkillDigit& d : SkillTotalDigits(total)) {
        // Row tier of the 39-column sheet, column from SkillTotalDigits; tier is 0..14 from
        // SkillTier, so the index stays inside the 585 cells.
        KitDrawImage(d.x, 9, g_letters[tier * kSkillLetterColumns + d.column], 1);
    }
}

// The rows of the shown list from scroll on; rows[list] holds the listed songs by rank (made when the
// screen opened), so a frame looks only at the 25 it draws.
void DrawRows(const std::vector<const SongEntry*>& songs, const std::vector<int>& rows, const SkillScroll& scroll,
              int font) {
    const uint32_t white = KitColor(255, 255, 255);
    // rows is sorted by rank, so positions scroll .. scroll + 24 are the window; the bound on
    // rows.size() stops short lists.
    for (int r = scroll.scroll; r < scroll.scroll + kSkillRowsShown && r < static_cast<int>(rows.size()); ++r) {
        const SongEntry& song = *songs[rows[r]];
        const SkillEntry& skill = song.skill;
        // Guards the window by the stored rank as well, in case a position and its rank differ.
        if (skill.rank < scroll.scroll || skill.rank >= scroll.scroll + kSkillRowsShown) continue;
        // 16 pixels a row from y 66; rank 30 with scroll 25 draws at y 146.
        const int y = (skill.rank - scroll.scroll) * 16 + 66;
        const int c = skill.bestChart;
        const SkillRgb rgb = SkillDifficultyColour(c);
        const uint32_t colour = KitColor(rgb.r, rgb.g, rgb.b);
        // Ranks 0..24 are the ones ComputeSkillSums adds into the sums, shown in red.
        const uint32_t rankColour = skill.rank < kSkillRowsShown ? KitColor(255, 0, 0) : white;
        KitDrawTextFontFormat(50, y, rankColour, font, "%d", skill.rank + 1);
        KitDrawTextFont(80, y, ShownName(song.folderName, font).c_str(), colour, font);
        // Level and rate are hundredths: a level of 845 prints as 8.45.
        KitDrawTextFontFormat(320, y, colour, font, "%4.2lf", song.levels[c] / 100.0);
        KitDrawTextFontFormat(360, y, colour, font, "%s-%s", SkillDifficultyName(c), SkillPartName(c));
        KitDrawTextFontFormat(420, y, colour, font, "%5.2lf%%", song.records[c].rate / 100.0);
        KitDrawTextFontFormat(480, y, colour, font, "%6.2lf", skill.best / 100.0);
        KitDrawBox(50, y + 14, 590, y + 15, white, 1);
    }
}

std::vector<const SongEntry*> SongPointers(const SongLibrary& library) {
    std::vector<const SongEntry*> songs;
    for (const SongCategory& category : library.categories) {
        for (const SongEntry& song : category.songs) songs.push_back(&song);
    }
    return songs;
}

}  // namespace

// Sums, rows and pointers are built once on entry; the frame loop only draws and scrolls.
void RunSkillSummary(SongLibrary& library) {
    const int font = CreateFontToHandle(nullptr, 14, 30, 2);
    if (!g_lettersLoaded) {
        KitLoadImageCells("img/skillcolor.png", kSkillLetterColumns * kSkillLetterRows, kSkillLetterColumns,
                          kSkillLetterRows, 8, 16, g_letters);
        g_background = KitLoadImage("img/skill_bg.png");
        g_lettersLoaded = true;
    }
    const std::vector<SkillSong> skillSongs = SongsOf(library);
    const SkillSums sums = ComputeSkillSums(skillSongs);
    const std::vector<const SongEntry*> songs = SongPointers(library);
    const std::vector<int> rows[2] = {SkillRowsByRank(skillSongs, false), SkillRowsByRank(skillSongs, true)};
    // Overwrites the library total with the sum of ranks below 25 of songs whose best is at least
    // 1.
    library.TotalSkill = sums.total;
    const int tier = SkillTier(sums.total);
    const uint32_t white = KitColor(255, 255, 255);
    SkillScroll scroll;
    // Opens on the list that has songs: NEW is empty when only old songs were played.
    scroll.listShown = SkillOpeningList(sums.newCount, sums.oldCount);
    const std::string hint =
        TrFormat("%s NEW / OLD  %s スクロール  PgUp/PgDn ページ  %s 戻る", Tr(kPromptSides), kPromptCursor, kPromptBack);
    bool pageKeyWasDown = true;   // a page moves on a fresh press

    while (KitPumpMessages() == 0) {
        KitClearScreen();
        KitDrawImage(0, 0, g_background, 0);
        KitDrawTextFontFormat(100, 10, white, font, "%s", "SKILL");
        DrawTotal(sums.total, tier);
        KitDrawTextFontFormat(250, 10, white, font, "NEW %7.2lf", sums.newSum / 100.0);
        KitDrawTextFontFormat(400, 10, white, font, "OLD %7.2lf", sums.oldSum / 100.0);
        // Either arrow flips the list; a held arrow flips again after the 200 ms pause
        // UpdateSkillScroll returns.
        const bool sideways = KitKeyDown(KitKey::Left) != 0 || KitKeyDown(KitKey::Right) != 0;
        const int delay = UpdateSkillScroll(scroll, sideways, KitKeyDown(KitKey::Up) != 0,
                                            KitKeyDown(KitKey::Down) != 0, sums.newCount, sums.oldCount);
        const uint32_t red = KitColor(255, 0, 0);
        const uint32_t grey = KitColor(150, 150, 150);
        KitDrawTextFont(50, 45, scroll.listShown == 0 ? "[NewSong]" : " NewSong ", scroll.listShown == 0 ? red : grey,
                        font);
        KitDrawTextFont(120, 45, scroll.listShown == 1 ? "[OldSong]" : " OldSong ", scroll.listShown == 1 ? red : grey,
                        font);
        const bool pageUp = KitKeyDown(KitKey::PageUp) != 0, pageDown = KitKeyDown(KitKey::PageDown) != 0;
        // Paging acts only on the frame the key goes down; pageKeyWasDown starts true so a key
        // still held on entry does nothing.
        if ((pageUp || pageDown) && !pageKeyWasDown) PageSkillScroll(scroll, pageUp ? -1 : 1, sums.newCount, sums.oldCount);
        pageKeyWasDown = pageUp || pageDown;
        DrawRows(songs, rows[scroll.listShown], scroll, font);
        DrawPromptLine(hint.c_str(), 44);
        KitPresent();
        // The pause comes after the frame is shown, so the moved list is visible while it waits.
        if (delay > 0) KitWait(delay);
        // Esc is read after the frame, so the loop also ends when KitPumpMessages reports nonzero.
        if (KitKeyDown(KitKey::Esc) != 0) break;
    }
    KitFreeFont(font);
}
