// The three-button classic chart: its note kinds, the classic chart-text grammar, the per-bar lane
// permutation (RAN) applied while parsing, and the per-note redraws (SRAN, HRAN) applied after it.
// Plain functions over text; the random source is an argument. No SDL here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ClassicNoteKind: the buttons a note asks for.
enum ClassicNoteKind : int32_t {
    kClassicR = 0, kClassicG, kClassicB, kClassicRG, kClassicRB, kClassicGB, kClassicRGB, kClassicOpen,
    kClassicKindCount
};
// The lanes (R 1, G 2, B 4) a kind draws; 0 for the open kind.
int32_t ClassicKindLanes(int32_t kind);
// The kind the held buttons name (none held: the open kind).
int32_t ClassicHeldKind(bool r, bool g, bool b);

// ChartCode 0..8: difficulty = code / 3 (0 Basic, 1 Advanced, 2 Extreme), part = code % 3
// (0 guitar, 1 bass, 2 open).
constexpr int kClassicChartCount = 9;
inline bool IsClassicChart(int chartCode) { return chartCode >= 0 && chartCode < kClassicChartCount; }
inline int ClassicDifficulty(int chartCode) { return chartCode / 3; }
inline int ClassicPart(int chartCode) { return chartCode % 3; }

struct ClassicChart {
    int32_t startBpm = 0;
    int32_t hiSpeedTenths = 10;
    std::vector<int32_t> kinds;       // ClassicNoteKind per note
    std::vector<int32_t> positions;   // pixels of scroll, truncated toward zero
    std::vector<int32_t> barLines;    // truncated, no shift
    int32_t noteCount() const { return static_cast<int32_t>(kinds.size()); }
};

enum ClassicParseError : int32_t {
    kClassicParseOk = 0,
    kClassicParseBadSignature = 1,   // "z" not of the form N/D with N, D non-zero
    kClassicParseBadTempo = 2,       // "q" without a non-zero number
};

struct ClassicParseResult {
    int32_t error = kClassicParseOk;
    int32_t stoppedAt = 0;           // index into the chart text where parsing stopped
};

// Integers 0..32767, one per call; the screen passes the run's generator, tests a fixed sequence.
using ClassicRandom = std::function<int32_t()>;

// Lays out the classic chart text at hiSpeedTenths from the starting tempo into out. With
// permuteBars (RANDOM 1) a permutation is drawn from random for each bar that holds a note.
ClassicParseResult ParseClassicChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                         bool permuteBars, const ClassicRandom& random, ClassicChart& out);

// RANDOM 1: kind under permutation p (0..5); R+G+B and open stay.
int32_t PermuteClassicKind(int32_t kind, int32_t permutation);
// RANDOM 2 (SRAN): one draw per note.
void RedrawClassicKindsSran(std::vector<int32_t>& kinds, const ClassicRandom& random);
// RANDOM 3 (HRAN): one draw per note from table O (open part) or GB; a row whose total is 0 is
// left alone without a draw.
void RedrawClassicKindsHran(std::vector<int32_t>& kinds, bool openPart, const ClassicRandom& random);
