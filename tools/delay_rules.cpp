// Delay calibration rules.
#include "tools/delay_rules.h"

#include <algorithm>
#include <cmath>

#include "lang/tr.h"
#include "play/chart_parse.h"

namespace {

// The cast truncates toward zero, so JUDGE 25 gives 10 and JUDGE -3 gives -1; the same offset
// shifts the line, the explosion row and the start offset in MakeDelayGeometry.
int32_t JudgeOffset(int32_t judge) { return static_cast<int32_t>(judge * 0.4); }

// Chart position minus scroll value gives the note's screen y; index is not range-checked, so
// every caller keeps it below the phase's note count.
int32_t ScreenY(const std::vector<int32_t>& positions, int32_t index, int32_t scrollPx) {
    return positions[index] - scrollPx;
}

// Clock values and positions stay far inside 32 bits for any playable chart; the product of the
// scroll speed and the clock is taken in 64 bits all the same.
int32_t ScrollDistance(int32_t hiSpeedTenths, int64_t ms) {
    // The pixels-per-second factor is truncated before the clock is applied: S 15 gives 15 * 114 /
    // 10 = 171, and 500 ms then gives 171 * 500 / 1000 = 85 pixels.
    return static_cast<int32_t>(static_cast<int64_t>(hiSpeedTenths * 114 / 10) * ms / 1000);
}

// Only reached for a result other than kChartParseOk; every code not named here, known or not,
// falls to the last message.
const char* ParseErrorText(int32_t error) {
    switch (error) {
        case kChartParseBadSignature:
            return TrMark("Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)");
        case kChartParseBadTempo:
            return TrMark("Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)");
        default:
            return TrMark("Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)");
    }
}

// Reached the line: normal scroll y < line, reverse y > line.
bool ReachedLine(const DelayGeometry& geometry, int32_t y, int32_t lineY) {
    return geometry.reverse ? y > lineY : y < lineY;
}

}  // namespace

const char* const kCalibrationMissingText = TrMark("が存在しないか開けません。");

// S is raised to at least 1, so the scroll always moves and DelayNoteLineMs has a non-zero speed
// to divide by. Worked: S 10, J 50 gives j 20; normal scroll L 115, explosion 105, W 14, O -95 -
// 106 - 20 = -221; reverse gives L 402, explosion 388, O 106 + 20 - 418 = -292. Any non-zero
// reverse counts as on.
DelayGeometry MakeDelayGeometry(int32_t hiSpeedTenths, int32_t judge, int32_t reverse) {
    DelayGeometry g;
    const int32_t s = std::max(hiSpeedTenths, 1);
    const int32_t j = JudgeOffset(judge);
    g.hiSpeedTenths = s;
    g.reverse = reverse != 0;
    g.judgeLineY = g.reverse ? 422 - j : 95 + j;
    g.explosionY = g.reverse ? 408 - j : 85 + j;
    g.lateWindowPx = s * 14 / 10;
    g.startOffsetPx = g.reverse ? s * 106 / 10 + j - 418 : -95 - s * 106 / 10 - j;
    return g;
}

// The scroll grows in normal scroll and shrinks in reverse; a note's y is its position minus this
// value. With O -221 and S 10, 1000 ms gives 114 pixels, so the scroll is -107.
int32_t DelayScrollAt(const DelayGeometry& geometry, int32_t elapsedMs) {
    const int32_t distance = ScrollDistance(geometry.hiSpeedTenths, elapsedMs);
    return geometry.reverse ? geometry.startOffsetPx - distance : geometry.startOffsetPx + distance;
}

// Normal scroll moves y downward over time, so a note leaves once it is more than W past the line:
// with L 115 and W 14, from y 100 on.
bool DelayNoteLeftWindow(const DelayGeometry& geometry, int32_t y) {
    return geometry.reverse ? y > geometry.judgeLineY + geometry.lateWindowPx
                            : y < geometry.judgeLineY - geometry.lateWindowPx;
}

// Checks run in order: missing tempo, then empty chart text, and both set messageAfterPath so the
// path is drawn first; a parse error leaves it false. The chart is reset on a parse error so a
// failed load carries no half-built chart. The bar-line table is built with the reverse flag
// before the positions are negated.
CalibrationLoad ReadCalibrationChart(std::string_view fileBytes, int32_t hiSpeedTenths, bool reverse) {
    CalibrationLoad load;
    const ChartFileText file = ReadChartFileText(fileBytes);
    // The tempo is checked where the chart text starts: a file without a "note" line has no chart
    // data, whatever its tempo.
    if (file.noteFound && file.bpm == 0) {
        load.messageAfterPath = true;
        load.message = TrMark("ファイル内にBPMの表記がありません。");
        return load;
    }
    if (file.chartText.empty()) {
        load.messageAfterPath = true;
        load.message = TrMark("ファイル内に譜面データがありません");
        return load;
    }
    ChartContext& chart = load.chart;
    const ChartParseResult parsed = ParseCalibrationChartText(file.chartText, file.bpm, hiSpeedTenths, chart);
    if (parsed.error != kChartParseOk) {
        load.message = ParseErrorText(parsed.error);
        load.chart = ChartContext();
        return load;
    }
    chart.barLines = MakeBarLineTable(parsed.barLinePositions, reverse ? 1 : 0);
    chart.laneMasks = MakeLaneMasks(chart.notes);
    // Reverse scroll runs the chart the other way: every position is negated once, here.
    if (reverse) {
        for (int32_t& p : chart.notePositions) p = -p;
        for (int32_t& p : chart.barLines) p = -p;
    }
    load.ok = true;
    return load;
}

DelayPhaseState StartDelayPhase(const ChartContext& chart, const DelayGeometry& geometry, int32_t phaseNotes) {
    DelayPhaseState state;
    // The note count lies between 0 and phaseNotes, so a chart shorter than the phase plays all
    // its notes and no more.
    state.noteCount = std::clamp(chart.noteCount(), 0, phaseNotes);
    state.hit.assign(state.noteCount, 0);
    state.notesVisible = StartVisibleRange(chart.notePositions, geometry.startOffsetPx, geometry.reverse);
    // Caps the drawn notes at the phase's last one; with no notes last becomes -1.
    state.notesVisible.last = std::min(state.notesVisible.last, state.noteCount - 1);
    state.barsVisible = StartVisibleRange(chart.barLines, geometry.startOffsetPx, geometry.reverse);
    // The first note's lanes are held from the start so the field shows them before any target
    // step runs.
    state.fretMask = state.noteCount > 0 ? chart.laneMasks[0] : 0;
    return state;
}

bool DelayPhaseOver(const ChartContext& chart, const DelayPhaseState& state, const DelayGeometry& geometry,
                    int32_t scrollPx) {
    if (state.noteCount == 0) return true;
    const int32_t y = ScreenY(chart.notePositions, state.noteCount - 1, scrollPx);
    // Normal: with W 14 the phase ends once the last note's y is -14 or less; reverse: once it is
    // 494 or more.
    return geometry.reverse ? y >= geometry.lateWindowPx + 480 : y <= -geometry.lateWindowPx;
}

void AdvanceDelayTarget(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                        int32_t scrollPx) {
    // The hold is ended first so that, in the same frame, the target can move past notes the hold
    // kept it on.
    if (state.holding) {
        const int32_t endY = state.holdEndPosition - scrollPx;
        if (geometry.reverse ? endY >= geometry.judgeLineY : endY <= geometry.judgeLineY) state.holding = false;
    }
    if (!state.holding) {
        // Stops at the phase's last note, so this step alone never moves the target to noteCount;
        // JudgeDelayPick and FinishDelayFrame can, hence the guard when the lanes are picked.
        while (state.target < state.noteCount - 1 &&
               DelayNoteLeftWindow(geometry, ScreenY(chart.notePositions, state.target, scrollPx)))
            ++state.target;
    }
    if (state.holding) state.fretMask = state.holdMask;
    else state.fretMask = state.target < state.noteCount ? chart.laneMasks[state.target] : 0;
}

bool AdvanceDelayClick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, int32_t soundDelayMs) {
    // c is the sound delay turned into pixels plus S / 10. Worked: S 10, 100 ms gives 11 + 1 = 12;
    // with L 115 and W 14, notes already below y 113 are skipped unclicked and a note clicks once
    // its y is below 127.
    const int32_t s = geometry.hiSpeedTenths;
    const int32_t c = ScrollDistance(s, soundDelayMs) + s / 10;
    const int32_t l = geometry.judgeLineY;
    const int32_t w = geometry.lateWindowPx;
    while (state.click < state.noteCount) {
        const int32_t y = ScreenY(chart.notePositions, state.click, scrollPx);
        if (!(geometry.reverse ? y > l + w - c : y < l - w + c)) break;
        ++state.click;
    }
    // At most one click per frame; click moves past the note, so each note sounds once.
    if (state.click >= state.noteCount) return false;
    const int32_t y = ScreenY(chart.notePositions, state.click, scrollPx);
    if (!ReachedLine(geometry, y, geometry.reverse ? l - c : l + c)) return false;
    ++state.click;
    return true;
}

void TakeDelayPick(DelayPhaseState& state, int32_t pickState) {
    // A changed pick frees the judgement; the same pick held over frames is judged only once,
    // since JudgeDelayPick marks it judged.
    if (pickState != state.pickState) state.pickJudged = false;
    state.pickState = pickState;
}

void TakeAutoDelayPick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, int32_t autoValue) {
    // The judgement is freed every frame, so while the target stays on the line it is judged each
    // frame; notes already hit are skipped there.
    state.pickJudged = false;
    state.pickState = 0;
    if (state.target >= state.noteCount) return;
    const int32_t t = state.target;
    const bool lanesHeld = chart.laneMasks[t] == state.fretMask;
    // A note with its open flag set can only be picked while no lanes are held.
    const bool openPlayable = chart.notes[t].open == 0 || state.fretMask == 0;
    // AUTO 2 picks S / 10 pixels before the line: S 15 gives a 1-pixel lead, S 9 gives none.
    const int32_t lead = autoValue == 2 ? geometry.hiSpeedTenths / 10 : 0;
    const int32_t line = geometry.reverse ? geometry.judgeLineY - lead : geometry.judgeLineY + lead;
    if (lanesHeld && openPlayable && ReachedLine(geometry, ScreenY(chart.notePositions, t, scrollPx), line))
        state.pickState = 1;
}

int32_t DelayOffsetPx(const DelayGeometry& geometry, int32_t y) {
    // Positive when the note has passed the line: with L 115, y 105 is 10 pixels late.
    return geometry.reverse ? y - geometry.judgeLineY : geometry.judgeLineY - y;
}

double DelayNoteLineMs(const DelayGeometry& geometry, int32_t position) {
    // Normal: y = position - (O + s) meets L at s = position - L - O; reverse: y = position - (O - s).
    const double distance = geometry.reverse ? geometry.startOffsetPx - (position - geometry.judgeLineY)
                                             : position - geometry.judgeLineY - geometry.startOffsetPx;
    const int32_t pixelsPerSecond = geometry.hiSpeedTenths * 114 / 10;   // as DelayScrollAt moves
    // Worked: normal, O -221, L 115, position 1000 gives distance 1106 and 1106 * 1000 / 114 =
    // 9701.75 ms. A zero speed gives 0 rather than dividing.
    return pixelsPerSecond > 0 ? distance * 1000.0 / pixelsPerSecond : 0.0;
}

int32_t JudgeDelayPick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, double pickMs, int32_t elapsedMs, bool recordOffsets) {
    if (state.pickState == 0) {
        state.pickJudged = false;
        return -1;
    }
    // pickJudged is set before the search, so a pick that misses is not judged again either.
    if (state.pickJudged) return -1;
    state.pickJudged = true;
    // Only the target and the note after it can be hit; the first that is unhit, picked with its
    // own lanes and in range wins, and the target moves past it.
    for (int32_t i = state.target; i <= state.target + 1 && i < state.noteCount; ++i) {
        if (state.hit[i] != 0 || chart.laneMasks[i] != state.fretMask) continue;
        const int32_t o = DelayOffsetPx(geometry, ScreenY(chart.notePositions, i, scrollPx));
        // Open window: up to 29 pixels early and up to 199 pixels late.
        if (!(o > -30 && o < 200)) continue;
        state.hit[i] = 1;
        ++state.hitCount;
        // The index check keeps the write inside the fixed offset array whatever phaseNotes was.
        if (recordOffsets && i < kPhaseOneNotes)
            state.offsetsMs[i] = pickMs - DelayNoteLineMs(geometry, chart.notePositions[i]);
        state.target = i + 1;
        const NoteRecord& note = chart.notes[i];
        for (int lane = 0; lane < kLaneCount; ++lane)
            if (note.open != 0 || note.lanes[lane] != 0) state.lastHitMs[lane] = elapsedMs;
        if (note.longLength > 0) {
            state.holding = true;
            state.holdMask = chart.laneMasks[i];
            // Positions are negated in reverse scroll, so the hold's end lies below the head
            // there.
            state.holdEndPosition =
                geometry.reverse ? chart.notePositions[i] - note.longLength : chart.notePositions[i] + note.longLength;
        }
        return i;
    }
    return -1;
}

void FinishDelayFrame(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                      int32_t scrollPx) {
    // Moves the target by at most one note per frame here.
    if (state.target < state.noteCount &&
        DelayNoteLeftWindow(geometry, ScreenY(chart.notePositions, state.target, scrollPx)))
        ++state.target;
    // missScan stops at the first note that is neither hit nor gone.
    while (state.missScan < state.noteCount &&
           (state.hit[state.missScan] != 0 ||
            DelayNoteLeftWindow(geometry, ScreenY(chart.notePositions, state.missScan, scrollPx))))
        ++state.missScan;
    // The phase draws only its own notes: the visible range stops at its last note.
    AdvanceVisibleRange(state.notesVisible, chart.notePositions, scrollPx, geometry.reverse, false);
    state.notesVisible.last = std::min(state.notesVisible.last, state.noteCount - 1);
    AdvanceVisibleRange(state.barsVisible, chart.barLines, scrollPx, geometry.reverse, true);
}

double MeanDelayOffsetMs(const std::array<std::optional<double>, kPhaseOneNotes>& offsetsMs) {
    double sum = 0;
    int32_t count = 0;
    for (const std::optional<double>& o : offsetsMs) {
        if (!o) continue;
        sum += *o;
        ++count;
    }
    // Empty entries are skipped: offsets 10 and 20 with the rest empty give 15.
    return count > 0 ? sum / count : 0.0;
}

int32_t TimingFromDelayMean(double meanMs, int32_t hiSpeedTenths) {
    // The calibration's line has no TIMING shift: the mean is the effect the new TIMING should have.
    const long nominal = std::clamp<long>(std::lround(meanMs), 0, kMaxTimingMs);
    return TimingNearestInEffect(meanMs, static_cast<int32_t>(nominal), std::max(hiSpeedTenths, 1), 100);
}

int32_t StepSoundDelay(int32_t delayMs, bool left, bool right, bool shift) {
    const int32_t step = shift ? 10 : 1;
    if (left) delayMs -= step;
    if (right) delayMs += step;
    // Left and Right together cancel out; 995 with Right and Shift gives 1005, clamped to 1000.
    return std::clamp(delayMs, 0, kMaxSoundDelayMs);
}
