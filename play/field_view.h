// What part of a field's chart is on screen (the visible ranges of notes and bar lines) and when
// the combo pulses to the bar lines. Plain functions over positions and the scroll.
#pragma once

#include <cstdint>
#include <vector>

// First and last index of the items drawn; both only move forward during a play.
struct VisibleRange {
    int32_t first = 0;
    int32_t last = -1;
};

// At the start of play: the last item whose screen y is below 405 (normal) or at least 57 (reverse).
VisibleRange StartVisibleRange(const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse);
// Moves the range on for this frame. barLines: the reverse limits of bar lines differ from notes.
void AdvanceVisibleRange(VisibleRange& range, const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse,
                         bool barLines);
// Whether an item at screen y inside the range is drawn.
bool VisibleY(int32_t y, bool reverse, bool barLine);

// The combo pulses on every bar line and at its quarters as they cross the pulse line.
struct ComboPulse {
    int32_t barIndex = 0;     // the next bar line to cross
    int32_t quarter = 0;      // 0 the bar line itself, 1..3 its quarter points
};
// One test per frame; true on a pulse frame. pulseLineY: J + 4 (normal) or J (reverse).
bool StepComboPulse(ComboPulse& pulse, const std::vector<int32_t>& barLines, int32_t scrollPx, bool reverse,
                    int32_t pulseLineY);
