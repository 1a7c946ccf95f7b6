// Five-button chart text: the file's header lines and the chart-text parser. Plain functions over
// text; the caller reads the file (line by line, as the kit's line reader delivers it). No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/chart.h"

// A community song folder's chart file (import/community_play.h), read whole, in place of our
// chart text.
struct CommunityChartFile {
    bool present = false;
    std::string path;           // the chart file (raw bytes), for messages
    std::string chartBytes;
    int32_t format = 0;         // CommunityChartFormat: 0 ".chart", 1 MIDI
    std::string songIniBytes;   // empty when the folder has no song.ini
};

// What the header lines of a chart file give: the starting tempo and the retained chart text.
struct ChartFileText {
    int32_t bpm = 0;            // leading digits of the "bpm" value; 0 when absent
    bool noteFound = false;     // a "note" line was seen
    std::string chartText;      // from the "note" value on: each line up to its ";", spaces dropped
    CommunityChartFile community;   // present: the song is a community folder (no chart text)
};
// Feeds one line (without its line end) of a chart file. Before "note" a line is split at its first
// "=" and only the keys "bpm" and "note" count; from "note" on every line is chart text.
void AddChartFileLine(ChartFileText& file, std::string_view line);
// The same over a whole file held in memory, split the way the kit's line reader splits it
// (lines end at LF with an optional CR; lines over 255 bytes arrive in pieces).
ChartFileText ReadChartFileText(std::string_view fileBytes);

enum ChartParseError : int32_t {
    kChartParseOk = 0,
    kChartParseBadSignature = 1,   // "z" not of the form N/D with N, D non-zero
    kChartParseBadTempo = 2,       // "q" without a non-zero number
    kChartParseBadBrackets = 3,    // "[" reaching the end of the text, or "[" inside brackets
};

struct ChartParseResult {
    int32_t error = kChartParseOk;
    int32_t stoppedAt = 0;                  // index into the chart text where parsing stopped
    std::vector<double> barLinePositions;   // exact bar-line positions (pixels), before truncation
    double finalPosition = 0.0;
};

// The layout arithmetic that every chart grammar shares. A bar ends once the lengths since its
// start reach the metre within kChartBarEpsilon of a whole note; a tempo change within
// kChartSnapPixels of the last bar line puts the position on that line.
constexpr double kChartBarEpsilon = 0.0001;
constexpr double kChartSnapPixels = 0.1;
// Decimal digits at text[i] (i moves past them all), saturating at the 32-bit limit; -1 when
// there is no digit.
int64_t ReadChartNumber(std::string_view text, size_t& i);
// A layout position in whole pixels: truncated toward zero, held within 32 bits.
int32_t TruncateChartPosition(double position);

// The running layout of a chart text, the part every chart grammar shares: the position in pixels
// of scroll, the part of the bar filled so far (in whole notes) and the metre, the default length,
// and the tempo changes banked inside the bar (each part of a bar counts at its own tempo).
struct ChartLayout {
    double tempo;
    int32_t hiSpeed;
    double position = 0.0;
    double barFraction = 0.0;
    double barLength = 1.0;       // N/D in whole notes
    int64_t defaultLength = 1;
    double bankedFraction = 0.0;
    double bankedPixels = 0.0;

    // A tempo or hi-speed of 0 or less counts as 1.
    ChartLayout(int32_t startBpm, int32_t hiSpeedTenths);
    // The two products below are evaluated strictly left to right in the order written: each
    // position is truncated to whole pixels, and another order (a whole note's pixels first, then
    // divided) truncates some positions one pixel off.
    // Pixels of one length component 1/L at the tempo T in force: 60 / T * 4 / L * 114 * S / 10.
    double LengthPixels(int64_t length) const;
    // Pixels of a part of a bar, in whole notes, at the tempo in force: part * 60 / T * 4 * 114 * S / 10.
    double BarPartPixels(double wholeNotes) const;
    // Pixels of the bar being filled: the rest of it at the tempo in force plus what was banked.
    double BarPixels() const;
    // One length component 1/L: the position and the bar fraction move on. A length of 0 or less
    // moves nothing.
    void Advance(int64_t length);
    bool BarFull() const { return barFraction - barLength > -kChartBarEpsilon; }
    // The letters that set the layout, with their numbers at text[i] (i just past the letter):
    // "l" the default length, "z" the metre N/D, "q" the tempo (lastBar: the last bar line, which a
    // change within kChartSnapPixels moves the position onto). A "z" or "q" that is the text's last
    // character is ignored. Returns kChartParseOk, kChartParseBadSignature or kChartParseBadTempo.
    int32_t SettingLetter(char letter, std::string_view text, size_t& i, bool last, double lastBar);
    // A bar has ended: what passed its end carries into the next one, the bank empties.
    void NextBar();
    // The bar-line table is full: every remaining whole bar goes at once.
    void DropWholeBars();
};

// Every note starts with a note letter or "[": their count bounds the note tables.
size_t ChartNoteBound(std::string_view chartText);

// Lays out the chart text at hiSpeedTenths from the starting tempo. Fills out.notes,
// out.notePositions and (when makeTimingRecords) out.wailingRecords and out.wailingCount; the
// bar lines come back as exact positions in the result, in barLineStorage when the caller
// allocated it. A bar line is kept only when it lies at least one pixel past the last one kept,
// so a metre of tiny bars costs neither time nor memory. On an error the tables hold what was
// parsed so far.
ChartParseResult ParseChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                bool makeTimingRecords, ChartContext& out,
                                std::vector<double> barLineStorage = {});

// The calibration chart (KD.gvp): the same grammar, except that a "^" following no length is
// skipped and the bar lines are position 0 and the end of every completed bar but the last (none
// added after the text ends). No timing records.
ChartParseResult ParseCalibrationChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                           ChartContext& out);

// Integer bar-line table: truncated position + 2, or - 2 with REVERSE.
std::vector<int32_t> MakeBarLineTable(const std::vector<double>& exactPositions, int32_t reverse);
std::vector<int32_t> MakeLaneMasks(const std::vector<NoteRecord>& notes);
