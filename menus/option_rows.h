// Where the option screen puts the rows of a page: eleven rows 25 pixels apart, a longer page
// (OTHERS has 13) drawn closer together so every row shows, and scroll marks for a page that does
// not fit even then. No kit here.
#pragma once

struct OptionRowLayout {
    int pitch = 25;          // pixels from one row's bottom edge to the next
    int firstShown = 0;      // first row shown
    int shownCount = 0;      // rows shown from firstShown
    bool moreAbove = false;  // rows above the first shown: a mark says so
    bool moreBelow = false;  // rows below the last shown
};

constexpr int kOptionFirstRowBottomY = 140;   // bottom edge of the first row shown
constexpr int kOptionRowHeight = 20;
constexpr int kOptionRowsBottomY = 405;       // rows stay above the help frame at y 410
constexpr int kOptionMinRowPitch = 20;        // rows never overlap

OptionRowLayout OptionRowsLayout(int rowCount, int cursorRow);
// Bottom edge y of a shown row.
inline int OptionRowBottomY(const OptionRowLayout& layout, int row) {
    return kOptionFirstRowBottomY + layout.pitch * (row - layout.firstShown);
}
