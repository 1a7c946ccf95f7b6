// Calibration picks judged at the moment of the press.
#include "tools/delay_press.h"

int32_t DelayScrollAtMicros(const DelayGeometry& g, int64_t elapsedMicros) {
    // The scroll distance uses a microsecond clock, so a press between frames gets a scroll
    // between the two frame values.
    const int64_t distance = ScrollDistanceAtMicros(g.hiSpeedTenths, elapsedMicros, 100);
    // Reverse scrolls down from the starting offset, otherwise up.
    return static_cast<int32_t>(g.reverse ? g.startOffsetPx - distance : g.startOffsetPx + distance);
}

void JudgeDelayChangesAtPress(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                              const std::vector<TimedFieldInput>& changes, int32_t frameElapsedMs) {
    // Changes are handled in their given order; each is judged at the scroll and clock of its own
    // moment, in milliseconds with a fraction, while frameElapsedMs stays the frame's time.
    for (const TimedFieldInput& change : changes) {
        TakeDelayPick(state, change.input.pickState);
        JudgeDelayPick(chart, state, geometry, DelayScrollAtMicros(geometry, change.clockMicros),
                       change.clockMicros / 1000.0, frameElapsedMs, true);
    }
}
