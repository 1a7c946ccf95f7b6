// Song select rules: chart choice, list orders, cursor pace, marquee, preview fade, radar, numbers.
#include "menus/song_select_rules.h"

#include <optional>

#include "import/song_ini.h"

#include <algorithm>
#include <cmath>

#include "kit/text_encoding.h"

// Codes outside 9..16 are rejected before indexing, so slots 0..8 of levels are never read; a
// level of 0 or below counts as no chart.
bool FiveButtonChartExists(const ChartLevels& levels, int chartCode) {
    if (chartCode < kFirstSelectChart || chartCode > kLastSelectChart) return false;
    return levels[chartCode] > 0;
}

int StepChart(int chartCode) {
    // Adding 2 keeps the part, because guitar codes are odd and bass codes are even. Going past 16
    // subtracts 8, one lap of four difficulties: 15 -> 17 -> 9 and 16 -> 18 -> 10.
    int next = chartCode + 2;
    if (next > kLastSelectChart) next -= 8;
    return next;
}

// Odd codes go up one and even codes go down one, so 9 <-> 10 and 15 <-> 16.
int SwitchPart(int chartCode) { return chartCode % 2 == 1 ? chartCode + 1 : chartCode - 1; }

namespace {
// Steps while the chart does not exist, at most maxSteps times.
int StepUntilExisting(const ChartLevels& levels, int chartCode, int maxSteps) {
    // The loop stops at the first existing chart. If none is found it returns the code reached
    // after maxSteps steps, which may not exist; four steps go once round a part and end on the
    // starting code.
    for (int i = 0; i < maxSteps && !FiveButtonChartExists(levels, chartCode); ++i) chartCode = StepChart(chartCode);
    return chartCode;
}
}  // namespace

int NextDifficultyChart(const ChartLevels& levels, int chartCode) {
    // The search begins one difficulty on. Three more steps reach the chart itself, so when no
    // other difficulty exists, 9 tries 11, 13 and 15 and then returns 9.
    return StepUntilExisting(levels, StepChart(chartCode), 3);
}

int SwitchGuitarBassChart(const ChartLevels& levels, int chartCode) {
    const int other = StepUntilExisting(levels, SwitchPart(chartCode), 4);
    return FiveButtonChartExists(levels, other) ? other : SwitchPart(other);
}

int FollowPreferredChart(const ChartLevels& levels, int preferredChart) {
    const int samePart = StepUntilExisting(levels, preferredChart, 4);
    if (FiveButtonChartExists(levels, samePart)) return samePart;
    // samePart has come back round to preferredChart here, so the other part is searched from the
    // same difficulty. A song with no five-button chart at all yields SwitchPart(preferredChart).
    return StepUntilExisting(levels, SwitchPart(samePart), 4);
}

std::vector<SelectEntry> BuildSelectListInLibraryOrder(const std::vector<std::vector<SelectSource>>& categories) {
    std::vector<SelectEntry> list;
    // The outer loop runs in reverse and the inner loop runs forward, so only the category order
    // is reversed. Songs without a five-button chart get no row.
    for (auto category = categories.rbegin(); category != categories.rend(); ++category) {
        for (const SelectSource& song : *category) {
            if (song.hasFiveButtonChart) list.push_back({song.categoryIndex, song.songIndex});
        }
    }
    return list;
}

void SortSelectListByTitleBytes(std::vector<SelectEntry>& list,
                                const std::function<std::string(const SelectEntry&)>& titleCp932) {
    // std::string compares through char_traits<char>, which compares as unsigned char.
    std::vector<std::pair<std::string, SelectEntry>> keyed;
    keyed.reserve(list.size());
    // Each title is fetched once per entry rather than once per comparison.
    for (const SelectEntry& entry : list) keyed.emplace_back(titleCp932(entry), entry);
    // A stable sort keeps rows with byte-equal titles in their order before the sort.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
}

MoveResult UpdateListMotion(ListMotion& motion, bool heldPrevious, bool heldNext, int32_t nowMs, int count,
                            int& cursor) {
    MoveResult result;
    const bool held[2] = {heldPrevious, heldNext};
    for (int d = 0; d < 2; ++d) {
        if (!held[d]) {
            if (motion.heldLastFrame[d]) motion.atRest = true;
            motion.releaseTimeMs[d] = nowMs;
            if (motion.scrollOffset == 0) motion.fastMode = false;
            motion.heldLastFrame[d] = false;
            continue;
        }
        motion.heldLastFrame[d] = true;
        result.held = true;
        // A new step happens only once the previous scroll has settled to 0. If both buttons are
        // held, the previous-song step sets a nonzero offset first, so the next-song direction
        // cannot also move in that frame.
        if (motion.scrollOffset == 0 && count > 0) {
            const int step = d == 0 ? -1 : 1;
            // This wraps in both directions: cursor 0, step -1, count 5 gives ((-1 % 5) + 5) % 5 =
            // 4. When count is 0 the cursor is left untouched.
            cursor = ((cursor + step) % count + count) % count;
            // The offset starts a full row away, and SettleListScroll walks it back to 0.
            motion.scrollOffset = d == 0 ? -kListRowPitch : kListRowPitch;
            motion.zoomTimeMs = nowMs;
            motion.atRest = false;
            motion.fastMode = nowMs - motion.releaseTimeMs[d] >= 300;
            result.moved = true;
            result.direction = step;
            result.longSound = motion.fastMode;
        }
        motion.moveTimeMs = nowMs;
    }
    return result;
}

int ListRowShiftX(int row, int scrollOffset) {
    // Division truncates toward zero: an offset of 33 gives 15, and 11 gives 5.
    const int p = scrollOffset * 15 / kListRowPitch;
    if (row == 0) return p < 0 ? -p : p;
    if (row == 1 && scrollOffset < 0) return p;
    if (row == -1 && scrollOffset > 0) return -p;
    return 0;
}

void SettleListScroll(ListMotion& motion) {
    // Normal pace takes 33 to 0 in 11 frames of 3. Fast pace goes 33 -> 22 -> 11 -> 0. An offset
    // that is not a multiple of the step, such as 30 at pace 11, goes 19 -> 8, and then snaps to 0
    // because 8 is under 11.
    const int step = motion.fastMode ? 11 : 3;
    if (motion.scrollOffset > 0) motion.scrollOffset -= step;
    else if (motion.scrollOffset < 0) motion.scrollOffset += step;
    if (std::abs(motion.scrollOffset) < step) {
        motion.scrollOffset = 0;
        motion.atRest = true;
    }
}

size_t Cp932BoundaryAtOrAfter(std::string_view textCp932, size_t byteOffset) {
    size_t i = 0;
    // The scan starts at byte 0 because a lead byte can only be told apart from a trail byte from
    // a character start. A lead byte in the last position counts as a single byte. For example,
    // offset 1 inside a two-byte character at 0 gives 2.
    while (i < textCp932.size() && i < byteOffset) {
        const bool lead = IsCp932LeadByte(static_cast<unsigned char>(textCp932[i])) && i + 1 < textCp932.size();
        i += lead ? 2 : 1;
    }
    return std::min(i, textCp932.size());
}

size_t CutToWidth(std::string_view textCp932, int maxWidthPx,
                  const std::function<int(std::string_view)>& widthOfCp932) {
    // When the whole text fits, no boundaries are built.
    if (widthOfCp932(textCp932) <= maxWidthPx) return textCp932.size();
    // Character boundaries, then a binary search for the longest prefix that fits.
    std::vector<size_t> ends;
    for (size_t i = 0; i < textCp932.size();) {
        const bool lead = IsCp932LeadByte(static_cast<unsigned char>(textCp932[i])) && i + 1 < textCp932.size();
        i += lead ? 2 : 1;
        // ends[k] is the byte length of the first k + 1 characters.
        ends.push_back(i);
    }
    size_t lo = 0, hi = ends.size();   // answer: number of characters kept, in [lo, hi)
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (widthOfCp932(textCp932.substr(0, ends[mid - 1])) <= maxWidthPx) lo = mid;
        else hi = mid;
    }
    // With 5 characters of which 3 fit: mid 2 fits (lo 2), mid 3 fits (lo 3), mid 4 does not (hi
    // 4), so the result is ends[2].
    return lo == 0 ? 0 : ends[lo - 1];
}

int MarqueeSkipBytes(std::string_view titleCp932, int currentSkip, int32_t restMs, int maxWidthPx,
                     const std::function<int(std::string_view)>& widthOfCp932) {
    // For the first 800 ms of rest the skip stays as it is.
    if (restMs <= 800) return currentSkip;
    const size_t skip = std::min(static_cast<size_t>(std::max(currentSkip, 0)), titleCp932.size());
    // Once the remaining text fits, the skip stops growing.
    if (widthOfCp932(titleCp932.substr(skip)) <= maxWidthPx) return static_cast<int>(skip);
    // One byte every 50 ms after the first 800: a rest of 1300 ms asks for 10 bytes. The skip
    // never moves backwards, and a request is rounded up to a character boundary.
    const size_t wanted = static_cast<size_t>((restMs - 800) / 50);
    if (wanted <= skip) return static_cast<int>(skip);
    return static_cast<int>(Cp932BoundaryAtOrAfter(titleCp932, wanted));
}

int32_t PreviewStartFromSongIni(std::string_view songIniBytes) {
    const std::optional<int64_t> start = ReadSongIni(songIniBytes).Integer("preview_start_time");
    // Absent values, negative values (including the -1 meaning unset) and values above INT32_MAX
    // all fall back to kPreviewStartMs.
    if (!start.has_value() || *start < 0 || *start > INT32_MAX) return kPreviewStartMs;
    return static_cast<int32_t>(*start);
}

PreviewStep NextPreviewStep(const PreviewFacts& f) {
    // Decoding of another song is dropped first, whatever the rest time.
    if (f.requested && !f.sameSong) return PreviewStep::kDrop;
    // Within the first 1500 ms of rest a playing preview is stopped, and decoding is requested
    // only after 300 ms.
    if (f.restMs <= kPreviewRestMs) {
        if (f.started) return PreviewStep::kStop;
        if (!f.requested && f.restMs > kPreviewRequestMs) return PreviewStep::kRequest;
        return PreviewStep::kNone;
    }
    if (!f.requested) return PreviewStep::kRequest;
    if (f.started) return PreviewStep::kNone;
    // A file that holds no sound "starts" too: it plays nothing and is not tried again.
    if (f.loadStatus != 0 || f.decodedMs >= f.startMs + kPreviewLeadMs) return PreviewStep::kStart;
    return PreviewStep::kNone;
}

int PreviewVolume(int32_t msSinceLoad) {
    if (msSinceLoad < 0) return 0;
    // Volume rises 1 per 100 ms up to 19 at 1999 ms, then 1 per 25 ms from 20 to 59, then holds at
    // 60. For example, 2500 ms gives 500 / 25 + 20 = 40.
    if (msSinceLoad < 2000) return msSinceLoad / 100;
    if (msSinceLoad < 3000) return (msSinceLoad - 2000) / 25 + 20;
    return 60;
}

RadarPoint RadarAxisPoint(int axis, int value) {
    const double s = std::sqrt(3.0);
    // The centre is (85, 115), with 42 px per 100 of value. The slanted axes lie 60 degrees apart,
    // so their x reach is value·√3/2 and their y reach is value/2. For value 100, side =
    // 173·42/200 = 36, so axis 1 lands at (121, 94).
    const int side = static_cast<int>(s * value) * 42 / 200;
    switch (axis) {
        case 0: return {85, 115 - 42 * value / 100};
        case 1: return {85 + side, 115 - 42 * value / 200};
        case 2: return {85 + side, 115 + 42 * value / 200};
        case 3: return {85, 115 + 42 * value / 100};
        case 4: return {85 - side, 115 + 42 * value / 200};
        default: return {85 - side, 115 - 42 * value / 200};
    }
}

int RadarDrawnValue(int storedValue) { return std::clamp(storedValue, 0, kRadarDrawnMax); }

int RadarGrownValue(int value, int32_t msSinceChange) {
    if (msSinceChange >= 500) return value;
    if (msSinceChange <= 0) return 0;
    // The product is taken in 64 bits so that value·ms cannot overflow. Value 1000 at 250 ms gives
    // 500.
    return static_cast<int>(static_cast<int64_t>(value) * msSinceChange / 500);
}

namespace {
struct NumberLayout {
    int lowestX;       // x of the lowest digit
    int digitPitch;    // pixels between digits
    int pointGap;      // the point this far left of the second digit
    int extraGap;      // digits before the point this much further left than the plain pitch
};

std::vector<DigitCell> NumberCells(int hundredths, const NumberLayout& layout) {
    std::vector<DigitCell> cells;
    int digits = 3;
    if (hundredths > 0) {
        // There are always three digits (x.yy), plus one per digit of hundredths/1000: 999 gives 3
        // digits, 1234 gives 4 and 12345 gives 5. A negative value gives three dashes, still with
        // a point.
        for (int v = hundredths / 1000; v > 0; v /= 10) ++digits;
    }
    for (int i = 0; i < digits; ++i) {
        int digit = 10;   // dash
        if (hundredths >= 0) {
            int v = hundredths;
            // Digit i is the 10^i place of hundredths.
            for (int k = 0; k < i; ++k) v /= 10;
            digit = v % 10;
        }
        int x = layout.lowestX - layout.digitPitch * i;
        if (i >= 2) x -= layout.extraGap;
        cells.push_back({digit, x});
        // The point goes in after the second digit. For the level layout, 1234 gives 4@48, 3@38,
        // point@32, 2@24 and 1@14.
        if (i == 1) cells.push_back({11, layout.lowestX - layout.digitPitch - layout.pointGap});
    }
    return cells;
}
}  // namespace

std::vector<DigitCell> LevelDigitCells(int hundredths) { return NumberCells(hundredths, {48, 10, 6, 4}); }

std::vector<DigitCell> RateDigitCells(int hundredths) {
    std::vector<DigitCell> cells = NumberCells(hundredths, {24, 5, 4, 3});
    // The per cent cell, at 32, is put first, to the right of the lowest digit at 24.
    cells.insert(cells.begin(), DigitCell{12, 32});
    return cells;
}

TitleZoom TitleZoomAt(int32_t s, int width) {
    TitleZoom zoom;
    if (s < 0) s = 0;
    if (s < 100) {
        // Over the first 100 ms the scale falls from 3.0 to 1.0, y rises from 155 to 205 and alpha
        // from 80 to 200. After that the struct defaults hold, and the right edge stays at 355.
        zoom.scale = 1.0 + 2.0 * (100 - s) / 100.0;
        zoom.x = 355 - static_cast<int>(zoom.scale * width);
        zoom.y = (50 * s - 5000) / 100 + 205;
        zoom.alpha = 80 + 120 * s / 100;
    } else {
        zoom.x = 355 - width;
    }
    if (s < 500) {
        zoom.ghost = true;
        zoom.ghostX = 355 - 4 * width;
        // A ghost four widths wide fades from 80 to 0 over 500 ms; s = 250 gives 40.
        zoom.ghostAlpha = (500 - s) * 80 / 500;
    }
    return zoom;
}

int OpeningRowOffset(int row, int32_t t) {
    // Row r moves (12 − r)/12 px per ms, so row 0 arrives at 300 ms and row 6 at 600 ms. Rows
    // nearer the current row arrive first, and row 12 never moves.
    const int64_t moved = static_cast<int64_t>(12 - row) * t / 12;
    return moved > 300 ? 0 : static_cast<int>(300 - moved);
}

int ExitRowOffset(int row, int32_t t) { return static_cast<int>(static_cast<int64_t>(12 - row) * t / 12); }

int ScrollMarkerY(int cursor, int count) {
    if (count <= 1) return -5;
    // The marker runs from −5 to 444: with count 10 and cursor 3, 3·449/9 = 149, giving 144.
    return cursor * 449 / (count - 1) - 5;
}

int ClampRadarText(std::string_view digits) {
    int64_t value = 0;
    for (const char c : digits) {
        // Only the leading digits are read, so "12a" gives 12 and "-5" gives 0. The early return
        // at 1000 also keeps long inputs from overflowing.
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 1000) return 1000;
    }
    return static_cast<int>(value);
}
