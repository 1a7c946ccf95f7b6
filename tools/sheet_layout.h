// Geometry of the printable chart sheets: the columns a chart is cut into, the sheet size, and
// where a chart position lands on the sheet. Plain integers only; the drawing is in sheet_draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A column holds at most this much chart before it ends at a bar line.
constexpr int32_t kSheetColumnSpanPx = 2000;
// Chart position p in column c is drawn at y = p - start(c) + kSheetTopPx.
constexpr int32_t kSheetTopPx = 60;
// Column widths of the chart sheet and of the delay sheet (which adds a window and a text strip).
constexpr int32_t kChartSheetColumnWidth = 176;
constexpr int32_t kDelaySheetColumnWidth = 226;
// Lane x positions R G B Y P inside a column; open notes at the R lane.
constexpr int32_t kSheetLaneX[5] = {59, 85, 111, 137, 163};
// Largest sheet we write: libpng refuses sides above one million pixels, and a sheet is held
// whole in memory (three bytes a pixel).
constexpr int64_t kSheetMaxSidePx = 1000000;
constexpr int64_t kSheetMaxPixels = int64_t{1} << 27;

struct SheetColumns {
    std::vector<int32_t> starts;  // s(c) for c = 0 .. C (C is the empty column set after the last)
    std::vector<int32_t> ends;    // e(c) for c = 0 .. C - 1
    int32_t longest = 0;          // L: the last column measured to its last bar line
    int32_t count() const { return static_cast<int32_t>(ends.size()); }
};

// Cuts the chart at bar lines so that no column spans more than 2000 pixels past its first bar
// line; the last column ends 2000 pixels after its start.
SheetColumns FindSheetColumns(const std::vector<int32_t>& barLines);

// The column of position p, moving on from column `from` while p >= e(c). Positions past the last
// column land in the empty column set C.
int32_t SheetColumnOf(const SheetColumns& columns, int64_t position, int32_t from);
inline int64_t SheetRowOf(const SheetColumns& columns, int64_t position, int32_t column) {
    return position - columns.starts[column] + kSheetTopPx;
}

struct SheetSize {
    int64_t width = 0;
    int64_t height = 0;
};
// (C + 1) x column width + 88 wide, L + 100 high.
SheetSize SheetSizeOf(const SheetColumns& columns, int32_t columnWidth);
// Empty when the sheet can be made; else the message shown instead (UTF-8).
std::string SheetSizeProblem(const SheetSize& size);

// The chart's name and its colour (r, g, b) by ChartCode 9 .. 16.
const char* SheetChartName(int32_t chartCode);
struct SheetColour {
    int32_t r = 0, g = 0, b = 0;
};
SheetColour SheetChartNameColour(int32_t chartCode);

// The text after "PlektoraVX - " at the foot of every sheet; set at build time (README).
const char* ExportBannerTag();
std::string SheetBannerText();
