// The library scan over a generated library: the single-threaded reader against the threaded,
// batched one (io_uring or openat). One reader per process, so that the peak memory printed is that
// reader's; bench/scan_bench.sh runs it under strace for the system calls.
//   scan_bench generate ROOT SONGS       write ROOT/data with SONGS songs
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

#include "library/song_scan.h"
#include "tests/data/generated_library.h"

namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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
