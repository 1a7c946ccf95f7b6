// Rules of the skill summary screen: sums of the two lists, the digit layout of the total, the
// scrolling with its pauses and the row labels. Plain values in and out; no kit here.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSkillRowsShown = 25;

// One song as the summary sees it.
struct SkillSong {
    int32_t best = 0;     // hundredths of a point
    int32_t rank = 0;     // position in its list, from 0
    bool old = false;
};
struct SkillSums {
    int32_t newSum = 0;   // best of the listed new songs ranked below 25
    int32_t oldSum = 0;
    int newCount = 0;     // songs with best >= 1
    int oldCount = 0;
    int32_t total = 0;
};
SkillSums ComputeSkillSums(const std::vector<SkillSong>& songs);

// Cells of the total drawn at y 9: column (26 + digit) for digits, 38 for the point.
struct SkillDigit {
    int column = 0;
    int x = 0;
};
std::vector<SkillDigit> SkillTotalDigits(int32_t total);

// Keys of one frame and the scrolling state.
struct SkillScroll {
    int listShown = 0;    // 0 new songs, 1 old songs
    int scroll = 0;       // first rank shown
    int holdCount = 0;    // consecutive frames with Up or Down held
};
// Returns the pause after this frame in ms (0 when no key acted). listCount(list) gives the number
// of songs listed in a list.
// The list shown first: the new songs, unless only old songs are listed.
int SkillOpeningList(int countNew, int countOld);
int UpdateSkillScroll(SkillScroll& state, bool leftOrRight, bool up, bool down, int countNew, int countOld);

// PageUp / PageDown: the scroll moves 25 ranks (direction -1 or +1), within 0 .. count - 25.
void PageSkillScroll(SkillScroll& state, int direction, int countNew, int countOld);
// The songs of a list (old false: new songs) that the summary shows, as indexes into songs, by rank:
// made once when the screen opens, so that a frame draws its 25 rows without looking at every song.
std::vector<int> SkillRowsByRank(const std::vector<SkillSong>& songs, bool old);

// "Nov", "Reg", "Exp", "Mst" and "G" / "B" of a five-button chart code.
const char* SkillDifficultyName(int chartCode);
const char* SkillPartName(int chartCode);
// Row colour (r, g, b) of a chart code's difficulty.
struct SkillRgb {
    int r, g, b;
};
SkillRgb SkillDifficultyColour(int chartCode);
