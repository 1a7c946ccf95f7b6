// Chart statistics: average density, danger, alternate picking, slide, technique, densest; and the
// cache file writer. Integer arithmetic truncates where the game truncates; products that could
// pass 32 bits on very long charts are taken in 64 bits and the results held to 32 bits.
// No SDL here.
#include "library/chart_statistics.h"

#include "library/community_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "kit/files.h"
#include "kit/text_encoding.h"
#include "library/song_scan.h"

namespace {

// Saturates a 64-bit result to the int32 range instead of wrapping it, so 3000000000 becomes
// 2147483647 and -3000000000 becomes -2147483648.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One class of runs in BuildRunTable. interval is the class's scaled gap and count is its note
// total. The default interval of 20000 with count 0 marks a free slot, which sorts after every
// real gap, so new classes fill the free slots in ascending order.
struct RunClass {
    int64_t interval = 20000;
    int64_t count = 0;
    int64_t value = 0;
};

// The per-note view shared by the radar functions. y refers to the caller's positions and must
// outlive the measure. n is the note count (at least 2 by the time any function sees it), h is the
// hi-speed in tenths.
struct ChartMeasure {
    const std::vector<int32_t>& y;
    std::vector<int32_t> mask;   // LaneMask
    std::vector<int32_t> size;   // chord size: lanes plus the open flag
    int64_t n;
    int64_t h;

    // Gap divides the position difference by h, which takes out the scroll speed: a gap of 300 at
    // h 30 gives 1000, the same as 600 at h 60. Weight makes a change of lanes count 180 against
    // 100 for a repeat.
    int64_t Gap(size_t i) const { return std::llabs(int64_t{y[i]} - y[i - 1]) * 100 / h; }
    int64_t Weight(size_t i) const { return mask[i] == mask[i - 1] ? 100 : 180; }
};

// Notes per scaled span: 100 notes, h 30 and span 60000 give 100*30*200/60000 = 10. A span of 0,
// where every note sits at one position, gives 0.
int32_t Density(const ChartMeasure& m, int64_t span) {
    return span == 0 ? 0 : Clamp32(m.n * m.h * 200 / span);
}

// Finds the heaviest window of notes. The first loop sums the weights of the notes whose scaled
// distance from the first note is under 1400; the first note's own weight is never added. Each
// later note then adds its weight, and front notes are dropped while the step to the new note
// exceeds y[j]'s distance from the trailing mark l. l moves with every step. best keeps the
// largest sum. For example, best 4000 at h 30 gives (4000/40)*30/40 = 75.
int32_t Danger(const ChartMeasure& m) {
    const auto& y = m.y;
    const size_t n = y.size();
    int64_t s = 0;
    size_t i = 1;
    while (i < n && std::llabs(int64_t{y[i]} - y[0]) * 100 / m.h < 1400) {
        s += m.Weight(i);
        ++i;
    }
    int64_t best = s;
    if (i < n) {
        size_t j = 0;
        int64_t l = int64_t{y[i - 1]} - 1400;
        for (; i < n; ++i) {
            s += m.Weight(i);
            if (j + 1 < n) {
                const int64_t step = std::llabs(int64_t{y[i]} - y[i - 1]);
                while (j + 1 < n && step > std::llabs(int64_t{y[j]} - l)) {
                    s -= m.Weight(j + 1);
                    ++j;
                }
                l += int64_t{y[i]} - y[i - 1];
            }
            best = std::max(best, s);
        }
    }
    return Clamp32((best / 40) * m.h / 40);
}

// Splits the gaps into runs: from gap d, the run grows while each next gap stays within 20 of d,
// and it counts k+2 notes. Gaps of 100, 105 and 98 followed by 200 make one run of 4 notes, and i
// jumps past it. A run joins the first class within 20 of its gap. Otherwise it is inserted before
// the first class with a larger interval; the shift drops the fourth class, and a run fitting
// neither test is not counted.
std::array<RunClass, 4> BuildRunTable(const ChartMeasure& m) {
    std::array<RunClass, 4> table{};
    const auto& y = m.y;
    const size_t n = y.size();
    size_t i = 1;
    while (i < n) {
        const int64_t d = (int64_t{y[i]} - y[i - 1]) * 100 / m.h;
        size_t k = 0;
        while (i + k + 1 < n && std::llabs(m.Gap(i + k + 1) - d) <= 20) ++k;
        const int64_t notes = static_cast<int64_t>(k) + 2;
        for (size_t c = 0; c < table.size(); ++c) {
            if (std::llabs(table[c].interval - d) <= 20) {
                table[c].count += notes;
                break;
            }
            if (table[c].interval > d) {
                for (size_t move = table.size() - 1; move > c; --move) table[move] = table[move - 1];
                table[c] = RunClass{d, notes, 0};
                break;
            }
        }
        i += k + 1;
    }
    return table;
}

// The table is taken by value because it is merged in place. Each slot becomes the count-weighted
// mean of itself and the merged slot before it, so slot s covers classes 0..s. For example {100,4}
// and {120,6} become interval (400+720)/10 = 112 with count 10. Counts are capped at 160.
// Intervals under 150 score linearly and longer ones by the cube of 1700/interval. For example,
// count 160 at interval 100 gives 27200/212 = 128.
int32_t Alternate(std::array<RunClass, 4> table) {
    for (size_t s = 1; s < table.size(); ++s) {
        const int64_t total = table[s - 1].count + table[s].count;
        if (total == 0) continue;
        table[s].interval = (table[s - 1].interval * table[s - 1].count + table[s].interval * table[s].count) / total;
        table[s].count = total;
    }
    int64_t best = 0;
    for (RunClass& c : table) {
        c.count = std::min<int64_t>(c.count, 160);
        if (c.interval == 0) continue;
        if (c.interval < 150) {
            c.value = (c.count * 17000 / c.interval) / 212;
        } else {
            const double ratio = 1700.0 / static_cast<double>(c.interval);
            c.value = static_cast<int64_t>(static_cast<double>(c.count) * ratio * ratio * ratio / 2739.0);
        }
        best = std::max(best, c.value);
    }
    return Clamp32(best);
}

// Counts moves between three lane groups: 2 for a jump from low to high or back, 1 for a move to a
// neighbouring group. The checks run in order, so a chord holding P and Y from the low state
// counts as the jump. The result is the geometric mean of moves per scaled span and moves per
// note. For example, f 50 with h 30 and span 60000 gives a = 25; with 100 notes b = 300, and
// sqrt(7500) gives 86.
int32_t Slide(const ChartMeasure& m, const std::vector<NoteRecord>& notes, int64_t span) {
    if (span == 0) return 0;
    int64_t f = 0;
    int state = 0;   // 0 low (R, G), 1 middle (Y), 2 high (P)
    for (const NoteRecord& note : notes) {
        const bool r = note.lanes[kLaneR], g = note.lanes[kLaneG], y = note.lanes[kLaneY], p = note.lanes[kLaneP];
        if (state == 0) {
            if (p) f += 2, state = 2;
            else if (y) f += 1, state = 1;
        } else if (state == 1) {
            if (p) f += 1, state = 2;
            else if (r) f += 1, state = 0;
        } else {
            if (r) f += 2, state = 0;
            else if (g) f += 1, state = 1;
        }
    }
    const int64_t a = m.h * f * 1000 / span;
    const int64_t b = f * 600 / m.n;
    return Clamp32(static_cast<int64_t>(std::sqrt(static_cast<double>(a * b))));
}

// Only lane changes with a nonzero gap count. Each adds a constant picked by the change in chord
// size, divided by the gap, so faster changes weigh more. For example, one single note to another
// 100 apart adds 20000/100 = 200. A size of 0 is a note with no lanes and no open flag. The sum is
// averaged over every note.
int32_t Technique(const ChartMeasure& m) {
    int64_t sum = 0;
    for (size_t i = 1; i < m.y.size(); ++i) {
        if (m.mask[i] == m.mask[i - 1]) continue;
        const int64_t gap = m.Gap(i);
        if (gap == 0) continue;
        const int32_t c = m.size[i], p = m.size[i - 1];
        const int32_t diff = std::abs(c - p);
        int64_t a;
        if (diff == 0) a = c == 1 ? 20000 : 30000;
        else if (c == 0 || p == 0) a = 26666;
        else a = diff == 1 ? 33333 : diff == 2 ? 40000 : 60000;
        sum += a / gap;
    }
    return Clamp32(sum / m.n);
}

// The indexes are used unchecked, so callers run InLibrary first.
std::string InfoFilePath(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                         const std::string& root) {
    const SongCategory& category = library.categories[categoryIndex];
    return DataFolderPath(root) + RecordPathBelowData(category, category.songs[songIndex]) + kChartStems[chartCode] +
           ".info";
}

// Guards every indexing into the library made by the functions below.
bool InLibrary(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode) {
    return categoryIndex >= 0 && categoryIndex < static_cast<int>(library.categories.size()) && songIndex >= 0 &&
           songIndex < static_cast<int>(library.categories[categoryIndex].songs.size()) &&
           IsFiveButtonChart(chartCode);
}

}  // namespace

// Positions and notes are paired only up to the shorter list, and y is a truncated copy so the
// measure's reference has something to point at. A single run table serves both radar2 and radar5.
RadarValues ComputeRadarValues(const std::vector<int32_t>& positions, const std::vector<NoteRecord>& notes,
                               int32_t hiSpeedTenths) {
    RadarValues radar;
    const size_t n = std::min(positions.size(), notes.size());
    if (n < 2 || hiSpeedTenths <= 0) return radar;
    const std::vector<int32_t> y(positions.begin(), positions.begin() + static_cast<ptrdiff_t>(n));
    ChartMeasure measure{y, {}, {}, static_cast<int64_t>(n), hiSpeedTenths};
    measure.mask.reserve(n);
    measure.size.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        measure.mask.push_back(LaneMaskOf(notes[i]));
        measure.size.push_back(LaneCountOf(notes[i]) + (notes[i].open ? 1 : 0));
    }
    // The span runs from the first to the last position, whichever way the chart scrolls.
    const int64_t span = std::llabs(int64_t{y[n - 1]} - y[0]);
    const std::array<RunClass, 4> runs = BuildRunTable(measure);
    radar.values[0] = Density(measure, span);
    radar.values[1] = Danger(measure);
    radar.values[2] = Alternate(runs);
    radar.values[3] = Slide(measure, notes, span);
    radar.values[4] = Technique(measure);
    // runs[0] holds the smallest run class: interval 100 gives 3*170/4 = 127. With no runs the
    // slot keeps 20000, and 17000/20000 truncates to 0.
    radar.values[5] = runs[0].interval == 0 ? 0 : Clamp32(3 * (17000 / runs[0].interval) / 4);
    return radar;
}

int UpdateChartStatistics(SongLibrary& library, const ChartContext& chart, const std::string& root) {
    // A radar0 of 0 means "not measured yet", so a chart whose density itself comes out as 0 is
    // measured again on every play. The write's result is ignored: 0 comes back whether or not the
    // file was written.
    if (!InLibrary(library, chart.categoryIndex, chart.songIndex, chart.chartCode)) return 1;
    SongEntry& song = library.categories[chart.categoryIndex].songs[chart.songIndex];
    RadarValues& stored = RadarOf(song, chart.chartCode);
    if (stored.values[0] != 0) return 1;
    stored = ComputeRadarValues(chart.notePositions, chart.notes, chart.hiSpeedTenths);
    WriteInfoFile(library, chart.categoryIndex, chart.songIndex, chart.chartCode, root);
    return 0;
}

// Each text line is converted to CP932 as a whole, key included, before its CR LF is added. The
// level is stored in hundredths, so 1234 prints as " 12.34" in six columns. The radar lines are
// plain ASCII and need no conversion.
std::string FormatInfoFile(const SongEntry& song, int chartCode) {
    std::string out;
    auto line = [&out](const char* key, const std::string& utf8) {
        out += Utf8ToCp932(std::string(key) + " = " + utf8);
        out += "\r\n";
    };
    // A title or reading that is the folder's own name but has no Shift_JIS form (a UTF-8 folder
    // named "Café") is written empty: the reader then shows the folder's name again instead of
    // the "?" that would stand for the missing characters ever after.
    const std::string folderName = FileNameToUtf8(song.folderName);
    auto nameText = [&folderName](const std::string& text) {
        return text == folderName && !FitsCp932(text) ? std::string() : text;
    };
    line("music", nameText(song.title));
    line("musich", nameText(song.reading));
    line("artist", song.artist);
    line("designer", song.designer);
    line("bpm", song.bpmText);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "lv = %6.2f\r\n", song.levels[chartCode] / 100.0);
    out += buffer;
    const RadarValues& radar = RadarOf(song, chartCode);
    for (int k = 0; k < kRadarValueCount; ++k) {
        std::snprintf(buffer, sizeof buffer, "radar%d = %d\r\n", k, radar.values[k]);
        out += buffer;
    }
    return out;
}

// Community songs, which are read in place, keep their cache in the community format; every other
// song gets the twelve-line file, written atomically.
bool WriteInfoFile(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode, const std::string& root) {
    if (!InLibrary(library, categoryIndex, songIndex, chartCode)) return false;
    const SongCategory& category = library.categories[categoryIndex];
    const SongEntry& song = category.songs[songIndex];
    if (!song.community)
        return WriteFileAtomic(ResolvePath(InfoFilePath(library, categoryIndex, songIndex, chartCode, root)),
                               FormatInfoFile(song, chartCode));
    return WriteCommunityInfoFile(library, categoryIndex, songIndex, chartCode, root);
}
