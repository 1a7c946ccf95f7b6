// Rules of the song select and its song information editor: choosing the chart, the two list
// orders, the cursor's pace, the title marquee, the preview fade, the radar and the number layouts.
// Plain functions over plain values: time, input and text widths come in as arguments; no kit here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Levels of one song indexed by ChartCode (five-button levels in hundredths, 0 = no chart).
using ChartLevels = std::array<int32_t, 17>;

constexpr int kFirstSelectChart = 9;   // NovG5
constexpr int kLastSelectChart = 16;   // MstB5

bool FiveButtonChartExists(const ChartLevels& levels, int chartCode);
// Same part, next difficulty; Master wraps to Novice.
int StepChart(int chartCode);
// Guitar <-> bass of the same difficulty.
int SwitchPart(int chartCode);
inline bool IsGuitarChart(int chartCode) { return chartCode % 2 == 1; }
inline int ChartDifficulty(int chartCode) { return (chartCode - kFirstSelectChart) / 2; }

// The B button: the next existing difficulty of the part (the chart itself when it is the only one).
int NextDifficultyChart(const ChartLevels& levels, int chartCode);
// The Y button: the other part, at the same or the next existing difficulty; the chart itself when
// the song has no chart of the other part.
int SwitchGuitarBassChart(const ChartLevels& levels, int chartCode);
// The chart shown for a song: the preferred chart when it exists, else the nearest existing one of
// the same part, else of the other part.
int FollowPreferredChart(const ChartLevels& levels, int preferredChart);

// One row of the list: the song it shows. Titles are looked up in the library when drawn, so an
// edited title shows at once.
struct SelectEntry {
    int categoryIndex = 0;
    int songIndex = 0;
};
// A song as the list builder sees it.
struct SelectSource {
    int categoryIndex = 0;
    int songIndex = 0;
    bool hasFiveButtonChart = false;   // level slot 9 is not -1
};
// Order 0: categories from the last to the first, songs in library order within a category.
std::vector<SelectEntry> BuildSelectListInLibraryOrder(const std::vector<std::vector<SelectSource>>& categories);
// Order 1: ascending by the Shift_JIS bytes of the titles, compared as unsigned bytes.
void SortSelectListByTitleBytes(std::vector<SelectEntry>& list,
                                const std::function<std::string(const SelectEntry&)>& titleCp932);

// Cursor motion of the list. Both directions are handled separately, previous song first.
constexpr int kListRowPitch = 33;
struct ListMotion {
    int scrollOffset = 0;          // pixels, -33 .. +33, 0 at rest
    bool fastMode = false;
    bool atRest = true;
    int32_t releaseTimeMs[2] = {0, 0};   // [0] previous song, [1] next song
    bool heldLastFrame[2] = {false, false};
    int32_t moveTimeMs = 0;        // last frame with a move button held, or the last order change
    int32_t zoomTimeMs = 0;        // last cursor move or order change
};
struct MoveResult {
    bool moved = false;
    int direction = 0;             // -1 previous song, +1 next song
    bool longSound = false;        // held for 300 ms or more: fast mode and the long sound
    bool held = false;             // some move button held this frame (resets the marquee)
};
// One frame of input: heldPrevious / heldNext are key or controller function held.
MoveResult UpdateListMotion(ListMotion& motion, bool heldPrevious, bool heldNext, int32_t nowMs, int count,
                            int& cursor);
// Horizontal shift of a list row while the list scrolls (P = offset x 15 / 33): the current row
// (row 0) by |P|; while scrolling towards the previous song the row just below (row 1) by P, while
// scrolling towards the next song the row just above (row -1) by -P; other rows stay.
int ListRowShiftX(int row, int scrollOffset);
// After drawing: the offset moves 3 (11 in fast mode) towards 0 and the list comes to rest at 0.
void SettleListScroll(ListMotion& motion);

// Title marquee: bytes skipped at the front of the current row's title, never inside a double-byte
// character, growing only while the rest of the title is wider than maxWidthPx.
int MarqueeSkipBytes(std::string_view titleCp932, int currentSkip, int32_t restMs, int maxWidthPx,
                     const std::function<int(std::string_view)>& widthOfCp932);
// The longest prefix that ends on a character boundary and is at most maxWidthPx wide.
size_t CutToWidth(std::string_view textCp932, int maxWidthPx,
                  const std::function<int(std::string_view)>& widthOfCp932);
// The smallest character boundary at or after byteOffset.
size_t Cp932BoundaryAtOrAfter(std::string_view textCp932, size_t byteOffset);

// Preview volume (0..255) by milliseconds since the preview started sounding.
int PreviewVolume(int32_t msSinceStart);
constexpr int32_t kPreviewRestMs = 1500;
constexpr int32_t kPreviewStartMs = 5000;
// The preview's music is decoded on a worker while the list rests: asked for once the list has
// rested this long, so that it is ready when the preview is due and songs merely passed over cost
// nothing. It starts once this much beyond its start point is decoded (the worker decodes many
// times faster than it plays).
constexpr int32_t kPreviewRequestMs = 300;
constexpr int32_t kPreviewLeadMs = 500;
// Where a song's preview starts: a community song folder's song.ini names it (preview_start_time,
// in ms; -1 or none means unset), else kPreviewStartMs.
int32_t PreviewStartFromSongIni(std::string_view songIniBytes);
enum class PreviewStep {
    kNone,
    kDrop,      // free the sound (the current song is another one)
    kStop,      // stop it, keep what was decoded
    kRequest,   // start decoding the current song's music
    kStart,     // set the start point, volume 0, play looped; the fade-in counts from now
};
struct PreviewFacts {
    int32_t restMs = 0;          // since the last move or order change
    bool requested = false;      // a decoding was asked for...
    bool sameSong = false;       // ...of the current song
    bool started = false;        // the preview plays (or was tried and held nothing)
    int loadStatus = 0;          // 0 decoding, 1 decoded, -1 nothing to play
    int32_t decodedMs = 0;
    int32_t startMs = kPreviewStartMs;
};
PreviewStep NextPreviewStep(const PreviewFacts& facts);

// Radar: the point of one axis (0 = straight up, clockwise), for a value already scaled by growth.
struct RadarPoint {
    int x = 0;
    int y = 0;
};
RadarPoint RadarAxisPoint(int axis, int value);
// Values grow from 0 over the first 500 ms after the later of the move and chart change times.
int RadarGrownValue(int value, int32_t msSinceChange);
// The length an axis is drawn with: the stored value (up to 1000) kept within 0 .. 150, where the
// longest axis still ends inside the radar picture (150 x 130 at (20, 50), centre 65 from its top).
constexpr int kRadarDrawnMax = 150;
int RadarDrawnValue(int storedValue);

// Number painter of the difficulty panels: cells and x offsets, drawn right to left.
struct DigitCell {
    int cell = 0;   // 0..9 digits, 10 dash, 11 point, 12 per cent
    int x = 0;      // offset from the painter's x
};
std::vector<DigitCell> LevelDigitCells(int hundredths);
std::vector<DigitCell> RateDigitCells(int hundredths);

// Title zoom after a cursor move or order change (s = ms since the zoom time, w = scaled width).
struct TitleZoom {
    double scale = 1.0;
    int x = 0;
    int y = 205;
    int alpha = 200;
    bool ghost = false;
    int ghostX = 0;
    int ghostAlpha = 0;
};
TitleZoom TitleZoomAt(int32_t s, int width);

// Opening slide of list row i (0 = current row, counting away from it); exit slide likewise.
int OpeningRowOffset(int row, int32_t t);
int ExitRowOffset(int row, int32_t t);
// Scroll bar marker y.
int ScrollMarkerY(int cursor, int count);

// Song information editor: a radar value typed as digits, clamped to 0..1000 (empty = 0).
int ClampRadarText(std::string_view digits);
