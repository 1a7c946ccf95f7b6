// The RANDOM option: rewrites the lanes of a freshly loaded chart (RAN, SRAN, HRAN, SRAN+).
// Plain functions; the random source is an argument so tests can seed it. No SDL here.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "play/chart.h"

// Integers 0..32767, one per call, as the shuffle draws them.
class ShuffleRandom {
public:
    explicit ShuffleRandom(uint32_t seed) : engine_(seed) {}
    int32_t Next() { return static_cast<int32_t>(engine_() & 0x7FFF); }

private:
    std::mt19937 engine_;
};

enum RandomKind : int32_t { kRandomOff = 0, kRandomRan = 1, kRandomSran = 2, kRandomHran = 3, kRandomSranPlus = 4 };

// Applies the RANDOM variant to chart.notes (lanes and, for SRAN/HRAN, the open flag). RAN walks
// chart.barLines, whose values carry the +2 shift (-2 with reverse). Any other value changes nothing.
void ShuffleLanes(ChartContext& chart, int32_t random, int32_t reverse, ShuffleRandom& rng);

// One SRAN (hyper false) or HRAN (hyper true) draw for a note loaded with the lanes loadedMask
// (0: an open note), after a note that became previousMask (-1: no previous note; 0: an open
// note). Returns the new lanes, or -1 for an open note.
int32_t DrawShape(int32_t loadedMask, bool hyper, int32_t previousMask, ShuffleRandom& rng);

// The reach test between two notes' ascending lane lists (exposed for tests).
bool LanesWithinReach(const std::vector<int>& current, const std::vector<int>& previous);
