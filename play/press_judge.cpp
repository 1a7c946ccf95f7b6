// Judgement at the moment of the press.
#include "play/press_judge.h"

// Lane i reads the binding at kFuncR + i, so the five neck functions must sit at consecutive
// indices. When both pick functions are down, UP wins and pickState is 1; DOWN alone gives 2; with
// neither, pickState keeps the value FieldInput starts with.
FieldInput FieldInputFrom(const Bindings& bindings, const LiveInput& live) {
    FieldInput input;
    for (int lane = 0; lane < kLaneCount; ++lane) input.held[lane] = IsFunctionDownIn(bindings[kFuncR + lane], live);
    if (IsFunctionDownIn(bindings[kFuncPickUp], live)) {
        input.pickState = 1;
    } else if (IsFunctionDownIn(bindings[kFuncPickDown], live)) {
        input.pickState = 2;
    }
    input.wailing = IsFunctionDownIn(bindings[kFuncWailing], live);
    return input;
}

namespace {
// A change that leaves every held lane, the pick state and the wailing as they were counts as no
// change, so it yields no entry.
bool SameInput(const FieldInput& a, const FieldInput& b) {
    return a.held == b.held && a.pickState == b.pickState && a.wailing == b.wailing;
}
}  // namespace

// The mirror is changed in place: each change is applied in order, and afterwards the mirror holds
// the input after the last one. For example, pressing R, then a key bound to nothing, then
// releasing R gives two entries, because the middle change leaves the field's input as it was.
std::vector<TimedFieldInput> FieldInputChanges(const Bindings& bindings, InputMirror& mirror,
                                               const std::vector<KitInputChange>& changes, int32_t frameClockMs,
                                               int32_t frameNowMs, int32_t earliestClockMs) {
    std::vector<TimedFieldInput> out;
    FieldInput current = FieldInputFrom(bindings, mirror.View());
    for (const KitInputChange& change : changes) {
        mirror.Apply(change);
        const FieldInput next = FieldInputFrom(bindings, mirror.View());
        if (SameInput(next, current)) continue;
        current = next;
        out.push_back(TimedFieldInput{next, StampToClockMicros(change.stampMs, frameClockMs, frameNowMs, earliestClockMs)});
    }
    return out;
}

// The multiplication by the clock comes before the divisions, so the fraction of a millisecond
// survives until the truncation. Example: hi-speed 15 gives 171 px/s, and at 1234567 us that is
// 171 * 1234567 / 1000000 = 211 px; with MSPEED 100 it stays 211.
int64_t ScrollDistanceAtMicros(int32_t hiSpeedTenths, int64_t clockMicros, int32_t mspeed) {
    const int64_t pixelsPerSecond = hiSpeedTenths * 114 / 10;
    return pixelsPerSecond * clockMicros / 1000000 * SafeDivisor(mspeed) / 100;
}

// In reverse the scroll runs down from the origin.
int32_t ScrollAtMicros(const ScrollGeometry& geometry, int64_t clockMicros, int32_t mspeed) {
    const int64_t s = ScrollDistanceAtMicros(geometry.hiSpeedTenths, clockMicros, mspeed);
    return static_cast<int32_t>(geometry.reverse ? geometry.scrollOrigin - s : geometry.scrollOrigin + s);
}

double NoteLineClockMs(const ScrollGeometry& geometry, int32_t position, int32_t mspeed) {
    // Normal: position - scroll = line, scroll = origin + s; reverse: scroll = origin - s.
    const double distance = geometry.reverse ? geometry.scrollOrigin - (position - geometry.judgeLineY)
                                             : position - geometry.judgeLineY - geometry.scrollOrigin;
    const double pixelsPerSecond = geometry.hiSpeedTenths * 114 / 10;
    if (pixelsPerSecond <= 0) return 0;
    return distance * 1000.0 / pixelsPerSecond * 100.0 / SafeDivisor(mspeed);
}

namespace {

// This is true only while a hold is active and at least one lane of the held note is up in the new
// input.
bool ReleasesHold(const ChartContext& chart, const JudgeState& state, const FieldInput& next) {
    if (!state.hold.active) return false;
    const NoteRecord& note = chart.notes[state.hold.note];
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (note.lanes[lane] != 0 && !next.held[lane]) return true;
    return false;
}

}  // namespace

JudgeEvents JudgeChangesAtPress(ChartContext& chart, JudgeState& state, const std::vector<TimedFieldInput>& changes,
                                const PressJudgeContext& context, std::vector<PickJudgement>* picks) {
    JudgeEvents all;
    AutoModes stampModes = context.modes;
    stampModes.pick = false;   // the automatic pick plays on the frame
    for (const TimedFieldInput& change : changes) {
        // Only the scroll follows the change's own clock; the JudgeFrame keeps the frame's
        // millisecond clock.
        const int32_t scroll = ScrollAtMicros(context.geometry, change.clockMicros, context.mspeed);
        const JudgeFrame frame{context.frameClockMs, scroll, context.scoreBoost};
        FieldInput input = change.input;
        ApplyAutoPlay(chart, state, stampModes, frame, context.rules, context.hiSpeedTenths, input);
        // With the automatic pick on, the pick state already in the judge state is kept, so a
        // stamped pick change cannot replace it.
        if (context.modes.pick) input.pickState = state.input.pickState;
        // The release is tested against the input from before this change, since TakeFieldInput
        // overwrites it two lines below.
        const bool release = ReleasesHold(chart, state, input);
        if (release) UpdateHold(chart, state, frame, context.rules);   // still held up to this moment
        TakeFieldInput(state, input);
        if (release) UpdateHold(chart, state, frame, context.rules);   // let go here: the hold ends
        JudgeEvents events;
        JudgeFret(chart, state, frame, context.rules, events);
        // The fret's note is saved and events.judgedNote is cleared. Without this, a note judged
        // by the pick or wailing could not be told apart from the fret's.
        const int32_t fretHit = events.judgedNote;
        if (fretHit >= 0 && picks != nullptr)
            picks->push_back(PickJudgement{fretHit, state.lastKind, change.clockMicros / 1000.0});
        events.judgedNote = -1;
        JudgePick(chart, state, frame, context.rules, events);
        ApplyWailing(chart, state, frame, context.rules, events);
        // If both the fret and the pick judge a note in one change, the pick's note is the one
        // left in all.judgedNote. Both are still appended to picks.
        if (fretHit >= 0) all.judgedNote = fretHit;
        if (events.judgedNote >= 0) {
            all.judgedNote = events.judgedNote;
            if (picks != nullptr)
                picks->push_back(PickJudgement{events.judgedNote, state.lastKind, change.clockMicros / 1000.0});
        }
        // Across the changes, wailing use accumulates as a logical or and misses as a sum.
        all.wailingUsed = all.wailingUsed || events.wailingUsed;
        all.misses += events.misses;
    }
    return all;
}
