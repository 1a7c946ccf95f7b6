// The library scan over a generated library: the single-threaded reader against the threaded,
// batched one (io_uring or openat). One reader per process, so that the peak memory printed is that
// reader's; bench/scan_bench.sh runs it under strace for the system calls.
//   scan_bench generate ROOT SONGS       write ROOT/data with SONGS songs
//   scan_bench community ROOT SONGS      write ROOT/data/Community/Artist NN/Song NNNNN/ with SONGS
//                                        community song folders (notes.chart and song.ini only)
//   scan_bench serial|ring|openat ROOT [RUNS] [THREADS]
// prints the median wall time of RUNS scans after one warm-up scan, the reader's own count of
// system calls (threaded reader), the peak resident memory and a digest of the whole library.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "library/song_scan.h"
#include "tests/data/generated_library.h"

namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A chart shaped like a real one: four guitar difficulties of a 3-minute song at 150 bpm, Expert
// with about 900 notes (chords, sustains, star power), the others thinner, and a tempo change.
std::string CommunityChart(int song) {
    std::string out = "[Song]\r\n{\r\n  Name = \"Generated " + std::to_string(song) +
                      "\"\r\n  Artist = \"Bench\"\r\n  Resolution = 192\r\n  Offset = 0\r\n}\r\n"
                      "[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 150000\r\n  46080 = B 152000\r\n}\r\n"
                      "[Events]\r\n{\r\n  0 = E \"section Intro\"\r\n}\r\n";
    static const char* const kSections[4] = {"EasySingle", "MediumSingle", "HardSingle", "ExpertSingle"};
    const int steps[4] = {192, 144, 120, 96};
    for (int d = 0; d < 4; ++d) {
        out += std::string("[") + kSections[d] + "]\r\n{\r\n";
        for (int64_t tick = 768, i = 0; tick < 86400; tick += steps[d], ++i) {
            const int fret = static_cast<int>((i * 7 + song) % 5);
            out += "  " + std::to_string(tick) + " = N " + std::to_string(fret) + (i % 9 == 0 ? " 96" : " 0") + "\r\n";
            if (d >= 2 && i % 4 == 0) out += "  " + std::to_string(tick) + " = N " + std::to_string((fret + 2) % 5) + " 0\r\n";
            if (i % 32 == 0) out += "  " + std::to_string(tick) + " = S 2 768\r\n";
        }
        out += "}\r\n";
    }
    return out;
}

bool WriteCommunityLibrary(const std::string& root, int songs) {
    for (int i = 0; i < songs; ++i) {
        const std::string folder = root + "/data/Community/Artist " + std::to_string(i / 20) + "/Song " + std::to_string(i);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return false;
        std::ofstream(folder + "/notes.chart", std::ios::binary) << CommunityChart(i);
        std::ofstream(folder + "/song.ini", std::ios::binary)
            << "[song]\r\nname = Generated " << i << "\r\nartist = Bench\r\ncharter = Bench\r\ndiff_guitar = "
            << (i % 7) << "\r\npreview_start_time = 30000\r\n";
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: scan_bench generate ROOT SONGS | scan_bench serial|ring|openat ROOT [RUNS] [THREADS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    const std::string root = argv[2];
    if (mode == "generate") {
        if (argc < 4) return Usage();
        return generated_library::WriteLibrary(root, std::atoi(argv[3]), false) ? 0 : 1;
    }
    if (mode == "community") {
        if (argc < 4) return Usage();
        return WriteCommunityLibrary(root, std::atoi(argv[3])) ? 0 : 1;
    }
    if (mode != "serial" && mode != "ring" && mode != "openat") return Usage();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 0;
    ScanCounts counts;
    auto scan = [&] {
        if (mode == "serial") return ScanSongLibrarySerial(root);
        return ScanSongLibraryWith(root, {}, ScanOptions{threads, mode == "ring"}, &counts);
    };
    SongLibrary library = scan();   // warms the file cache
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        library = scan();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    size_t songs = 0;
    for (const SongCategory& c : library.categories) songs += c.songs.size();
    const size_t digest = std::hash<std::string>{}(generated_library::Serialize(library));
    std::printf("%s: songs %zu, median %.1f ms (min %.1f, max %.1f over %d runs)", mode.c_str(), songs, ms[ms.size() / 2],
                ms.front(), ms.back(), runs);
    if (mode != "serial")
        std::printf(", threads %d, io_uring %s, system calls per scan %zu", counts.threads, counts.ring ? "yes" : "no",
                    counts.systemCalls);
    std::printf(", peak memory %.1f MiB, library digest %016zx\n", PeakRssKb() / 1024.0, digest);
    return 0;
}
