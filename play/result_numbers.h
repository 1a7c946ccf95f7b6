// The numbers of a result panel: percentages by cumulative truncation, bonuses, achievement rate
// with its reductions, rank picture and the leading spaces of the printed numbers. Plain.
#pragma once

#include <array>
#include <cstdint>

// The judgement counts of one play, its longest combo and its score. The score's type is the
// style's: 32 bits for five-button play, 64 for classic play, whose long charts pass the limit.
template <typename Score>
struct PlayCounts {
    int32_t perfect = 0;
    int32_t great = 0;
    int32_t good = 0;
    int32_t poor = 0;
    int32_t miss = 0;
    int32_t maxCombo = 0;
    Score score = 0;
    int32_t total() const { return perfect + great + good + poor + miss; }
};
using ResultCounts = PlayCounts<int32_t>;

struct ResultNumbers {
    int32_t total = 0;
    std::array<int32_t, 5> percent{};   // PERFECT, GREAT, GOOD, POOR, MISS; they add up to 100
    int32_t comboPercent = 0;           // longest combo * 100 / total
    int32_t score = 0;                  // with the bonuses
    bool fullCombo = false;             // total equals the longest combo
    bool storeFullCombo = false;        // a full combo with AUTO 0 or 4
    double rawRate = 0.0;               // per cent, before reductions
    double rate = 0.0;                  // per cent, shown and stored
    int32_t rankPicture = 6;            // 0 best .. 6
};
// total must be above 0 (the play screen shows no result otherwise).
ResultNumbers ComputeResultNumbers(const ResultCounts& counts, int32_t autoValue, int32_t mspeed);

int32_t RankPictureFor(double rawRate);
// Leading spaces of a number printed in a field: zeroWidth when the number is 0, else
// zeroWidth - floor(log10 x).
int32_t LeadingSpaces(int64_t value, int32_t zeroWidth);
// The rate's spaces: 2 - trunc(log10 rate), 2 for a rate of 0.
int32_t RateLeadingSpaces(double rate);
// Width of a result bar in pixels for counter a and the rate s it grows to: floor(2 * min(a, s) + 0.5),
// where the rate grows until the counter passes it.
int32_t ResultBarWidth(int32_t counter, double rate);
// The new-rate bar compares the counter with the rate truncated to an integer.
int32_t NewRateBarWidth(int32_t counter, double rate);
