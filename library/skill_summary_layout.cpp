// Skill summary rules.
#include "library/skill_summary_layout.h"

#include <algorithm>

// newCount and oldCount take every song with best at least 1, but only ranks below 25 add to the
// sums: 30 new songs ranked 0..29 give newCount 30 and newSum from the first 25.
SkillSums ComputeSkillSums(const std::vector<SkillSong>& songs) {
    SkillSums sums;
    for (const SkillSong& song : songs) {
        if (song.best < 1) continue;
        const bool counted = song.rank < kSkillRowsShown;
        if (song.old) {
            ++sums.oldCount;
            if (counted) sums.oldSum += song.best;
        } else {
            ++sums.newCount;
            if (counted) sums.newSum += song.best;
        }
    }
    sums.total = sums.newSum + sums.oldSum;
    return sums;
}

// total is hundredths, so 123456 becomes the cells 1,2,3,4 at x 150..174, the point at 182 and 5,6
// at x 190 and 198.
std::vector<SkillDigit> SkillTotalDigits(int32_t total) {
    // Seven digit places at most; larger totals show their lowest seven digits.
    if (total < 0) total = 0;
    total %= 10000000;
    static const int32_t kPowers[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    int h = 6;
    while (h > 2 && total / kPowers[h] == 0) --h;
    std::vector<SkillDigit> digits;
    for (int e = h; e >= 0; --e) {
        const int digit = total / kPowers[e];
        total -= digit * kPowers[e];
        // Places below the point move 8 pixels right to leave room for the point's cell.
        const int x = e >= 2 ? (h - e) * 8 + 150 : (h - e) * 8 + 158;
        digits.push_back({26 + digit, x});
        if (e == 2) digits.push_back({38, h * 8 + 142});
    }
    return digits;
}

int UpdateSkillScroll(SkillScroll& state, bool leftOrRight, bool up, bool down, int countNew, int countOld) {
    int delay = 0;
    if (leftOrRight) {
        // A sideways key flips the list and returns to rank 0.
        state.listShown = 1 - state.listShown;
        state.scroll = 0;
        delay = 200;
    }
    // Up wins when both are held; its pause replaces the 200 ms of a flip in the same frame.
    if (up) {
        state.scroll = state.scroll > 0 ? state.scroll - 1 : 0;
        ++state.holdCount;
        // The first six held frames pause 100 ms, later ones 50 (Up) or 40 (Down).
        delay = state.holdCount <= 6 ? 100 : 50;
    } else if (down) {
        const int count = state.listShown == 0 ? countNew : countOld;
        ++state.scroll;
        // Stops at count - 25: 30 songs allow scroll up to 5; under 25 songs it falls back to 0
        // below.
        if (state.scroll > count - kSkillRowsShown) --state.scroll;
        if (state.scroll < 0) state.scroll = 0;
        ++state.holdCount;
        delay = state.holdCount <= 6 ? 100 : 40;
    } else {
        state.holdCount = 0;
    }
    return delay;
}

void PageSkillScroll(SkillScroll& state, int direction, int countNew, int countOld) {
    const int count = state.listShown == 0 ? countNew : countOld;
    // 60 songs at scroll 30 paged down give 55, clamped to 35.
    state.scroll = std::clamp(state.scroll + direction * kSkillRowsShown, 0, std::max(count - kSkillRowsShown, 0));
}

std::vector<int> SkillRowsByRank(const std::vector<SkillSong>& songs, bool old) {
    std::vector<int> rows;
    for (size_t i = 0; i < songs.size(); ++i) {
        // Same filter as the counts in ComputeSkillSums, so the size of each list equals newCount
        // or oldCount.
        if (songs[i].best >= 1 && songs[i].old == old) rows.push_back(static_cast<int>(i));
    }
    // Ranks are unique within a list; a stable sort keeps scan order should two ever be equal.
    std::stable_sort(rows.begin(), rows.end(), [&songs](int a, int b) { return songs[a].rank < songs[b].rank; });
    return rows;
}

const char* SkillDifficultyName(int chartCode) {
    // Chart codes 9..10 are Nov, 11..12 Reg, 13..14 Exp and 15..16 Mst; odd codes are G, even B.
    if (chartCode < 11) return "Nov";
    if (chartCode < 13) return "Reg";
    if (chartCode < 15) return "Exp";
    return "Mst";
}

const char* SkillPartName(int chartCode) { return chartCode % 2 == 1 ? "G" : "B"; }

SkillRgb SkillDifficultyColour(int chartCode) {
    if (chartCode < 11) return {0, 200, 100};
    if (chartCode < 13) return {255, 220, 0};
    if (chartCode < 15) return {255, 0, 100};
    return {200, 0, 255};
}

// Opens on the old list only when the new list is empty and the old list is not.
int SkillOpeningList(int countNew, int countOld) { return countNew == 0 && countOld > 0 ? 1 : 0; }
