// The in-memory five-button chart: one ChartContext per field (the player's and the automatic
// second field's). Plain records only; the parser (play/chart_parse.h) and the loader
// (play/chart_load.h) fill them, the play screen, the statistics and the exports read them.
// No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ChartCode 9..16: the five-button charts. Stems name the files ("NovG5.dat", "NovG5.info").
constexpr int kFirstFiveButtonChart = 9;
constexpr int kLastFiveButtonChart = 16;
constexpr int kChartCodeCount = 17;
// Stems of every ChartCode 0..16 (classic 0..8, five-button 9..16).
extern const std::array<const char*, kChartCodeCount> kChartStems;
inline bool IsFiveButtonChart(int chartCode) {
    return chartCode >= kFirstFiveButtonChart && chartCode <= kLastFiveButtonChart;
}

// Chart scale: PixelsPerSecond = 114 * HiSpeedTenths / 10.
constexpr int32_t kChartScale = 114;
inline double PixelsPerSecond(int32_t hiSpeedTenths) { return kChartScale * hiSpeedTenths / 10.0; }

enum Lane { kLaneR = 0, kLaneG, kLaneB, kLaneY, kLaneP, kLaneCount };

// How a note is played. Our own charts hold strummed notes only; community charts also have
// hammer-ons and pull-offs (HOPO: fretted alone right after the note before was hit, or picked) and
// taps (fretted alone at any time, or picked).
enum NoteKind : int32_t { kNoteStrum = 0, kNoteHopo = 1, kNoteTap = 2 };

// Eight integers per note, as the chart stores it, and the way it is played.
struct NoteRecord {
    std::array<int32_t, kLaneCount> lanes{};  // R G B Y P: 0 or 1
    int32_t open = 0;                          // 1: open note (no button held)
    int32_t longLength = 0;                    // 0 normal note, else the held length in pixels
    int32_t wailingType = 0;                   // 0 none, 1 "w", 2 "s", 3 "x"
    int32_t kind = kNoteStrum;                 // NoteKind
};
// R*1 + G*2 + B*4 + Y*8 + P*16 (the open flag is not part of it).
inline int32_t LaneMaskOf(const NoteRecord& note) {
    return note.lanes[0] | note.lanes[1] << 1 | note.lanes[2] << 2 | note.lanes[3] << 3 | note.lanes[4] << 4;
}
inline int32_t LaneCountOf(const NoteRecord& note) {
    return note.lanes[0] + note.lanes[1] + note.lanes[2] + note.lanes[3] + note.lanes[4];
}

// One outcome of a wailing, filled by the delay analysis.
struct WailingOption {
    double earliest = 0.0;   // seconds of chart time
    double latest = 0.0;
    int32_t score = 0;
    int32_t comboNote = 0;   // a: last note judged before the wailing
    int32_t boostEnd = 0;    // b: last note the boost doubles
    int32_t mark = 0;        // 0 not chosen, 1 one of the best, 2 the chosen one
    int32_t kind = 0;        // -1 early, 0 on time, +1 late
};

// Per-note timing record of the first player's chart. The loader fills the first four fields;
// the delay analysis fills the rest.
struct WailingRecord {
    int32_t wailingFlag = 0;     // 1 when the note carries a wailing mark
    double timeSec = 0.0;        // note position / PixelsPerSecond
    int32_t position = 0;        // note position, truncated
    int32_t value = 0;           // 0 from the loader; the note's score value after the analysis
    int32_t boostFlag = 0;
    std::vector<WailingOption> options;
    int32_t optionCount = 0;
};

struct ChartContext {
    // Which chart this is (set by the loader).
    int32_t player = 1;                 // 1 the player, 2 the automatic second field
    int32_t categoryIndex = 0;
    int32_t songIndex = 0;
    int32_t chartCode = 9;
    int32_t hiSpeedTenths = 10;         // HiSpeedTenths the chart was laid out at
    int32_t startBpm = 0;               // starting tempo from the "bpm" line
    int32_t chartTextLength = 0;        // C: chart-text characters retained
    // Read from a community chart (.chart or notes.mid): a single note is also hit with lower lanes
    // held beside its own (the five-fret players' anchoring). Our own charts want exactly the
    // note's lanes.
    bool community = false;

    // Chart tables (N notes, B bar lines). Positions are pixels of scroll at hiSpeedTenths.
    std::vector<NoteRecord> notes;              // N
    std::vector<int32_t> notePositions;         // N, truncated toward zero
    std::vector<int32_t> barLines;              // B, truncated position + 2 (- 2 with REVERSE)
    std::vector<int32_t> laneMasks;             // N, computed after the lane shuffle
    std::vector<WailingRecord> wailingRecords;  // N for the first player; empty for the second
    int32_t wailingCount = 0;
    int32_t noteCount() const { return static_cast<int32_t>(notes.size()); }
    int32_t barLineCount() const { return static_cast<int32_t>(barLines.size()); }

    // Result fields of the play, handed to the result sequence and the record writer.
    int32_t perfect = 0;
    int32_t great = 0;
    int32_t good = 0;
    int32_t poor = 0;
    int32_t miss = 0;
    int32_t combo = 0;
    int32_t maxCombo = 0;
    int32_t score = 0;
};
