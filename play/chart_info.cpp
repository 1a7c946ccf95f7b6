// --chart-info: one chart file parsed at a hi-speed, printed as JSON for authors and tests.
#include "play/chart_info.h"

#include <cstdio>
#include <cstdlib>

#include "library/chart_statistics.h"

namespace {

// Shortest text that reads back as the same double, always with a decimal point.
std::string JsonNumber(double value) {
    // Tries 1 to 17 significant digits and keeps the first text that reads back equal; 17 digits
    // always round-trip a double, so the loop ends with an exact text.
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    // Integral values gain a decimal point: 2 prints as "2" and becomes "2.0". Exponent forms and
    // texts containing 'n' are left as they are.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string KindName(int32_t kind) {
    // Any kind other than HOPO or tap prints as strum.
    return kind == kNoteHopo ? "\"hopo\"" : kind == kNoteTap ? "\"tap\"" : "\"strum\"";
}

int PrintChartInfo(const ChartContext& chart, const ChartLoadResult& load, int speedTenths) {
    // A failed load prints all-zero radar values and returns 1.
    const RadarValues radar =
        load.ok ? ComputeRadarValues(chart.notePositions, chart.notes, speedTenths) : RadarValues{};
    const std::string json = FormatChartInfo(chart, load, radar);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fflush(stdout);
    return load.ok ? 0 : 1;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string FormatChartInfo(const ChartContext& chart, const ChartLoadResult& load, const RadarValues& radar) {
    std::string out = "{\"bpm\": " + std::to_string(chart.startBpm) + ", \"notes\": [";
    // Notes and bars are written only for a chart that loaded. A failed one gives empty arrays but
    // still shows the bpm read before the failure.
    if (load.ok) {
        for (int i = 0; i < chart.noteCount(); ++i) {
            const NoteRecord& note = chart.notes[i];
            if (i > 0) out += ", ";
            out += "{\"pos\": " + std::to_string(chart.notePositions[i]) + ", \"lanes\": [";
            for (int lane = 0; lane < kLaneCount; ++lane) {
                if (lane > 0) out += ",";
                out += std::to_string(note.lanes[lane]);
            }
            // "time" is 0.0 for notes with no timing record, as on a second player's chart, whose
            // record table stays empty.
            out += "], \"open\": " + std::to_string(note.open) + ", \"long\": " + std::to_string(note.longLength) +
                   ", \"wailing\": " + std::to_string(note.wailingType) + ", \"kind\": " + KindName(note.kind) +
                   ", \"time\": " +
                   JsonNumber(i < static_cast<int>(chart.wailingRecords.size()) ? chart.wailingRecords[i].timeSec
                                                                                 : 0.0) +
                   "}";
        }
    }
    out += "], \"bars\": [";
    if (load.ok) {
        for (int b = 0; b < chart.barLineCount(); ++b) {
            if (b > 0) out += ", ";
            out += std::to_string(chart.barLines[b]);
        }
    }
    out += "], \"radar\": [";
    for (int k = 0; k < kRadarValueCount; ++k) {
        if (k > 0) out += ", ";
        out += std::to_string(load.ok ? radar.values[k] : 0);
    }
    out += "], \"error\": " + (load.ok ? std::string("null") : JsonString(load.message)) + "}\n";
    return out;
}

int RunChartInfo(const std::string& file, int speedTenths) {
    ChartContext chart;
    chart.hiSpeedTenths = speedTenths;
    // Loads as player 1, with REVERSE 0 and no parsed hook.
    const ChartLoadResult load = LoadChartFile(file, 1, speedTenths, 0, chart);
    return PrintChartInfo(chart, load, speedTenths);
}

int RunSongChartInfo(const std::string& songFolder, int chartCode, int speedTenths) {
    ChartLoadRequest request;
    // Paths are built by appending names to the folder, so a missing trailing slash is added; an
    // empty folder stays empty.
    request.songFolder = songFolder.empty() || songFolder.back() == '/' ? songFolder : songFolder + "/";
    request.chartCode = chartCode;
    request.hiSpeedTenths = speedTenths;
    ChartContext chart;
    ShuffleRandom rng(0);   // RANDOM 0: no shuffle, the rng is never drawn
    const ChartLoadResult load = LoadChart(request, chart, rng);
    return PrintChartInfo(chart, load, speedTenths);
}
