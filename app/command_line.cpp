// Reads the test and tool options.
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>

#include "play/chart.h"
#include "practice/practice_rules.h"

namespace {

// Accepts only text that strtoll reads to its very end as a base-10 number. "12" passes, while
// "12x", "" and a null pointer (no argument left) fail. With "12x", out already holds 12 when
// false is returned.
bool ReadInt(const char* text, long long* out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    *out = std::strtoll(text, &end, 10);
    return *end == '\0';
}

}  // namespace

// Options are read in order, and the first problem found goes into error and stops the reading.
// The checks after the loop run only while error is still empty, so the earliest message is the
// one reported.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The next argument is looked up for every option, but i moves past it only when an option
        // actually takes it as its value.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // When the value is missing, this sets the error and leaves i unchanged; the break at the
        // end of the iteration then ends the loop.
        auto needValue = [&](std::string& dest) {
            if (value == nullptr) {
                cl.error = "missing value after " + arg;
                return;
            }
            dest = value;
            ++i;
        };
        long long number = 0;
        if (arg == "--root") {
            needValue(cl.root);
        } else if (arg == "--headless") {
            cl.kit.headless = true;
        } else if (arg == "--input") {
            needValue(cl.kit.inputScript);
        } else if (arg == "--capture") {
            needValue(cl.kit.captureDir);
        } else if (arg == "--capture-frames") {
            needValue(cl.kit.captureFrames);
        } else if (arg == "--capture-audio") {
            needValue(cl.captureAudio);
        } else if (arg == "--max-frames") {
            // Numeric options give ReadInt the raw next argument and advance i by hand, only on
            // success. A count such as "-5" is refused.
            if (!ReadInt(value, &number) || number < 0) {
                cl.error = "--max-frames takes a frame count";
            } else {
                cl.kit.maxFrames = number;
                ++i;
            }
        } else if (arg == "--play") {
            needValue(cl.playSong);
        } else if (arg == "--chart") {
            needValue(cl.playChart);
        } else if (arg == "--practice-speed") {
            if (!ReadInt(value, &number) || number < kPracticeMinSpeed || number > kPracticeMaxSpeed) {
                cl.error = "--practice-speed takes a speed in percent (50 to 150)";
            } else {
                cl.practiceSpeed = static_cast<int>(number);
                ++i;
            }
        } else if (arg == "--practice-bars") {
            int32_t first = 0, last = 0;
            if (value == nullptr || !ParsePracticeBars(value, first, last)) {
                cl.error = "--practice-bars takes two bar numbers A-B (from 1, A <= B)";
            } else {
                cl.practiceFirstBar = first;
                cl.practiceLastBar = last;
                ++i;
            }
        } else if (arg == "--practice-loops") {
            if (!ReadInt(value, &number) || number < 1 || number > 10000) {
                cl.error = "--practice-loops takes a pass count (1 or more)";
            } else {
                cl.practiceLoops = static_cast<int>(number);
                ++i;
            }
        } else if (arg == "--update") {
            cl.update = true;
        } else if (arg == "--delay-config") {
            cl.delayConfig = true;
        } else if (arg == "--import") {
            // Every following argument up to the next option is a source folder.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) cl.importSources.push_back(argv[++i]);
            // The loop above stops at any argument starting with "--". So "--import a b --into
            // Pop" collects a and b, while "--import --into Pop" collects nothing and gives this
            // error.
            if (cl.importSources.empty()) cl.error = "--import takes one or more folders";
        } else if (arg == "--into") {
            needValue(cl.importCategory);
            // This check is skipped when needValue already failed, so its message is kept. An
            // explicitly empty argument such as "" reaches it.
            if (cl.error.empty() && cl.importCategory.empty()) cl.error = "--into takes a category name";
        } else if (arg == "--chart-info") {
            needValue(cl.chartInfoFile);
        } else if (arg == "--stem") {
            std::string stem;
            needValue(stem);
            for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code)
                if (stem == kChartStems[code]) cl.chartInfoStem = code;
            // Only the five-button codes are compared, so a classic stem such as BscG3 leaves
            // chartInfoStem at 0 and gives this error.
            if (cl.error.empty() && cl.chartInfoStem == 0) cl.error = "--stem takes a five-button stem, NovG5 .. MstB5";
        } else if (arg == "--classic") {
            cl.chartInfoClassic = true;
        } else if (arg == "--speed") {
            if (!ReadInt(value, &number) || number < 1 || number > 1000) {
                cl.error = "--speed takes the hi-speed in tenths (1 to 1000)";
            } else {
                cl.speedTenths = static_cast<int>(number);
                ++i;
            }
        } else {
            cl.error = "unknown option " + arg;
        }
        // Once any branch has set error, no later argument is read.
        if (!cl.error.empty()) break;
    }
    if (cl.error.empty() && !cl.playSong.empty() && cl.playChart.empty()) cl.error = "--play needs --chart STEM";
    // True as soon as any practice field differs from its default (speed 0, first bar 1, last bar
    // 0, one pass). So "--practice-speed 100" on its own counts and is refused below without
    // --play.
    const bool practiceOption = cl.practiceSpeed != 0 || cl.practiceFirstBar != 1 || cl.practiceLastBar != 0 || cl.practiceLoops != 1;
    if (cl.error.empty() && practiceOption && (cl.playSong.empty() || cl.practiceSpeed == 0))
        cl.error = "--practice-bars and --practice-loops go with --play and --practice-speed";
    if (cl.error.empty() && !cl.captureAudio.empty() && !cl.kit.headless) cl.error = "--capture-audio goes with --headless";
    if (cl.error.empty() && cl.chartInfoClassic && cl.chartInfoFile.empty()) cl.error = "--classic goes with --chart-info FILE";
    // --stem needs --chart-info and cannot be combined with --classic, which checks its own
    // pairing just above.
    if (cl.error.empty() && cl.chartInfoStem != 0 && (cl.chartInfoFile.empty() || cl.chartInfoClassic))
        cl.error = "--stem goes with --chart-info SONGFOLDER";
    // Without this check, a category named with no folders to import would be silently ignored by
    // the caller.
    if (cl.error.empty() && !cl.importCategory.empty() && cl.importSources.empty()) cl.error = "--into goes with --import SRC...";
    return cl;
}
