// Import speed: a folder of 1,000 generated community songs without audio (a .chart with guitar
// and bass on every difficulty, about three minutes each, tempo and metre changes, fractional
// tempos) checked and copied into a fresh program folder by the import command; reported in songs
// per second. The per-chart parts (reader, writer, the play layout) are measured on their own too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "import/chart_text_reader.h"
#include "import/community_play.h"
#include "import/dat_writer.h"
#include "import/import_command.h"
#include "import/midi_reader.h"
#include "import/note_mapping.h"
#include "tests/import/midi_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSongs = 1000;

// About three minutes at 140.5 bpm: 400 beats, a tempo change every 16 beats, a metre change
// every 64, notes on eighths with chords, sustains and star power; Expert dense, Easy sparse.
std::string GeneratedChart(int seed) {
    std::string sync = "  0 = TS 4\r\n";
    for (int beat = 0; beat < 400; beat += 16) {
        const int milli = 120000 + ((seed * 7 + beat * 13) % 60) * 1000 + (beat % 3) * 333 + 500;
        sync += "  " + std::to_string(beat * 192) + " = B " + std::to_string(milli) + "\r\n";
        if (beat % 64 == 32) sync += "  " + std::to_string(beat * 192) + " = TS " + std::to_string(3 + beat % 5) + "\r\n";
    }
    std::string out = "[Song]\r\n{\r\n  Name = \"Song " + std::to_string(seed) + "\"\r\n  Artist = \"Band\"\r\n"
                      "  Resolution = 192\r\n}\r\n[SyncTrack]\r\n{\r\n" + sync + "}\r\n";
    static const char* kDifficulties[] = {"Easy", "Medium", "Hard", "Expert"};
    for (const char* instrument : {"Single", "DoubleBass"}) {
        for (int d = 0; d < 4; ++d) {
            out += std::string("[") + kDifficulties[d] + instrument + "]\r\n{\r\n";
            const int step = 96 * (4 - d);
            for (int tick = 0; tick < 400 * 192; tick += step) {
                const int fret = (tick / step + seed) % 5;
                out += "  " + std::to_string(tick) + " = N " + std::to_string(fret) + (tick % 1536 == 0 ? " 96" : " 0") + "\r\n";
                if ((tick / step) % 7 == 3) out += "  " + std::to_string(tick) + " = N " + std::to_string((fret + 2) % 5) + " 0\r\n";
                if (tick % 6144 == 0) out += "  " + std::to_string(tick) + " = S 2 768\r\n";
            }
            out += "}\r\n";
        }
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_ImportThousandSongs(benchmark::State& state) {
    const std::string base = (fs::temp_directory_path() / ("plektora-import-bench-" + std::to_string(getpid()))).string();
    fs::remove_all(base);
    for (int i = 0; i < kSongs; ++i) {
        const std::string folder = base + "/src/Song " + std::to_string(i);
        WriteFile(folder + "/notes.chart", GeneratedChart(i));
        WriteFile(folder + "/song.ini", "[song]\r\nname = Song " + std::to_string(i) + "\r\ncharter = Bench\r\n");
    }
    int run = 0;
    for (auto _ : state) {
        const std::string root = base + "/root" + std::to_string(run++);
        fs::create_directories(root + "/data");
        std::FILE* devnull = std::fopen("/dev/null", "w");
        const int code = RunImportCommand(root, {base + "/src"}, "Imported", devnull);
        std::fclose(devnull);
        if (code != 0) state.SkipWithError("the import failed");
    }
    state.counters["songs_per_second"] = benchmark::Counter(kSongs * state.iterations(), benchmark::Counter::kIsRate);
    fs::remove_all(base);
}
BENCHMARK(BM_ImportThousandSongs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadAndWriteOneChart(benchmark::State& state) {
    const std::string text = GeneratedChart(1);
    for (auto _ : state) {
        CommunityChart chart;
        ReadChartText(text, chart);
        size_t bytes = 0;
        for (const auto& part : chart.tracks)
            for (const CommunityTrack& track : part)
                bytes += WriteDatChart(MapTrackNotes(track, 0), chart).file.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadAndWriteOneChart)->Unit(benchmark::kMillisecond);

// A MIDI chart of guitar and bass with `notes` notes per difficulty on sixteenths at 480 ticks a
// beat, every other note under an open-note SysEx range of its own difficulty: the shape of a long
// real notes.mid whose open notes each carry their own range.
std::string GeneratedMidi(int notes) {
    MidiBuilder midi(480);
    const int tempo = midi.Track("");
    midi.Tempo(tempo, 0, 500000);
    for (const char* name : {"PART GUITAR", "PART BASS"}) {
        const int track = midi.Track(name);
        for (int d = 0; d < 4; ++d) {
            const int base = 60 + 12 * d;
            for (int i = 0; i < notes; ++i) midi.Note(track, int64_t{i} * 120, 60, base + (i * 7 + d) % 5);
            for (int64_t k = 0; k * 2 < notes; ++k) {
                const std::string on{'\x50', '\x53', '\0', '\0', static_cast<char>(d), '\x01', '\x01'};
                const std::string off{'\x50', '\x53', '\0', '\0', static_cast<char>(d), '\x01', '\0'};
                midi.SysEx(track, k * 240, on);
                midi.SysEx(track, k * 240 + 120, off);
            }
        }
    }
    return midi.Build();
}

// The reader over growing files: time per note stays flat (it grew with the number of open ranges).
void BM_ReadMidiWithOpenRanges(benchmark::State& state) {
    const std::string bytes = GeneratedMidi(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CommunityChart chart;
        benchmark::DoNotOptimize(ReadMidiChart(bytes, {}, chart));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetItemsProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(BM_ReadMidiWithOpenRanges)->Arg(4000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// What a play start costs for a community chart: the .chart read and one stem laid out for play.
void BM_LoadCommunityChartForPlay(benchmark::State& state) {
    const std::string text = GeneratedChart(1);
    for (auto _ : state) {
        ChartContext chart;
        const CommunityChartLoad load =
            LoadCommunityChart({text, CommunityChartFormat::kChartText, ""}, 15, 10, 0, true, chart);
        benchmark::DoNotOptimize(load.ok);
    }
}
BENCHMARK(BM_LoadCommunityChartForPlay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
