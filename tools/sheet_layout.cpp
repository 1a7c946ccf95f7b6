// Sheet columns, size and names.
#include "tools/sheet_layout.h"
#include "lang/tr.h"

#include <algorithm>
#include <limits>

#ifndef PLEKTORA_EXPORT_BANNER_TAG
#define PLEKTORA_EXPORT_BANNER_TAG "chart sheet"
#endif

// Walks the bar lines while first marks the bar line the current column is measured from. When the
// next bar line lies more than kSheetColumnSpanPx past it, the column ends 2 px above bar line k,
// the next column starts at that same point, and measuring goes on from bar line k. Example: bars
// 0, 900, 1800, 2700 give a cut at k = 2, so column 0 is 0..1798.
SheetColumns FindSheetColumns(const std::vector<int32_t>& barLines) {
    SheetColumns columns;
    columns.starts.push_back(0);
    size_t first = 0;
    for (size_t k = 0; k + 1 < barLines.size(); ++k) {
        if (static_cast<int64_t>(barLines[k + 1]) - barLines[first] > kSheetColumnSpanPx) {
            const int32_t end = barLines[k] - 2;
            columns.ends.push_back(end);
            columns.starts.push_back(end);
            first = k;
        }
    }
    // The last column is closed a fixed span after its start, whatever its bar lines. The extra
    // start pushed after it makes starts hold count() + 1 entries. With the example, that is
    // 1798..3798, with starts ending in 3798.
    const int32_t lastStart = columns.starts.back();
    columns.ends.push_back(lastStart + kSheetColumnSpanPx);
    columns.starts.push_back(columns.ends.back());
    int32_t longest = 0;
    for (size_t c = 0; c + 1 < columns.ends.size(); ++c)
        longest = std::max(longest, columns.ends[c] - columns.starts[c]);
    // The last column counts only up to its last bar line (2700 - 1798 = 902 in the example), so
    // longest there is 1798. With no bar lines there is one column and longest stays 0.
    if (!barLines.empty()) longest = std::max(longest, barLines.back() - lastStart);
    columns.longest = longest;
    return columns;
}

// A negative from is treated as 0. A position at or past every end returns count().
int32_t SheetColumnOf(const SheetColumns& columns, int64_t position, int32_t from) {
    int32_t c = std::max(from, 0);
    while (c < columns.count() && position >= columns.ends[c]) ++c;
    return c;
}

// Example: 3 columns at kChartSheetColumnWidth give (3 + 1) x 176 + 88 = 792 px wide.
SheetSize SheetSizeOf(const SheetColumns& columns, int32_t columnWidth) {
    return SheetSize{(static_cast<int64_t>(columns.count()) + 1) * columnWidth + 88,
                     static_cast<int64_t>(columns.longest) + 100};
}

// The side checks come first, so the product is taken only for sides up to one million each and
// cannot overflow int64.
std::string SheetSizeProblem(const SheetSize& size) {
    if (size.width <= 0 || size.height <= 0 || size.width > kSheetMaxSidePx || size.height > kSheetMaxSidePx ||
        size.width * size.height > kSheetMaxPixels)
        return TrFormat("譜面が大きすぎて画像にできません(%lldx%lld)。Hi-Speedを下げてください。",
                        static_cast<long long>(size.width), static_cast<long long>(size.height));
    return "";
}

namespace {

constexpr const char* kChartNames[8] = {"Novice Guitar",  "Novice Bass",  "Regular Guitar", "Regular Bass",
                                        "Expert Guitar", "Expert Bass", "Master Guitar",  "Master Bass"};
constexpr SheetColour kLevelColours[4] = {{0, 197, 191}, {213, 192, 0}, {200, 0, 50}, {90, 50, 190}};

// Codes outside 9..16 are clamped to the nearest end. Example: code 12 gives index 3, which is
// "Regular Bass", with colour index 1.
int32_t FiveButtonIndex(int32_t chartCode) { return std::clamp(chartCode, 9, 16) - 9; }

}  // namespace

const char* SheetChartName(int32_t chartCode) { return kChartNames[FiveButtonIndex(chartCode)]; }
// Guitar and bass of one level share a colour through index / 2.
SheetColour SheetChartNameColour(int32_t chartCode) { return kLevelColours[FiveButtonIndex(chartCode) / 2]; }

const char* ExportBannerTag() { return PLEKTORA_EXPORT_BANNER_TAG; }
std::string SheetBannerText() { return std::string("PlektoraVX - ") + ExportBannerTag(); }
