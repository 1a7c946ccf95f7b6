// Delay calibration screen: loading, the waiting, running and result states of both phases, and
// the leaving sequence that every path takes.
#include "tools/delay_config.h"

#include "kit/files.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "menus/bindings_input.h"
#include "menus/stamped_input.h"
#include "screens/waits.h"
#include "tools/delay_draw.h"
#include "tools/delay_press.h"
#include "tools/delay_rules.h"

namespace {

constexpr const char* kCalibrationPath = "KD.gvp";
constexpr int32_t kTransitionMs = 300;
constexpr int kKeyF = 0x21;   // DirectInput scan code of F

enum class DelayStep { kPhaseOneWaiting, kPhaseOneRunning, kPhaseOneResult, kPhaseTwoWaiting, kPhaseTwoRunning,
                       kLeave };

// A key press that counts once: a key already down when a state begins (the press that led
// there) acts only after it has been released and pressed again.
struct KeyPress {
    int scanCode = 0;
    bool wasDown = false;
    explicit KeyPress(int code) : scanCode(code), wasDown(KitKeyDown(code) != 0) {}
    bool Pressed() {
        const bool down = KitKeyDown(scanCode) != 0;
        const bool pressed = down && !wasDown;
        wasDown = down;
        return pressed;
    }
};

// SELECT stands in for F where F skips a phase: Esc, which SELECT also stands in for, means nothing
// in the waiting states.
struct SelectPress {
    const Bindings& bindings;
    bool wasDown;
    explicit SelectPress(const Bindings& b) : bindings(b), wasDown(IsFunctionDown(b, kFuncSelect) != 0) {}
    bool Pressed() {
        const bool down = IsFunctionDown(bindings, kFuncSelect) != 0;
        const bool pressed = down && !wasDown;
        wasDown = down;
        return pressed;
    }
};

struct DelayVisit {
    DelayVisit(int32_t& sound, int32_t& controller, const Settings& s, const Bindings& b)
        : soundDelay(sound), controllerDelay(controller), settings(s), bindings(b),
          geometry(MakeDelayGeometry(s.SPEED, s.JUDGE, s.REVERSE)) {}

    int32_t& soundDelay;
    int32_t& controllerDelay;
    const Settings& settings;
    const Bindings& bindings;
    DelayGeometry geometry;
    ChartContext chart;
    int clickSound = -1;
    int32_t workingSoundDelayMs = 0;   // d: phase two's value while the player moves it
    DelayPhaseState phase;
    StampedInput stamped;              // phase one: the player's picks, stamped
    int32_t frameNowMs = 0;            // the KitNow reading of this frame's phase clock
    int32_t previousElapsedMs = 0;

    DelayView View(const DelayImages& images) const { return DelayView{images, chart, geometry, settings}; }
};

DelayImages& Images() {
    static DelayImages images;
    return images;
}

void ShowFailure(const char* message, bool messageAfterPath) {
    DrawCalibrationFailure(kCalibrationPath, Tr(message), messageAfterPath);
    WaitAnyKey();
}

// Start steps 2 and 3: the calibration chart and the click. False after showing a failure.
bool LoadCalibration(DelayVisit& visit) {
    const std::optional<std::string> bytes = ReadWholeFile(kCalibrationPath);
    if (!bytes) {
        ShowFailure(kCalibrationMissingText, true);
        return false;
    }
    CalibrationLoad load = ReadCalibrationChart(*bytes, visit.geometry.hiSpeedTenths, visit.geometry.reverse);
    if (!load.ok) {
        ShowFailure(load.message.c_str(), load.messageAfterPath);
        return false;
    }
    visit.chart = std::move(load.chart);
    visit.clickSound = LoadSoundMemBase("sound/po.wav", 3, -1);
    if (visit.clickSound == -1) {
        ShowFailure(TrMark("バージョンアップ時にimgフォルダを上書きしていないか、imgフォルダがありません。"), false);
        return false;
    }
    KitSetSoundVolume(visit.clickSound, 255);
    return true;
}

int32_t PlayerPick(const Bindings& bindings) {
    if (IsFunctionDown(bindings, kFuncPickUp) != 0) return 1;
    if (IsFunctionDown(bindings, kFuncPickDown) != 0) return 2;
    return 0;
}

bool ShiftDown() { return KitKeyDown(KitKey::LeftShift) != 0 || KitKeyDown(KitKey::RightShift) != 0; }

DelayStep RunWaiting(DelayVisit& visit, DelayPhase phase) {
    const bool one = phase == DelayPhase::kControllerDelay;
    visit.phase = StartDelayPhase(visit.chart, visit.geometry, one ? kPhaseOneNotes : kPhaseTwoNotes);
    if (!one) visit.workingSoundDelayMs = visit.soundDelay;
    KeyPress enter(KitKey::Enter);
    KeyPress skip(kKeyF);
    SelectPress select(visit.bindings);
    while (KitPumpMessages() == 0) {
        DrawTimeZeroField(visit.View(Images()), visit.phase);
        DrawWaitingTexts(phase);
        KitPresent();
        if (enter.Pressed()) {
            KitWait(kTransitionMs);
            KitClearScreen();
            return one ? DelayStep::kPhaseOneRunning : DelayStep::kPhaseTwoRunning;
        }
        const bool skipKey = skip.Pressed();
        if (select.Pressed() || skipKey) {
            KitWait(kTransitionMs);
            return one ? DelayStep::kPhaseTwoWaiting : DelayStep::kLeave;
        }
    }
    return DelayStep::kLeave;
}

// Phase two's keys (step 2). Returns kLeave when Enter or F ends the phase, else the running step.
DelayStep SoundDelayKeys(DelayVisit& visit, KeyPress& save, KeyPress& discard) {
    if (save.Pressed()) {
        visit.soundDelay = visit.workingSoundDelayMs;
        return DelayStep::kLeave;
    }
    if (discard.Pressed()) return DelayStep::kLeave;
    visit.workingSoundDelayMs = StepSoundDelay(visit.workingSoundDelayMs, KitKeyDown(KitKey::Left) != 0,
                                               KitKeyDown(KitKey::Right) != 0, ShiftDown());
    return DelayStep::kPhaseTwoRunning;
}

// With JUDGE_AT_PRESS 1, phase one's picks of this frame are judged at their own moments first.
void JudgeStampedPicks(DelayVisit& visit, int32_t elapsedMs) {
    TakeFrameChanges(visit.stamped);
    if (visit.settings.JUDGE_AT_PRESS != 1) {
        FinishFrameChanges(visit.stamped);
        return;
    }
    const std::vector<TimedFieldInput> changes = FieldInputChanges(
        visit.bindings, visit.stamped.mirror, visit.stamped.changes, elapsedMs, visit.frameNowMs, visit.previousElapsedMs);
    visit.stamped.changes.clear();
    JudgeDelayChangesAtPress(visit.chart, visit.phase, visit.geometry, changes, elapsedMs);
}

// Steps 4 to 9 of a running frame: target, click, pick, judgement, the indices after it.
void UpdatePhase(DelayVisit& visit, DelayPhase phase, int32_t scrollPx, int32_t elapsedMs) {
    const bool one = phase == DelayPhase::kControllerDelay;
    DelayPhaseState& state = visit.phase;
    AdvanceDelayTarget(visit.chart, state, visit.geometry, scrollPx);
    if (!one && AdvanceDelayClick(visit.chart, state, visit.geometry, scrollPx, visit.workingSoundDelayMs)) {
        KitStopSound(visit.clickSound);
        KitPlaySound(visit.clickSound, kKitPlayBackground, 1);
    }
    if (one) JudgeStampedPicks(visit, elapsedMs);
    if (one) TakeDelayPick(state, PlayerPick(visit.bindings));
    else TakeAutoDelayPick(visit.chart, state, visit.geometry, scrollPx, visit.settings.AUTO);
    JudgeDelayPick(visit.chart, state, visit.geometry, scrollPx, elapsedMs, elapsedMs, one);
    FinishDelayFrame(visit.chart, state, visit.geometry, scrollPx);
}

DelayStep RunPhase(DelayVisit& visit, DelayPhase phase) {
    const bool one = phase == DelayPhase::kControllerDelay;
    // Phase two picks by itself, so the pick is free to stand in for Left and Right as in the menus.
    const KitKeyAliasScope aliases(one ? KitKeyAliasGroups() : kKitAliasAll);
    const DelayStep running = one ? DelayStep::kPhaseOneRunning : DelayStep::kPhaseTwoRunning;
    KeyPress save(KitKey::Enter);
    KeyPress discard(kKeyF);
    const int32_t startMs = KitNow();
    StartStampedInput(visit.stamped);
    visit.previousElapsedMs = 0;
    DelayStep next = running;
    while (next == running) {
        visit.frameNowMs = KitNow();
        const int32_t elapsedMs = visit.frameNowMs - startMs;
        KitScriptPlayClock(elapsedMs);
        const int32_t scrollPx = DelayScrollAt(visit.geometry, elapsedMs);
        if (DelayPhaseOver(visit.chart, visit.phase, visit.geometry, scrollPx)) {
            next = one ? DelayStep::kPhaseOneResult : DelayStep::kLeave;
            break;
        }
        KitClearScreen();
        DrawRunningTexts(phase, visit.workingSoundDelayMs);
        if (one && KitKeyDown(KitKey::Esc) != 0) {
            // Esc starts phase one again; an Esc still held after the pause leaves the screen.
            KitWait(kTransitionMs);
            next = KitKeyDown(KitKey::Esc) != 0 ? DelayStep::kLeave : DelayStep::kPhaseOneWaiting;
            break;
        }
        if (!one) next = SoundDelayKeys(visit, save, discard);
        if (next != running) break;
        UpdatePhase(visit, phase, scrollPx, elapsedMs);
        DrawRunningField(visit.View(Images()), visit.phase, scrollPx, elapsedMs);
        visit.previousElapsedMs = elapsedMs;
        KitPresent();
        if (KitKeyDown(KitKey::Esc) != 0 || KitPumpMessages() != 0) next = DelayStep::kLeave;
    }
    KitScriptPlayClock(-1);
    if (next == DelayStep::kPhaseOneResult) KitWait(kTransitionMs);
    return next;
}

DelayStep RunPhaseOneResult(DelayVisit& visit) {
    const double meanMs = MeanDelayOffsetMs(visit.phase.offsetsMs);
    const int32_t timingMs = TimingFromDelayMean(meanMs, visit.geometry.hiSpeedTenths);
    KeyPress save(KitKey::Enter);
    KeyPress skip(kKeyF);
    KeyPress again(KitKey::Esc);
    while (KitPumpMessages() == 0) {
        KitClearScreen();
        DrawPhaseOneResult(visit.phase, meanMs, timingMs);
        KitPresent();
        DelayStep next = DelayStep::kPhaseOneResult;
        if (save.Pressed()) {
            visit.controllerDelay = timingMs;
            next = DelayStep::kPhaseTwoWaiting;
        } else if (skip.Pressed()) {
            next = DelayStep::kPhaseTwoWaiting;
        } else if (again.Pressed()) {
            next = DelayStep::kPhaseOneWaiting;
        }
        if (next != DelayStep::kPhaseOneResult) {
            KitWait(kTransitionMs);
            return next;
        }
    }
    return DelayStep::kLeave;
}

void Leave(DelayVisit& visit) {
    visit.chart = ChartContext();
    KitFreeSound(visit.clickSound);
    KitClearScreen();
    DrawLoadingImage();
    KitPresent();
    KitWait(200);
}

}  // namespace

void DelayConfig(int32_t& soundDelay, int32_t& controllerDelay, const Settings& settings, const Bindings& bindings) {
    // The pick is struck here, so it does not stand in for Left and Right.
    const KitKeyAliasScope aliases(kKitAliasConfirm | kKitAliasCursor);
    KitSetFontSize(12);
    KitSetTransColor(0, 0, 0);
    LoadDelayImages(Images());
    DelayVisit visit(soundDelay, controllerDelay, settings, bindings);
    DelayStep step = DelayStep::kLeave;
    if (LoadCalibration(visit)) {
        DrawTimeZeroField(visit.View(Images()), StartDelayPhase(visit.chart, visit.geometry, visit.chart.noteCount()));
        KitPresent();
        KitWait(1000);
        step = DelayStep::kPhaseOneWaiting;
    }
    while (step != DelayStep::kLeave) {
        switch (step) {
            case DelayStep::kPhaseOneWaiting: step = RunWaiting(visit, DelayPhase::kControllerDelay); break;
            case DelayStep::kPhaseOneRunning: step = RunPhase(visit, DelayPhase::kControllerDelay); break;
            case DelayStep::kPhaseOneResult: step = RunPhaseOneResult(visit); break;
            case DelayStep::kPhaseTwoWaiting: step = RunWaiting(visit, DelayPhase::kSoundDelay); break;
            case DelayStep::kPhaseTwoRunning: step = RunPhase(visit, DelayPhase::kSoundDelay); break;
            case DelayStep::kLeave: break;
        }
    }
    Leave(visit);
}
