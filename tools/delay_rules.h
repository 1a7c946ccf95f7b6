// Rules of the delay calibration screen: the calibration chart, the field geometry and its scroll,
// and the steps of one running frame (target, click, pick, judgement), the phase-one mean and the
// sound-delay keys. Plain functions over plain records; the screen passes in the elapsed time,
// the keys and the settings. No kit here.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/chart.h"
#include "play/field_view.h"
#include "play/hit_timing.h"

constexpr int32_t kPhaseOneNotes = 16;      // phase one: controller and screen delay
constexpr int32_t kPhaseTwoNotes = 500;     // phase two: sound delay
constexpr int32_t kNoHitMs = -10000;        // last-hit time of a lane before its first hit
constexpr int32_t kMaxSoundDelayMs = 1000;

// Lane x positions: right-handed, and with LEFT on (B stays in the middle). Open notes at x 59.
constexpr std::array<int32_t, kLaneCount> kDelayLaneX{59, 85, 111, 137, 163};
constexpr std::array<int32_t, kLaneCount> kDelayLaneXLeft{163, 137, 111, 85, 59};
constexpr int32_t kOpenNoteX = 59;

// Fixed for one visit: S = hiSpeedTenths, J = JUDGE.
struct DelayGeometry {
    int32_t hiSpeedTenths = 10;
    bool reverse = false;
    int32_t judgeLineY = 95;     // L: 95 + (int)(J * 0.4), or 422 - (int)(J * 0.4) in reverse scroll
    int32_t explosionY = 85;     // y0: 85 + (int)(J * 0.4), or 408 - (int)(J * 0.4)
    int32_t lateWindowPx = 14;   // W = S * 14 / 10
    int32_t startOffsetPx = 0;   // O: the scroll value at the phase start
};
DelayGeometry MakeDelayGeometry(int32_t hiSpeedTenths, int32_t judge, int32_t reverse);
// The scroll value e milliseconds after the phase started (integer arithmetic as the field scrolls).
int32_t DelayScrollAt(const DelayGeometry& geometry, int32_t elapsedMs);
// Normal scroll: y < L - W; reverse scroll: y > L + W.
bool DelayNoteLeftWindow(const DelayGeometry& geometry, int32_t y);

// What reading KD.gvp gives: the chart, or the failure the player sees. A failure that names the
// file draws the path first and the message right after it.
struct CalibrationLoad {
    bool ok = false;
    bool messageAfterPath = false;
    std::string message;   // UTF-8
    // Notes, positions and bar lines in pixels at the visit's S; all positions negated in reverse
    // scroll, bar lines +2 (normal) or -2 before the negation (reverse). Lane masks as written.
    ChartContext chart;
};
// fileBytes: the whole file as read; the caller reports a file that cannot be opened.
CalibrationLoad ReadCalibrationChart(std::string_view fileBytes, int32_t hiSpeedTenths, bool reverse);
// Message drawn after the path when KD.gvp cannot be opened.
extern const char* const kCalibrationMissingText;

// Per-phase state; a fresh one for each waiting state.
struct DelayPhaseState {
    int32_t noteCount = 0;          // the notes this phase plays (fewer when the chart is shorter)
    int32_t target = 0;
    int32_t click = 0;              // phase two: the next note to click for
    int32_t missScan = 0;
    std::vector<uint8_t> hit;       // hit mark per note of the phase
    std::array<int32_t, kLaneCount> lastHitMs{kNoHitMs, kNoHitMs, kNoHitMs, kNoHitMs, kNoHitMs};
    int32_t pickState = 0;          // 0 none, 1 PICK(UP) (or the automatic pick), 2 PICK(DOWN)
    bool pickJudged = false;
    int32_t fretMask = 0;           // lanes the field treats as held: the target note's lanes
    // A hit long note holds its lanes (and the target) until its end reaches the line.
    bool holding = false;
    int32_t holdMask = 0;
    int32_t holdEndPosition = 0;
    // Phase one: how late each hit note was picked (ms of the phase clock, late positive), taken
    // from the pick's own moment; empty for a note that was not hit.
    std::array<std::optional<double>, kPhaseOneNotes> offsetsMs{};
    int32_t hitCount = 0;
    VisibleRange notesVisible;
    VisibleRange barsVisible;
};
// The state of the waiting state: nothing hit, indices 0, the visible ranges at the phase start.
DelayPhaseState StartDelayPhase(const ChartContext& chart, const DelayGeometry& geometry, int32_t phaseNotes);

// Tested at the top of each frame: the phase's last note has scrolled out (normal y <= -W,
// reverse y >= W + 480). A phase without notes is over at once.
bool DelayPhaseOver(const ChartContext& chart, const DelayPhaseState& state, const DelayGeometry& geometry,
                    int32_t scrollPx);
// Step 4: moves the target past notes that have left the window (not beyond the phase's last
// note) and sets the fret state; ends a long-note hold whose end has reached the line.
void AdvanceDelayTarget(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                        int32_t scrollPx);
// Step 5 (phase two): true when the click sounds this frame, soundDelayMs (plus S / 10 pixels)
// before the note meets the line.
bool AdvanceDelayClick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, int32_t soundDelayMs);
// Step 6, phase one: the player's pick (0, 1 PICK(UP), 2 PICK(DOWN)); a change frees the pick.
void TakeDelayPick(DelayPhaseState& state, int32_t pickState);
// Step 6, phase two: the automatic pick, 1 once the target has reached the line (AUTO 2 moves the
// line by S / 10 pixels); the pick is freed every frame.
void TakeAutoDelayPick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, int32_t autoValue);
// Offset of a note at screen y from the line, positive when late.
int32_t DelayOffsetPx(const DelayGeometry& geometry, int32_t y);
// The phase clock (ms, with the fraction) at which the note at this chart position meets the line:
// the scroll's own formula without its truncation to whole pixels.
double DelayNoteLineMs(const DelayGeometry& geometry, int32_t position);
// Step 8: judges a fresh pick against the target and the note after it, at the scroll of the
// pick's moment pickMs; a hit in phase one records pickMs - the note's line moment. Returns the
// note hit, or -1 (no pick, a pick already judged, or a miss, which has no visible effect).
// elapsedMs is the frame's clock, which the explosions count from.
int32_t JudgeDelayPick(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                       int32_t scrollPx, double pickMs, int32_t elapsedMs, bool recordOffsets);
// Step 9 and the visible ranges: moves the target on by one when it has left the window, the
// miss-scan index over hit and gone notes, and the first and last visible notes and bar lines.
void FinishDelayFrame(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                      int32_t scrollPx);

// Phase-one result: the mean of the recorded offsets in ms; 0 without hits.
double MeanDelayOffsetMs(const std::array<std::optional<double>, kPhaseOneNotes>& offsetsMs);
// The TIMING stored for a mean offset: the value whose effect in play at this hi-speed (whole
// pixels of scroll) is nearest to the mean; 0 for an early mean (the settings hold no negative value).
int32_t TimingFromDelayMean(double meanMs, int32_t hiSpeedTenths);
// Phase two's Left / Right, once per frame while held: 1 step, 10 with Shift, clamped to 0..1000.
int32_t StepSoundDelay(int32_t delayMs, bool left, bool right, bool shift);
