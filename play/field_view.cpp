// Visible ranges and the combo pulse.
#include "play/field_view.h"

namespace {
// Normal play shows items with y from kTopY up to, but not including, kBottomY.
constexpr int32_t kTopY = 75;        // normal play: items above this are gone
constexpr int32_t kBottomY = 445;    // normal play: items below this are not yet drawn
// In reverse play an item at or below this y is gone, and notes enter at 71 and bar lines at 76,
// the same tops that VisibleY tests.
constexpr int32_t kReverseGoneY = 446;
constexpr int32_t kReverseNoteTopY = 71;
constexpr int32_t kReverseBarTopY = 76;

int32_t Size(const std::vector<int32_t>& v) { return static_cast<int32_t>(v.size()); }
}  // namespace

// Scans every position, so `last` becomes the highest index that passes the start test (y < 405,
// or y >= 57 in reverse); if none pass, `last` keeps its default.
VisibleRange StartVisibleRange(const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse) {
    VisibleRange range;
    for (int32_t i = 0; i < Size(positions); ++i) {
        const int32_t y = positions[i] - scrollPx;
        if (reverse ? y >= 57 : y < 405) range.last = i;
    }
    return range;
}

// Moves `first` past items that have scrolled out, never beyond `last`, then moves `last` on while
// the next item has entered; both loops stop at the first item that fails, so positions must be in
// scroll order.
void AdvanceVisibleRange(VisibleRange& range, const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse,
                         bool barLines) {
    const int32_t n = Size(positions);
    while (range.first < n && range.first <= range.last) {
        const int32_t y = positions[range.first] - scrollPx;
        if (reverse ? y < kReverseGoneY : y >= kTopY) break;
        ++range.first;
    }
    while (range.last + 1 < n) {
        const int32_t y = positions[range.last + 1] - scrollPx;
        const bool entered = reverse ? (barLines ? y >= kReverseBarTopY : y > 70) : y < kBottomY;
        if (!entered) break;
        ++range.last;
    }
}

bool VisibleY(int32_t y, bool reverse, bool barLine) {
    if (reverse) return y >= (barLine ? kReverseBarTopY : kReverseNoteTopY) && y < kReverseGoneY;
    return y >= kTopY && y < kBottomY;
}

bool StepComboPulse(ComboPulse& pulse, const std::vector<int32_t>& barLines, int32_t scrollPx, bool reverse,
                    int32_t pulseLineY) {
    if (pulse.barIndex >= Size(barLines)) return false;
    int32_t position = barLines[pulse.barIndex];
    if (pulse.quarter > 0) {
        if (pulse.barIndex == 0) return false;
        const int32_t previous = barLines[pulse.barIndex - 1];
        position = previous + (position - previous) * pulse.quarter / 4;
    }
    const int32_t y = position - scrollPx;
    const bool crossed = reverse ? y > pulseLineY : y < pulseLineY;
    if (!crossed) return false;
    if (pulse.quarter == 0) {
        ++pulse.barIndex;
        pulse.quarter = 1;
    } else {
        pulse.quarter = (pulse.quarter + 1) % 4;
    }
    return true;
}
