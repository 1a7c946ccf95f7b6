// Helper of the crash-safety test: starts like the game (stale temporary files of conf/, the sheet
// folders and the song folders removed, the library scanned), says "ready" on standard output, then
// writes the settings, the bindings, a record file and a cache file in a loop until it is killed.
// Write n stores n in each file in a way the test can read back and compare whole:
//   conf/seq.conf   TIMING = n % 1000, the other settings at their defaults
//   conf/key.conf   the value of R = n, the other bindings 0
//   NovG.ski        rate n / 100 %, Perfect = n, MaxCombo = n, the other counts 0
//   NovG5.info      radar0 = n % 10000, the other radar values 0, level 0
// Usage: file_writer_helper PROGRAM_FOLDER [--clean-only]
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kit/files.h"
#include "library/chart_statistics.h"
#include "library/records.h"
#include "library/song_scan.h"
#include "menus/settings.h"

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) return 2;
    RemoveStaleTempFiles("conf");
    RemoveStaleTempFilesBelow("output_img");
    RemoveStaleTempFilesBelow("delay_output_img");
    SongLibrary library = ScanSongLibrary(".");
    if (argc > 2 && std::strcmp(argv[2], "--clean-only") == 0) return 0;
    if (library.categories.empty() || library.categories[0].songs.empty()) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    // Each run starts with another of the four files (each write flushes to the disk, which can
    // take long), so that kills soon after the start still land in every writer.
    const int first = static_cast<int>(getpid() % 4);
    for (int32_t n = 1;; ++n) {
        for (int k = 0; k < 4; ++k) {
            switch ((first + k) % 4) {
                case 0: {
                    Settings settings;
                    settings.TIMING = n % 1000;
                    SaveSettings(settings);
                    break;
                }
                case 1: {
                    Bindings bindings{};
                    bindings[0].value = n;
                    SaveBindings(bindings);
                    break;
                }
                case 2: {
                    RecordWriteInput play;
                    play.rate = n / 100.0;
                    play.perfect = n;
                    play.maxCombo = n;
                    RecordWriter(library, play);
                    break;
                }
                default:
                    RadarOf(library.categories[0].songs[0], 9).values[0] = n % 10000;
                    WriteInfoFile(library, 0, 0, 9);
                    break;
            }
        }
    }
}
