// The delay calibration screen through the headless game: the direct start --delay-config and the
// option screen's DELAYCONFIG item, with picks placed on the phase clock, and the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// Frame at which the waiting state of phase one surely shows (the scan of a folder without songs
// and the calibration's one-second pause are over well before).
constexpr int kWaitingFrame = 100;

// A program folder as a first start lays it out (without the demo songs, which the calibration
// does not read): the first-time bindings and the default settings.
std::string ProgramFolder(const std::string& name) { return sh::MakeProgramFolder(name, {false, true}); }

struct DelayOutcome {
    int timing = -1;
    int avDelay = -1;
};

DelayOutcome ReadOutcome(const sh::RunResult& run) {
    DelayOutcome out;
    std::smatch m;
    static const std::regex kLine("delay-config: TIMING=(-?\\d+) AVDELAY=(-?\\d+)");
    if (std::regex_search(run.output, m, kLine)) {
        out.timing = std::stoi(m[1]);
        out.avDelay = std::stoi(m[2]);
    }
    return out;
}

std::string SeqValue(const std::string& root, const std::string& key) {
    const std::string conf = "\n" + sh::ReadText(root + "/conf/seq.conf");
    const size_t at = conf.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 2;
    return conf.substr(start, conf.find('\r', start) - start);
}

std::string Tap(int frame, const char* key) {
    return std::to_string(frame) + " key down " + key + "\n" + std::to_string(frame + 1) + " key up " + key + "\n";
}

// Phase clock at which each of the first notes of KD.gvp meets the judge line, worked out from the
// scroll (S 10, JUDGE 0): scroll(e) = O +/- 114 * e / 1000 with O = -201 (normal) or -312 (reverse);
// a note at chart position p meets the line (y 95, or 422 in reverse) once 114 * e / 1000 reaches
// p + 106 (normal) or p + 110 (reverse).
std::vector<int> NoteLineTimes(int count, bool reverse) {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(sh::ReadText(sh::ContentDir() + "/KD.gvp"));
    EXPECT_EQ(ParseCalibrationChartText(file.chartText, file.bpm, 10, chart).error, 0);
    std::vector<int> times;
    for (int i = 0; i < count && i < chart.noteCount(); ++i) {
        const int distance = chart.notePositions[i] + (reverse ? 110 : 106);
        int e = distance * 1000 / 114;
        while (114 * e / 1000 < distance) ++e;
        times.push_back(e);
    }
    return times;
}

// A stroke of PICK(UP) (as the folder's bindings have it) lateMs after each note meets the line.
std::string PicksAfterNotes(const std::string& root, const std::vector<int>& times, int lateMs) {
    const std::string pick = sh::DefaultPlayKeys(root).pickUp;
    std::string script;
    for (const int t : times) {
        script += "play " + std::to_string(t + lateMs) + " key down " + pick + "\n";
        script += "play " + std::to_string(t + lateMs + 60) + " key up " + pick + "\n";
    }
    return script;
}

sh::RunResult RunDelayConfig(const std::string& root, const std::string& script, const std::string& captures = "",
                             int maxFrames = 3000) {
    sh::RunOptions run;
    run.script = script;
    run.captureFrames = captures;
    run.maxFrames = maxFrames;
    run.extraArgs = {"--delay-config"};
    return sh::RunGameHeadless(root, run);
}

int CountPixels(const sh::Picture& p, int x1, int y1, int x2, int y2, bool (*pred)(uint32_t)) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += pred(p.at(x, y)) ? 1 : 0;
    return n;
}
bool IsWhite(uint32_t c) { return c == 0xFFFFFF; }
bool IsBright(uint32_t c) { return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) > 300; }
bool IsBrightColour(uint32_t c) { return IsBright(c) && !IsWhite(c); }   // not a white bar line

TEST(DelayConfigScreen, PicksAHundredMillisecondsLateStoreATimingNearAHundred) {
    const std::string root = ProgramFolder("delay-late-picks");
    const std::vector<int> times = NoteLineTimes(16, false);
    ASSERT_EQ(times.size(), 16u);
    // The first pick lands about 3 s into the phase (frame ~280): capture around it for the explosion.
    std::string captures = "150";
    for (int f = 270; f < 300; ++f) captures += "," + std::to_string(f);
    captures += ",850";
    const sh::RunResult run = RunDelayConfig(
        root, Tap(kWaitingFrame, "Enter") + PicksAfterNotes(root, times, 100) + Tap(900, "Enter") + Tap(960, "F"), captures);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DelayOutcome out = ReadOutcome(run);
    // 100 ms is 11.4 pixels; a pick fires on the first frame at or after its time, up to one frame
    // (16.7 ms) later, and the mean of whole pixels converts back with rounding.
    EXPECT_GE(out.timing, 96) << run.output;
    EXPECT_LE(out.timing, 117) << run.output;
    EXPECT_EQ(out.avDelay, 0);
    EXPECT_EQ(SeqValue(root, "TIMING"), std::to_string(out.timing));

    // The R lane's explosion (cell at x 40, y 68) shows after the first hit, not before the pick.
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(run, 150));
    ASSERT_TRUE(before.ok());
    const int brightBefore = CountPixels(before, 40, 68, 100, 128, IsBright);
    int brightest = 0;
    for (int f = 270; f < 300; ++f) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(run, f));
        if (p.ok()) brightest = std::max(brightest, CountPixels(p, 40, 68, 100, 128, IsBright));
    }
    EXPECT_GT(brightest, brightBefore + 100) << "no explosion after the first hit";
    // With HIDSUD 4 no note is drawn, but the picks are still judged and the explosions shown.
    const std::string hidden = ProgramFolder("delay-late-picks-hidsud");
    sh::WriteText(hidden + "/conf/seq.conf", "HIDSUD=4\r\n");
    const sh::RunResult stealth = RunDelayConfig(
        hidden, Tap(kWaitingFrame, "Enter") + PicksAfterNotes(hidden, times, 100) + Tap(900, "Enter") + Tap(960, "F"), captures);
    ASSERT_EQ(stealth.exitCode, 0) << stealth.output;
    EXPECT_EQ(ReadOutcome(stealth).timing, out.timing) << stealth.output;
    const sh::Picture shown = sh::LoadPicture(sh::CapturePath(run, 290));
    const sh::Picture notShown = sh::LoadPicture(sh::CapturePath(stealth, 290));
    ASSERT_TRUE(shown.ok() && notShown.ok());
    // The notes below the line (x 59..189, y 130..445) are bright colours; lane lights are dim and
    // bar lines white.
    EXPECT_GT(CountPixels(shown, 59, 130, 189, 445, IsBrightColour), 200) << "no notes in the normal run";
    EXPECT_LT(CountPixels(notShown, 59, 130, 189, 445, IsBrightColour), 20) << "notes drawn with HIDSUD 4";
    int stealthBrightest = 0;
    for (int f = 270; f < 300; ++f) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(stealth, f));
        if (p.ok()) stealthBrightest = std::max(stealthBrightest, CountPixels(p, 40, 68, 100, 128, IsBright));
    }
    EXPECT_GT(stealthBrightest, brightBefore + 100) << "no explosion with HIDSUD 4";

    // The result lists the offsets at x 340 in white.
    const sh::Picture result = sh::LoadPicture(sh::CapturePath(run, 850));
    ASSERT_TRUE(result.ok());
    EXPECT_GT(CountPixels(result, 340, 60, 420, 380, IsWhite), 300);
}

// Picks 17, 25 and 33 ms after the first three notes meet the line (the others left alone): the
// mean is 25 ms, which the TIMING whose whole-pixel effect at S 10 is nearest gives: 27 to 35 move
// the line 3 px, 26.3 ms (18 to 26 only 17.5 ms), and of those 27 is nearest to 25. Whole pixels
// per pick gave a mean of 1 or 2 px and a TIMING of 9 or 18.
TEST(DelayConfigScreen, PicksOfDifferentLatenessGiveTheirMeanInMilliseconds) {
    const std::string root = ProgramFolder("delay-mean-ms");
    const std::vector<int> times = NoteLineTimes(3, false);
    ASSERT_EQ(times.size(), 3u);
    const std::string pick = sh::DefaultPlayKeys(root).pickUp;
    const int late[] = {17, 25, 33};
    std::string script = Tap(kWaitingFrame, "Enter");
    for (int i = 0; i < 3; ++i) {
        script += "play " + std::to_string(times[i] + late[i]) + " key down " + pick + "\n";
        script += "play " + std::to_string(times[i] + late[i] + 60) + " key up " + pick + "\n";
    }
    const sh::RunResult run = RunDelayConfig(root, script + Tap(900, "Enter") + Tap(960, "F"), "850");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadOutcome(run).timing, 27) << run.output;
    EXPECT_EQ(SeqValue(root, "TIMING"), "27");
}

// Each key must show that it acted, not only that the values stayed: a run without the key would
// leave them alone too, but it would run on to the frame limit. So each case names a frame the run
// reaches (alive) and one it must have ended before (ended); a key that only changes the state
// shows it in a frame where the state must differ.
TEST(DelayConfigScreen, EnterAndFInTheWaitingAndResultStates) {
    struct Case {
        const char* name;
        const char* seq;       // conf/seq.conf before the run
        std::string script;
        int timing;
        int avDelay;
        int alive;
        int ended;
    };
    const Case cases[] = {
        // Phase one without a hit shows sixteen "--" and a mean of 0; Enter stores 0.
        {"no-hits", "TIMING=37\r\nAVDELAY=12\r\n", Tap(kWaitingFrame, "Enter") + Tap(900, "Enter") + Tap(960, "F"), 0, 12,
         950, 1100},
        // F skips phase one, F skips phase two: nothing changes, and the screen leaves at once.
        {"f-f", "TIMING=37\r\nAVDELAY=12\r\n", Tap(kWaitingFrame, "F") + Tap(140, "F"), 37, 12, 130, 300},
        // The result's F goes on without storing the mean (0 here); phase two's F leaves.
        {"result-f", "TIMING=37\r\nAVDELAY=12\r\n", Tap(kWaitingFrame, "Enter") + Tap(900, "F") + Tap(960, "F"), 37, 12,
         950, 1100},
        // The result's Esc runs phase one again from its waiting state: two F then leave.
        {"result-esc", "TIMING=37\r\nAVDELAY=12\r\n",
         Tap(kWaitingFrame, "Enter") + Tap(900, "Esc") + Tap(960, "F") + Tap(1000, "F"), 37, 12, 990, 1150},
        // Esc while phase one runs, still down after the 300 ms pause, leaves the whole screen.
        {"running-esc", "TIMING=37\r\nAVDELAY=12\r\n", Tap(kWaitingFrame, "Enter") + Tap(200, "Esc"), 37, 12, 190, 400},
    };
    for (const Case& c : cases) {
        const std::string root = ProgramFolder(std::string("delay-states-") + c.name);
        sh::WriteText(root + "/conf/seq.conf", c.seq);
        const std::string result = std::string(c.name) == "result-esc" ? ",880,940" : "";
        const sh::RunResult run =
            RunDelayConfig(root, c.script, std::to_string(c.alive) + "," + std::to_string(c.ended) + result);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        const DelayOutcome out = ReadOutcome(run);
        EXPECT_EQ(out.timing, c.timing) << c.name << run.output;
        EXPECT_EQ(out.avDelay, c.avDelay) << c.name;
        EXPECT_EQ(SeqValue(root, "TIMING"), std::to_string(c.timing)) << c.name;
        EXPECT_EQ(SeqValue(root, "AVDELAY"), std::to_string(c.avDelay)) << c.name;
        EXPECT_TRUE(sh::Exists(sh::CapturePath(run, c.alive))) << c.name << ": ended too early";
        EXPECT_FALSE(sh::Exists(sh::CapturePath(run, c.ended))) << c.name << ": the keys did not end the screen";
        if (!result.empty()) {
            // The result lists its offsets at x 340 from y 60 before Esc (the waiting texts start at
            // y 120); after it, phase one waits again.
            const sh::Picture before = sh::LoadPicture(sh::CapturePath(run, 880));
            const sh::Picture after = sh::LoadPicture(sh::CapturePath(run, 940));
            ASSERT_TRUE(before.ok() && after.ok()) << c.name;
            EXPECT_GT(CountPixels(before, 340, 60, 420, 110, IsWhite), 40) << "no result before Esc";
            EXPECT_LT(CountPixels(after, 340, 60, 420, 110, IsWhite), 5) << "Esc did not leave the result";
            EXPECT_GT(CountPixels(after, 250, 120, 600, 240, IsWhite), 300) << "no waiting texts after Esc";
        }
    }
}

TEST(DelayConfigScreen, PhaseTwoArrowsWithShiftStopAtTheEnds) {
    struct Case {
        const char* name;
        int avDelayBefore;
        const char* arrow;
        const char* leaveKey;   // Enter saves, Esc leaves without saving
        int avDelay;
    };
    const Case cases[] = {
        {"right-to-1000", 0, "Right", "Enter", 1000},
        {"left-to-0", 25, "Left", "Enter", 0},
        {"esc-keeps", 25, "Right", "Esc", 25},
    };
    for (const Case& c : cases) {
        const std::string root = ProgramFolder(std::string("delay-phase-two-") + c.name);
        sh::WriteText(root + "/conf/seq.conf", "AVDELAY=" + std::to_string(c.avDelayBefore) + "\r\n");
        // Skip phase one, start phase two, hold Shift and the arrow for 150 frames (1500 ms of steps).
        const std::string script = Tap(kWaitingFrame, "F") + Tap(140, "Enter") + "160 key down LeftShift\n" +
                                   "161 key down " + c.arrow + "\n311 key up " + c.arrow + "\n312 key up LeftShift\n" +
                                   Tap(330, c.leaveKey);
        const sh::RunResult run = RunDelayConfig(root, script, "310,400");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        // The leaving key ended the screen (without it the run would go on to the frame limit).
        EXPECT_TRUE(sh::Exists(sh::CapturePath(run, 310))) << c.name;
        EXPECT_FALSE(sh::Exists(sh::CapturePath(run, 400))) << c.name << ": " << c.leaveKey << " did not leave";
        const DelayOutcome out = ReadOutcome(run);
        EXPECT_EQ(out.avDelay, c.avDelay) << c.name << run.output;
        EXPECT_EQ(out.timing, 10) << c.name;   // the default TIMING, untouched
    }
}

TEST(DelayConfigScreen, MissingCalibrationChartIsReportedAndChangesNothing) {
    const std::string root = ProgramFolder("delay-missing-chart");
    std::remove((root + "/KD.gvp").c_str());
    const sh::RunResult run = RunDelayConfig(root, Tap(120, "Space"), "110,200");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DelayOutcome out = ReadOutcome(run);
    EXPECT_EQ(out.timing, 10);
    EXPECT_EQ(out.avDelay, 0);
    EXPECT_FALSE(sh::Exists(sh::CapturePath(run, 200))) << "the screen did not leave after the key";
    // The same frame with the chart in place is the waiting state, without the text.
    const std::string present = ProgramFolder("delay-present-chart");
    const sh::RunResult normal = RunDelayConfig(present, Tap(120, "F") + Tap(160, "F"), "110");
    const sh::Picture message = sh::LoadPicture(sh::CapturePath(run, 110));
    const sh::Picture waiting = sh::LoadPicture(sh::CapturePath(normal, 110));
    ASSERT_TRUE(message.ok() && waiting.ok());
    EXPECT_GT(CountPixels(message, 0, 0, 200, 16, IsWhite),
              CountPixels(waiting, 0, 0, 200, 16, IsWhite) + 100) << "no failure text at the top left";
}

// Title -> OPTION -> page 5 -> DELAYCONFIG (row 10), with REVERSE and LEFT on; picks 100 ms late;
// Enter stores the mean, F skips phase two, and the leaving menu's first choice saves the file.
TEST(DelayConfigScreen, FromTheOptionScreenInReverseScrollSavedByTheLeavingChoice) {
    const std::string root = ProgramFolder("delay-from-options");
    sh::WriteText(root + "/conf/seq.conf", "REVERSE=1\r\nLEFT=1\r\nTIMING=10\r\n");
    std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
    for (int i = 0; i < 5; ++i) script += Tap(70 + 25 * i, "Right");
    for (int i = 0; i < 10; ++i) script += Tap(200 + 10 * i, "Down");
    script += Tap(320, "Enter");   // DELAYCONFIG
    script += Tap(380, "Enter");   // start phase one
    script += PicksAfterNotes(root, NoteLineTimes(16, true), 100);
    script += Tap(1150, "Enter") + Tap(1200, "F");   // store the mean, skip phase two
    script += Tap(1260, "Esc") + Tap(1330, "Enter") + "1420 close\n";
    sh::RunOptions run;
    run.script = script;
    run.captureFrames = "310,370,580,1100,1240";
    run.maxFrames = 2000;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const int timing = std::stoi("0" + SeqValue(root, "TIMING"));
    EXPECT_GE(timing, 96) << sh::ReadText(root + "/conf/seq.conf");
    EXPECT_LE(timing, 117);
    EXPECT_EQ(SeqValue(root, "REVERSE"), "1");
}

// The option screen reads Enter and Esc as held keys. The key that leaves the calibration (Enter
// saving phase two, Esc leaving it) is held across the return: the option screen must neither start
// the calibration again nor open its leaving menu, and answers keys again once it is released.
TEST(DelayConfigScreen, AKeyHeldOutOfTheCalibrationIsNotTakenAgainByTheOptionScreen) {
    struct Case {
        const char* name;
        const char* leaveKey;
        const char* avDelay;   // saved by the leaving menu afterwards
    };
    const Case cases[] = {{"enter", "Enter", "1"}, {"esc", "Esc", "0"}};
    // Option rows are filled in two greys; the calibration's field is black and the leaving menu
    // darkens the rows under its veil.
    auto rowGrey = [](uint32_t c) { return c == 0xC8C8C8 || c == 0x969696; };
    for (const Case& c : cases) {
        const std::string root = ProgramFolder(std::string("delay-held-") + c.name);
        // Title -> OPTION -> page 5 -> DELAYCONFIG, as above.
        std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
        for (int i = 0; i < 5; ++i) script += Tap(70 + 25 * i, "Right");
        for (int i = 0; i < 10; ++i) script += Tap(200 + 10 * i, "Down");
        script += Tap(320, "Enter");                  // DELAYCONFIG
        script += Tap(380, "F") + Tap(400, "Enter");   // skip phase one, start phase two
        script += Tap(420, "Right");                  // the sound delay up by one
        script += std::string("440 key down ") + c.leaveKey + "\n500 key up " + c.leaveKey + "\n";
        script += Tap(540, "Esc") + Tap(600, "Enter") + "660 close\n";   // save through the leaving menu
        sh::RunOptions run;
        run.script = script;
        run.captureFrames = "310,490,530";
        run.maxFrames = 1000;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        ASSERT_EQ(result.exitCode, 0) << c.name << result.output;
        const sh::Picture options = sh::LoadPicture(sh::CapturePath(result, 310));
        const sh::Picture held = sh::LoadPicture(sh::CapturePath(result, 490));
        const sh::Picture released = sh::LoadPicture(sh::CapturePath(result, 530));
        ASSERT_TRUE(options.ok() && held.ok() && released.ok()) << c.name;
        const int rows = CountPixels(options, 50, 120, 590, 400, rowGrey);
        EXPECT_GT(rows, 20000) << c.name << ": no option rows before the calibration";
        EXPECT_GT(CountPixels(held, 50, 120, 590, 400, rowGrey), rows / 2) << c.name << ": not on the option screen while held";
        EXPECT_GT(CountPixels(released, 50, 120, 590, 400, rowGrey), rows / 2) << c.name << ": not on the option screen after";
        EXPECT_EQ(SeqValue(root, "AVDELAY"), c.avDelay) << c.name << sh::ReadText(root + "/conf/seq.conf");
    }
}

}  // namespace
