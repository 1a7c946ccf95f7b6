// Data core speed: chart parser (notes per second, linear in the chart), whole chart loads up to
// the chart size limit (time and table memory per chart byte, a metre of tiny bars), library scan
// of a synthetic library (wall time without the progress pauses, peak memory), chart statistics
// (time per note).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "library/chart_statistics.h"
#include "library/song_scan.h"
#include "play/chart_load.h"
#include "play/chart_parse.h"

namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A chart of `notes` notes mixing singles, chords, long notes, ties, wailings and tempo changes.
std::string SyntheticChartText(int notes) {
    const char* const pieces[] = {"r", "g", "b", "y", "p", "f", "[rbp]", "[gy!]", "h", "k", "c", "e"};
    std::string text = "l16";
    for (int i = 0; i < notes; ++i) {
        text += pieces[i % 12];
        if (i % 7 == 0) text += "8";
        if (i % 11 == 0) text += "^16";
        if (i % 13 == 0) text += "w";
        if (i % 97 == 0) text += i % 2 ? "q150" : "q120";
    }
    return text;
}

void BM_ParseChart(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const std::string text = SyntheticChartText(notes);
    for (auto _ : state) {
        ChartContext chart;
        const ChartParseResult result = ParseChartText(text, 120, 10, true, chart);
        benchmark::DoNotOptimize(result.barLinePositions.data());
        benchmark::DoNotOptimize(chart.notes.data());
    }
    state.SetItemsProcessed(state.iterations() * notes);
    state.SetComplexityN(notes);
}
BENCHMARK(BM_ParseChart)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ChartStatistics(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    ChartContext chart;
    ParseChartText(SyntheticChartText(notes), 120, 10, false, chart);
    for (auto _ : state) {
        const RadarValues radar = ComputeRadarValues(chart.notePositions, chart.notes, 10);
        benchmark::DoNotOptimize(radar.values.data());
    }
    state.SetItemsProcessed(state.iterations() * notes);
    state.SetComplexityN(notes);
}
BENCHMARK(BM_ChartStatistics)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

template <typename T>
double CapacityBytes(const std::vector<T>& v) {
    return static_cast<double>(v.capacity() * sizeof(T));
}

// A chart file of `bytes` bytes in the song folder of a play; returns the folder.
std::string ChartFileOfSize(const std::string& name, const std::string& head, char filler, size_t bytes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("plektora-bench-" + name) / "";
    std::filesystem::create_directories(folder);
    WriteFile(folder / "MstG5.dat", head + std::string(bytes - head.size(), filler));
    return folder.string();
}

// The worst case per byte: every byte a whole note ("r"), so every byte is a note with its timing
// record and a bar line. Loaded as a play loads it (parse, bar lines, lane masks), without and with
// the RAN shuffle (a permutation search per bar, here one bar per byte).
// tableBytesPerChartByte: the chart tables the play keeps, over the file size.
void BM_LoadChartOfNotes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    ChartLoadRequest request;
    request.songFolder = ChartFileOfSize("notes-" + std::to_string(bytes), "bpm=120\r\nnote=", 'r', bytes);
    request.chartCode = 15;
    request.random = static_cast<int32_t>(state.range(1));
    double tableBytes = 0;
    for (auto _ : state) {
        ChartContext chart;
        ShuffleRandom rng(1);
        const ChartLoadResult loaded = LoadChart(request, chart, rng);
        if (!loaded.ok) state.SkipWithError(loaded.message.c_str());
        tableBytes = CapacityBytes(chart.notes) + CapacityBytes(chart.notePositions) + CapacityBytes(chart.barLines) +
                     CapacityBytes(chart.laneMasks) + CapacityBytes(chart.wailingRecords);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetComplexityN(static_cast<int64_t>(bytes));
    state.counters["tableBytesPerChartByte"] = tableBytes / static_cast<double>(bytes);
    state.counters["peakRssMB"] = PeakRssKb() / 1024.0;
}
BENCHMARK(BM_LoadChartOfNotes)
    ->ArgsProduct({{64 << 10, 256 << 10, 1 << 20}, {kRandomOff, kRandomRan}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A metre of bars far below a pixel (z1/2000000000) over a filler of rests up to the size limit.
void BM_LoadChartOfTinyBars(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    ChartLoadRequest request;
    request.songFolder =
        ChartFileOfSize("tiny-" + std::to_string(bytes), "bpm=120\r\nnote=z1/2000000000 l64 r", 'o', bytes);
    request.chartCode = 15;
    int32_t barLines = 0;
    for (auto _ : state) {
        ChartContext chart;
        ShuffleRandom rng(1);
        const ChartLoadResult loaded = LoadChart(request, chart, rng);
        if (!loaded.ok) state.SkipWithError(loaded.message.c_str());
        barLines = chart.barLineCount();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["barLines"] = barLines;
    state.counters["peakRssMB"] = PeakRssKb() / 1024.0;
}
BENCHMARK(BM_LoadChartOfTinyBars)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// data/ with `songs` songs in 10 categories, each with conf.txt, eight .info and eight .ski files.
std::string SyntheticLibrary(int songs) {
    static std::map<int, std::string> made;
    if (made.count(songs)) return made[songs];
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("plektora-bench-library-" + std::to_string(songs));
    std::filesystem::remove_all(root);
    const char* const stems[] = {"NovG", "NovB", "RegG", "RegB", "ExpG", "ExpB", "MstG", "MstB"};
    for (int s = 0; s < songs; ++s) {
        const std::filesystem::path song =
            root / "data" / ("Category " + std::to_string(s % 10)) / ("Song " + std::to_string(s));
        std::filesystem::create_directories(song);
        WriteFile(song / "conf.txt", "NovG5=2.50\r\nNovB5=3.00\r\nRegG5=4.50\r\nRegB5=5.00\r\nExpG5=6.50\r\n"
                                     "ExpB5=7.00\r\nMstG5=8.50\r\nMstB5=9.20\r\nBscG3=10\r\n");
        for (int c = 0; c < 8; ++c) {
            WriteFile(song / (std::string(kChartStems[9 + c]) + ".info"),
                      "music = Song title " + std::to_string(s) +
                          "\r\nmusich = reading\r\nartist = Artist\r\ndesigner = Designer\r\nbpm = 150\r\n"
                          "lv =   5.50\r\nradar0 = 46\r\nradar1 = 3\r\nradar2 = 10\r\nradar3 = 93\r\nradar4 = 26\r\n"
                          "radar5 = 21\r\n");
            WriteFile(song / (std::string(stems[c]) + ".ski"),
                      "AchievementRate=85.23\r\nFc=0\r\nClear=1\r\nPerfect=100\r\nGreat=10\r\nGood=1\r\nPoor=0\r\n"
                      "Miss=2\r\nMaxCombo=80\r\n");
        }
    }
    return made[songs] = root.string();
}


void BM_ScanSongLibrary(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    const std::string root = SyntheticLibrary(songs);
    // Warm the file cache once.
    ScanSongLibrary(root);
    const long rssBefore = PeakRssKb();
    size_t found = 0;
    for (auto _ : state) {
        const SongLibrary library = ScanSongLibrary(root);
        found = 0;
        for (const SongCategory& c : library.categories) found += c.songs.size();
    }
    if (found != static_cast<size_t>(songs)) state.SkipWithError("songs missing from the scan");
    state.SetItemsProcessed(state.iterations() * songs);
    state.SetComplexityN(songs);
    state.counters["peakRssMB"] = PeakRssKb() / 1024.0;
    state.counters["peakGrowthMB"] = (PeakRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ScanSongLibrary)
    ->Arg(1250)->Arg(2500)->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
