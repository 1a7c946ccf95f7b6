// libFuzzer target: a song folder laid out from the input and read by the real code: the scan of
// the library (the line splitter over conf.txt, the cache files and both players' record files),
// the load of the chart with its statistics (which writes the cache file), the record writer
// (which re-reads the record file) and a second scan that must read back what was written. The
// input is the first byte (chart code and hi-speed), then the files separated by 0x1E: conf.txt,
// the chart's .info, its .ski, its .dat, its 2P.ski, music/AdjustTimer.txt. The folder is removed
// after every input (and the temporary folder at exit).
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "library/chart_statistics.h"
#include "library/records.h"
#include "library/song_scan.h"
#include "play/chart_load.h"

namespace {

namespace fs = std::filesystem;

std::string g_root;

void RemoveRoot() {
    std::error_code ignored;
    if (!g_root.empty()) fs::remove_all(g_root, ignored);
}

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "plektora-fuzz-song-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int chartCode = kFirstFiveButtonChart + data[0] % 8;
    const int32_t hiSpeed = 1 + (data[0] >> 3) * 3;   // 0.1 ... 9.4
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (parts.size() < 6) {
        const size_t end = rest.find('\x1e');
        parts.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    const std::string root = g_root + "/game";
    const std::string song = root + "/data/Cat/Song/";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(song + "music");
    const std::string stem = kChartStems[chartCode];
    const std::string record = RecordStem(chartCode);
    const std::string names[6] = {"conf.txt",  stem + ".info",  record + ".ski",
                                  stem + ".dat", record + "2P.ski", "music/AdjustTimer.txt"};
    for (size_t i = 0; i < parts.size(); ++i) Write(song + names[i], parts[i]);

    SongLibrary library = ScanSongLibrary(root);
    assert(library.categories.size() == 1 && library.categories[0].songs.size() == 1);

    ChartLoadRequest request;
    request.songFolder = song;
    request.chartCode = chartCode;
    request.hiSpeedTenths = hiSpeed;
    request.random = data[0] % 6;
    ChartContext chart;
    ShuffleRandom rng(static_cast<uint32_t>(size));
    const ChartLoadResult loaded = LoadChart(request, chart, rng, [&](const ChartContext& parsed) {
        UpdateChartStatistics(library, parsed, root);
    });
    assert(loaded.ok || !loaded.message.empty());

    RecordWriteInput input;
    input.chartCode = chartCode;
    input.rate = (size * 37 % 10001) / 100.0;
    input.fullCombo = data[0] & 1;
    input.perfect = static_cast<int32_t>(size);
    input.maxCombo = static_cast<int32_t>(size / 2);
    RecordWriter(library, input, root);

    // What was written is read back as the library holds it.
    const SongLibrary again = ScanSongLibrary(root);
    const SongEntry& before = library.categories[0].songs[0];
    const SongEntry& after = again.categories[0].songs[0];
    assert(after.records[chartCode].rate == before.records[chartCode].rate);
    if (loaded.ok) assert(RadarOf(after, chartCode).values == RadarOf(before, chartCode).values);

    fs::remove_all(root, ignored);
    return 0;
}
