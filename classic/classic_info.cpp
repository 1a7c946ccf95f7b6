// --chart-info FILE --classic: one classic chart parsed at a hi-speed, printed as JSON.
#include <cstdio>
#include <string>

#include "classic/classic_load.h"
#include "classic/classic_screens.h"
#include "play/chart_info.h"

int RunClassicChartInfo(const std::string& file, int speedTenths) {
    ClassicChart chart;
    // The kinds as written: no RANDOM, so nothing is drawn from the generator.
    const ClassicLoadResult load = LoadClassicChartFile(file, speedTenths, 0, false, [] { return 0; }, chart);
    std::string out = "{\"bpm\": " + std::to_string(chart.startBpm) + ", \"notes\": [";
    if (load.ok) {
        for (int32_t i = 0; i < chart.noteCount(); ++i) {
            if (i > 0) out += ", ";
            out += "{\"pos\": " + std::to_string(chart.positions[i]) + ", \"kind\": " + std::to_string(chart.kinds[i]) + "}";
        }
    }
    out += "], \"bars\": [";
    if (load.ok) {
        for (size_t b = 0; b < chart.barLines.size(); ++b) {
            if (b > 0) out += ", ";
            out += std::to_string(chart.barLines[b]);
        }
    }
    out += "], \"error\": " + (load.ok ? std::string("null") : JsonString(load.message)) + "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return load.ok ? 0 : 1;
}
