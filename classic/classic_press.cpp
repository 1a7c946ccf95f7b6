// Classic judgement at the moment of the press.
#include "classic/classic_press.h"

#include "classic/classic_chart.h"

// This is ClassicScrollAt's rule on a microsecond clock, so a press between frames gets the scroll
// of its own moment. REVERSE subtracts the distance from the origin instead of adding it.
int32_t ClassicScrollAtMicros(const ClassicGeometry& g, int64_t clockMicros, int32_t mspeed) {
    const int64_t s = ScrollDistanceAtMicros(g.hiSpeedTenths, clockMicros, mspeed);
    return static_cast<int32_t>(g.reverse ? g.scrollOrigin - s : g.scrollOrigin + s);
}

void JudgeClassicChangesAtPress(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                                const std::vector<TimedFieldInput>& changes, int32_t mspeed, int32_t frameClockMs) {
    for (const TimedFieldInput& change : changes) {
        const FieldInput& input = change.input;
        // The pick state is taken before each judgement, so each stamped change can clear the
        // judged flag and offer a fresh pick at its own scroll.
        TakeClassicPick(state, input.pickState);
        const int32_t held = ClassicHeldKind(input.held[0], input.held[1], input.held[2]);
        JudgeClassicPick(chart, state, rules, held, frameClockMs,
                         ClassicScrollAtMicros(rules.geometry, change.clockMicros, mspeed));
    }
}
