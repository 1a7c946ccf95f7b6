// Drawing and saving the chart and delay sheets. Images are copied whole, black pixels included,
// exactly where the layout puts them; anything past the sheet's edge is clipped.
#include "tools/sheet_draw.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/kit.h"
#include "kit/picture_file.h"
#include "lang/tr.h"
#include "tools/sheet_layout.h"

namespace {

constexpr int kFont = cv::FONT_HERSHEY_TRIPLEX;
constexpr int kItalicFont = cv::FONT_HERSHEY_TRIPLEX | cv::FONT_ITALIC;

// OpenCV stores pixels as BGR, so the arguments are reordered.
cv::Scalar Rgb(int r, int g, int b) { return cv::Scalar(b, g, r); }

struct SheetImages {
    std::array<cv::Mat, 5> heads;
    std::array<cv::Mat, 5> boostedHeads;
    std::array<cv::Mat, 5> bodyTiles;  // LongBodyTile: 24x10, darkened to 9/10
    cv::Mat open;
    cv::Mat openBoosted;
    std::array<cv::Mat, 3> wailingMarks;
    std::string missing;               // names of images that could not be read
};

// Read and decoded by the kit (plain files only, so a FIFO in img/ cannot hold the export).
cv::Mat LoadSheetImage(const char* path, std::string& missing) {
    // The Mat built on picture's buffer does not own it, so clone copies the pixels before picture
    // goes out of scope. A decode or allocation failure leaves the Mat empty, and an empty image's
    // path is added to missing, space-separated.
    cv::Mat image;
    KitPictureBgr picture;
    try {
        if (KitReadPictureBgr(path, picture))
            image = cv::Mat(picture.height, picture.width, CV_8UC3, picture.bgr.data()).clone();
    } catch (const cv::Exception&) {
        image.release();
    } catch (const std::bad_alloc&) {
        image.release();
    }
    if (image.empty()) missing += std::string(missing.empty() ? "" : " ") + path;
    return image;
}

SheetImages LoadSheetImages(bool boosted) {
    SheetImages im;
    const char* heads[5] = {"img/r5.png", "img/g5.png", "img/b5.png", "img/y5.png", "img/p5.png"};
    const char* boostedHeads[5] = {"img/rp.png", "img/gp.png", "img/bp.png", "img/yp.png", "img/ppp.png"};
    const char* marks[3] = {"img/wai1.png", "img/wai2.png", "img/wai3.png"};
    for (int lane = 0; lane < 5; ++lane) {
        im.heads[lane] = LoadSheetImage(heads[lane], im.missing);
        if (boosted) im.boostedHeads[lane] = LoadSheetImage(boostedHeads[lane], im.missing);
    }
    im.open = LoadSheetImage("img/open5.png", im.missing);
    // Boosted heads are read only for the delay sheet, so a chart sheet never reports them
    // missing.
    if (boosted) im.openBoosted = LoadSheetImage("img/opp.png", im.missing);
    for (int k = 0; k < 3; ++k) im.wailingMarks[k] = LoadSheetImage(marks[k], im.missing);
    const cv::Mat bodies = LoadSheetImage("img/long.png", im.missing);
    for (int lane = 0; lane < 5; ++lane) {
        // Lane k's tile is the 24x10 block at x 24k; a long.png too small for it leaves the tile
        // empty, and Copy then draws nothing.
        if (bodies.cols < 24 * (lane + 1) || bodies.rows < 10) continue;
        cv::Mat tile = bodies(cv::Rect(24 * lane, 0, 24, 10)).clone();
        for (int y = 0; y < tile.rows; ++y) {
            uint8_t* row = tile.ptr<uint8_t>(y);
            // Every byte of every channel is scaled: 200 becomes 180.
            for (int x = 0; x < tile.cols * tile.channels(); ++x) row[x] = static_cast<uint8_t>(row[x] * 9 / 10);
        }
        im.bodyTiles[lane] = tile;
    }
    return im;
}

// The sheet image with its columns; every copy and row is clipped to the image.
class Sheet {
public:
    // The sheet keeps a reference to columns, so columns must outlive it; the image starts black.
    Sheet(const SheetColumns& columns, const SheetSize& size, int32_t columnWidth)
        : columns(columns), columnWidth(columnWidth),
          image(static_cast<int>(size.height), static_cast<int>(size.width), CV_8UC3, cv::Scalar(0, 0, 0)) {}

    // 64-bit so a large column index times the width cannot overflow.
    int64_t OriginX(int32_t column) const { return static_cast<int64_t>(columnWidth) * column; }
    int64_t Row(int64_t position, int32_t column) const { return SheetRowOf(columns, position, column); }

    // Copies every pixel of src (or `rows` rows of it from `fromRow`) with its top-left at (x, y).
    void Copy(const cv::Mat& src, int64_t x, int64_t y, int fromRow = 0, int rows = -1) {
        // Only images of the sheet's own type are copied; an empty image is skipped.
        if (src.empty() || src.type() != image.type()) return;
        if (rows < 0) rows = src.rows - fromRow;
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        const int64_t x1 = std::min<int64_t>(x + src.cols, image.cols), y1 = std::min<int64_t>(y + rows, image.rows);
        if (x0 >= x1 || y0 >= y1) return;
        // Worked: a 24-wide source at x -5 gives x0 0, so copying starts at source column 5 and is
        // 19 wide.
        const cv::Rect from(static_cast<int>(x0 - x), static_cast<int>(y0 - y + fromRow), static_cast<int>(x1 - x0),
                            static_cast<int>(y1 - y0));
        src(from).copyTo(image(cv::Rect(static_cast<int>(x0), static_cast<int>(y0), from.width, from.height)));
    }
    // Pixels x0 .. x1 (inclusive) of row y.
    void FillRow(int64_t x0, int64_t x1, int64_t y, const cv::Scalar& colour) {
        // Both ends are included: x0 3, x1 5 fills three pixels.
        if (y < 0 || y >= image.rows) return;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, image.cols - 1);
        if (x0 > x1) return;
        image(cv::Rect(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1 - x0 + 1), 1)) = colour;
    }
    void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const cv::Scalar& colour) {
        cv::line(image, Point(x0, y0), Point(x1, y1), colour, 1, cv::LINE_8);
    }
    void Box(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const cv::Scalar& colour) {
        cv::rectangle(image, Point(x0, y0), Point(x1, y1), colour, cv::FILLED, cv::LINE_8);
    }
    void Text(const std::string& text, int64_t x, int64_t y, int face, double scale, const cv::Scalar& colour) {
        cv::putText(image, text, Point(x, y), face, scale, colour, 1, cv::LINE_8);
    }

    const SheetColumns& columns;
    const int32_t columnWidth;
    cv::Mat image;

private:
    static cv::Point Point(int64_t x, int64_t y) {
        // Coordinates are clamped to plus or minus 2^28 so 64-bit values fit the int that OpenCV
        // takes; OpenCV clips the drawing to the image.
        auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
        return cv::Point(clampInt(x), clampInt(y));
    }
};

// Bar lines: one at a column's end is drawn at its foot and again at the head of the next column.
void DrawBarLines(Sheet& sheet, const std::vector<int32_t>& barLines) {
    const cv::Scalar grey = Rgb(100, 100, 100);
    int32_t c = 0;
    auto draw = [&](int32_t position) {
        const int64_t y = sheet.Row(position, c);
        sheet.Line(sheet.OriginX(c) + 59, y, sheet.OriginX(c) + 188, y, grey);
    };
    for (const int32_t position : barLines) {
        // c only moves forward, so bar lines are taken in ascending order; a bar line at or past a
        // column's end + 2 is drawn at that column's foot before moving on.
        while (c < sheet.columns.count() && position >= static_cast<int64_t>(sheet.columns.ends[c]) + 2) {
            draw(position);
            ++c;
        }
        draw(position);
    }
}

// A HOPO's gem wears a white rim, a tap's has a hollow centre, as on the play field. A head is 12
// rows high, width 24 for a lane and 130 for the open bar; (x, y) is its top-left.
void DrawNoteKindMark(Sheet& sheet, int64_t x, int64_t y, int64_t width, int32_t kind) {
    if (kind == kNoteHopo) {
        const cv::Scalar white = Rgb(255, 255, 255);
        // The rim runs one pixel outside the head on each side: rows y - 1 and y + 12.
        sheet.Line(x - 1, y - 1, x + width, y - 1, white);
        sheet.Line(x - 1, y + 12, x + width, y + 12, white);
        sheet.Line(x - 1, y - 1, x - 1, y + 12, white);
        sheet.Line(x + width, y - 1, x + width, y + 12, white);
    } else if (kind == kNoteTap) {
        // Filled with corners included: for width 24, x + 4 .. x + 19 and y + 3 .. y + 8, 16 by 6
        // pixels.
        sheet.Box(x + 4, y + 3, x + width - 5, y + 8, Rgb(0, 0, 0));
    }
}

// Long bodies, heads (boosted ones one pixel left and six up), the open bar, the kind of play and
// the wailing mark.
void DrawNote(Sheet& sheet, const SheetImages& im, const ChartContext& chart, int32_t n, int32_t column,
              bool boosted) {
    const NoteRecord& note = chart.notes[n];
    const int32_t position = chart.notePositions[n];
    const int64_t originX = sheet.OriginX(column);
    const int64_t y = sheet.Row(position, column);
    for (int lane = 0; lane < 5; ++lane) {
        if (note.lanes[lane] == 0) continue;
        const int64_t laneX = kSheetLaneX[lane];
        int32_t rowColumn = column;
        // One tile row per chart pixel, using row t % 10, so the pattern repeats every 10 rows;
        // rowColumn follows the body into later columns.
        for (int64_t t = 0; t < note.longLength; ++t) {
            const int64_t p = position + t;
            rowColumn = SheetColumnOf(sheet.columns, p, rowColumn);
            const int64_t rowY = sheet.Row(p, rowColumn);
            // Stops once the body has run past the last column and below the image.
            if (rowColumn == sheet.columns.count() && rowY >= sheet.image.rows) break;
            sheet.Copy(im.bodyTiles[lane], sheet.OriginX(rowColumn) + laneX, rowY, static_cast<int>(t % 10), 1);
        }
        // Bodies come before heads, so the head covers the body's start.
        if (boosted)
            sheet.Copy(im.boostedHeads[lane], originX + laneX - 1, y - 6);
        else
            sheet.Copy(im.heads[lane], originX + laneX, y);
        DrawNoteKindMark(sheet, originX + laneX, y, 24, note.kind);
    }
    if (note.open != 0) {
        if (boosted)
            sheet.Copy(im.openBoosted, originX + 58, y - 6);
        else
            sheet.Copy(im.open, originX + 59, y);
        DrawNoteKindMark(sheet, originX + 59, y, 130, note.kind);
    }
    if (note.wailingType >= 1 && note.wailingType <= 3)
        sheet.Copy(im.wailingMarks[note.wailingType - 1], originX + (note.wailingType == 2 ? 190 : 193), y - 10);
}

// Seven lane lines in every column set (the empty last one too) and the separators after each column.
void DrawLaneLines(Sheet& sheet, int32_t separatorX0, int32_t separatorX1) {
    // The lines reach 70 rows past the longest column.
    const int64_t bottom = sheet.columns.longest + 70;
    for (int32_t c = 0; c <= sheet.columns.count(); ++c) {
        for (int i = 0; i < 7; ++i) {
            const int64_t x = sheet.OriginX(c) + 58 + 26 * i;
            sheet.Line(x, 50, x, bottom, Rgb(100, 100, 100));
        }
        if (c < sheet.columns.count())
            sheet.Box(sheet.OriginX(c) + separatorX0, 50, sheet.OriginX(c) + separatorX1, bottom, Rgb(40, 40, 40));
    }
}

void DrawTitleTexts(Sheet& sheet, const ChartContext& chart) {
    const SheetColour nameColour = SheetChartNameColour(chart.chartCode);
    sheet.Text(SheetChartName(chart.chartCode), 60, 40, kItalicFont, 1.0,
               Rgb(nameColour.r, nameColour.g, nameColour.b));
    sheet.Text("MaxNote:" + std::to_string(chart.noteCount()), 560, 40, kFont, 1.0, Rgb(255, 255, 255));
    sheet.Text(SheetBannerText(), 60, static_cast<int64_t>(sheet.columns.longest) + 90, kItalicFont, 0.5,
               Rgb(255, 255, 255));
}

// Encoded in memory and written by the one writer: a kill mid-write keeps the old sheet whole.
std::string SaveSheet(const Sheet& sheet, const std::string& path) {
    bool written = false;
    try {
        std::string png;
        // The PNG is built in memory first; an allocation failure counts as a failed write.
        written = KitEncodePngBgr(sheet.image.data, sheet.image.cols, sheet.image.rows, sheet.image.step, png) &&
                  WriteFileAtomic(path, png);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // An empty string means success; otherwise the message the caller shows.
    if (!written) return path + Tr(" に書き込めませんでした。");
    KitDebugPrint("export: %s", path.c_str());
    return "";
}

void ReportMissingImages(const SheetImages& im) {
    if (!im.missing.empty()) KitDebugPrint("sheet: drawn without the missing images %s", im.missing.c_str());
}

std::string Fixed3(double value) {
    char text[64];
    // Three decimals, at least four characters wide: 0.5 gives "0.500".
    std::snprintf(text, sizeof text, "%4.3f", value);
    return text;
}

struct WindowStyle {
    double pixelsPerSecond = 114.0;
    double overSec = 0.02;
};

// One option of a wailing note: a yellow window for mark 1; for mark 2 a red window with its
// times beside the note and an "early" or "delay" label.
int64_t DrawWailingOption(Sheet& sheet, const WailingOption& o, const std::vector<WailingRecord>& records,
                          int32_t note, int32_t noteColumn, const WindowStyle& style) {
    // Only mark 2 adds its score to the sheet's MaxScore; marks 0 and 1 add nothing.
    if (o.mark == 0) return 0;
    const double pps = style.pixelsPerSecond;
    const double t = records[note].timeSec;
    // The window starts at the option's earliest time in chart pixels: 1.0 s at 114 pixels per
    // second is row 114.
    const int64_t start = static_cast<int64_t>(o.earliest * pps);
    auto fillWindowRow = [&](int64_t r, const cv::Scalar& colour, int32_t& column) {
        column = SheetColumnOf(sheet.columns, start + r, column);
        sheet.FillRow(sheet.OriginX(column) + 190, sheet.OriginX(column) + 209, sheet.Row(start + r, column), colour);
    };
    if (o.mark == 1) {
        // Both ends are included: earliest 1.0, latest 1.1 at 114 gives last 11, so 12 rows.
        const int64_t last = static_cast<int64_t>((o.latest - o.earliest) * pps);
        int32_t column = noteColumn;
        for (int64_t r = 0; r <= last; ++r) fillWindowRow(r, Rgb(150, 150, 0), column);
        return 0;
    }
    const cv::Scalar kindColour =
        o.kind < 0 ? Rgb(100, 255, 100) : o.kind > 0 ? Rgb(255, 100, 255) : Rgb(255, 255, 255);
    const int64_t x0 = sheet.OriginX(noteColumn) + 215;
    // The note's row is taken from its time, not from its chart position.
    const int64_t y0 = static_cast<int64_t>(t * pps) - sheet.columns.starts[noteColumn] + kSheetTopPx;
    sheet.Text(Fixed3(o.earliest - t), x0, y0, kFont, 0.5, kindColour);
    sheet.Text(Fixed3(o.latest - t), x0, y0 + 15, kFont, 0.5, kindColour);
    if (o.kind < 0) {
        sheet.Text("(" + Fixed3(o.earliest - t + style.overSec) + ")", x0, y0 + 30, kFont, 0.4, Rgb(255, 255, 255));
    } else if (o.kind > 0 && o.comboNote + 1 < static_cast<int32_t>(records.size())) {
        sheet.Text("(" + Fixed3(records[o.comboNote + 1].timeSec - t) + ")", x0, y0 + 30, kFont, 0.4,
                   Rgb(255, 255, 255));
    }
    // The tiny addition keeps a window that should be exactly whole from losing a row to rounding:
    // 0.1 s at 114 gives 11 rows. A negative length draws nothing but still counts its score;
    // otherwise at least one row is drawn.
    const int64_t n = static_cast<int64_t>((o.latest - o.earliest + 1e-10) * pps);
    if (n < 0) return o.score;
    int32_t column = noteColumn;
    int32_t firstRowColumn = noteColumn;
    for (int64_t r = 0; r < std::max<int64_t>(n, 1); ++r) {
        fillWindowRow(r, Rgb(150, 0, 0), column);
        if (r == 0) firstRowColumn = column;
    }
    if (o.kind < 0) {
        // The early label sits overSec after the window's start, in whichever column that row
        // falls.
        const int64_t labelPosition = static_cast<int64_t>((style.overSec + o.earliest + 0.00001) * pps);
        const int32_t c = SheetColumnOf(sheet.columns, labelPosition, firstRowColumn);
        const int64_t y = static_cast<int64_t>(start - sheet.columns.starts[c] + kSheetTopPx + pps * style.overSec + 5);
        sheet.Text("early", sheet.OriginX(c) + 215, y, kFont, 0.4, Rgb(100, 255, 100));
    } else if (o.kind > 0) {
        sheet.Text("delay", sheet.OriginX(firstRowColumn) + 215, sheet.Row(start, firstRowColumn) + 5, kFont, 0.4,
                   Rgb(255, 100, 255));
    }
    return o.score;
}

void ReleaseOptionLists(std::vector<WailingRecord>& records) {
    for (WailingRecord& r : records) {
        if (r.wailingFlag != 1) continue;
        // Assigning a fresh vector gives up the old storage; optionCount is zeroed to match.
        r.options = std::vector<WailingOption>();
        r.optionCount = 0;
    }
}

}  // namespace

std::string ExportChartImage(const ChartContext& chart, const std::string& outputPath) {
    const SheetColumns columns = FindSheetColumns(chart.barLines);
    const SheetSize size = SheetSizeOf(columns, kChartSheetColumnWidth);
    // The size is checked before any image is read, so an oversized sheet costs no loading.
    const std::string problem = SheetSizeProblem(size);
    if (!problem.empty()) return problem;
    const SheetImages im = LoadSheetImages(false);
    ReportMissingImages(im);
    Sheet sheet(columns, size, kChartSheetColumnWidth);
    DrawBarLines(sheet, chart.barLines);
    int32_t c = 0;
    for (int32_t n = 0; n < chart.noteCount(); ++n) {
        c = SheetColumnOf(columns, chart.notePositions[n], c);
        DrawNote(sheet, im, chart, n, c, false);
    }
    // Lane lines and separators are drawn after the notes, so they lie over them.
    DrawLaneLines(sheet, 214, 232);
    DrawTitleTexts(sheet, chart);
    return SaveSheet(sheet, outputPath);
}

std::string ExportDelaySheet(const ChartContext& chart, std::vector<WailingRecord>& records,
                             const std::string& outputPath, double pixelsPerSecond, double overSec) {
    const SheetColumns columns = FindSheetColumns(chart.barLines);
    const SheetSize size = SheetSizeOf(columns, kDelaySheetColumnWidth);
    std::string problem = SheetSizeProblem(size);
    if (!problem.empty()) {
        // The option lists are released on this early return too, as after saving, so records
        // never keep them once this returns.
        ReleaseOptionLists(records);
        return problem;
    }
    const SheetImages im = LoadSheetImages(true);
    ReportMissingImages(im);
    Sheet sheet(columns, size, kDelaySheetColumnWidth);
    DrawBarLines(sheet, chart.barLines);
    const int64_t bottom = columns.longest + 70;
    for (int32_t col = 0; col < columns.count(); ++col)
        sheet.Box(sheet.OriginX(col) + 214, 50, sheet.OriginX(col) + 264, bottom, Rgb(2, 2, 0));
    const WindowStyle style{pixelsPerSecond, overSec};
    // MaxScore starts at 1030000 and adds 500 per long note plus each mark-2 option's score.
    int64_t maxScore = 1030000;
    int32_t c = 0;
    // Windows and boosted heads are drawn only when there is one record per note; otherwise the
    // sheet shows plain notes.
    const bool timed = records.size() == chart.notes.size();
    for (int32_t n = 0; n < chart.noteCount(); ++n) {
        c = SheetColumnOf(columns, chart.notePositions[n], c);
        if (timed && records[n].wailingFlag == 1)
            for (const WailingOption& o : records[n].options) maxScore += DrawWailingOption(sheet, o, records, n, c, style);
        if (chart.notes[n].longLength > 0) maxScore += 500;
        DrawNote(sheet, im, chart, n, c, timed && records[n].boostFlag != 0);
    }
    DrawLaneLines(sheet, 264, 282);
    DrawTitleTexts(sheet, chart);
    sheet.Text("MaxScore:" + std::to_string(maxScore), 810, 40, kFont, 1.0, Rgb(255, 255, 255));
    problem = SaveSheet(sheet, outputPath);
    ReleaseOptionLists(records);
    return problem;
}
