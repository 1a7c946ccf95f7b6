// Program entry: reads the test and tool options, moves into the program folder, runs the game.
#include <unistd.h>

#include <cstdio>

#include "app/command_line.h"
#include "app/game.h"
#include "classic/classic_screens.h"
#include "import/import_command.h"
#include "play/chart_info.h"
#include "update/self_update.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.error.empty()) {
        // Exit code 2 marks options that could not be read; a failed folder change below uses the
        // same code.
        std::fprintf(stderr, "PlektoraVX: %s\n", commandLine.error.c_str());
        return 2;
    }
    // The chart-info and import runs are dispatched before any folder change, so their paths are
    // read against the current folder. Import receives root as an argument instead, with "." when
    // none was given.
    if (!commandLine.chartInfoFile.empty() && commandLine.chartInfoClassic)
        return RunClassicChartInfo(commandLine.chartInfoFile, commandLine.speedTenths);
    if (!commandLine.chartInfoFile.empty() && commandLine.chartInfoStem != 0)
        return RunSongChartInfo(commandLine.chartInfoFile, commandLine.chartInfoStem, commandLine.speedTenths);
    if (!commandLine.chartInfoFile.empty()) return RunChartInfo(commandLine.chartInfoFile, commandLine.speedTenths);
    if (!commandLine.importSources.empty()) {
        const std::string category =
            commandLine.importCategory.empty() ? kDefaultImportCategory : commandLine.importCategory;
        return RunImportCommand(commandLine.root.empty() ? "." : commandLine.root, commandLine.importSources, category,
                                stdout);
    }
    // Every start that reaches this point, the update included, runs inside root when one was
    // given.
    if (!commandLine.root.empty() && chdir(commandLine.root.c_str()) != 0) {
        std::fprintf(stderr, "PlektoraVX: cannot enter the program folder %s\n", commandLine.root.c_str());
        return 2;
    }
    if (commandLine.update) return RunDirectUpdate(".");
    return RunGame(commandLine);
}
