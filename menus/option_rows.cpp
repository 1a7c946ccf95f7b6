// Option page row layout.
#include "menus/option_rows.h"

#include <algorithm>

#include "menus/option_rules.h"

OptionRowLayout OptionRowsLayout(int rowCount, int cursorRow) {
    OptionRowLayout layout;
    if (rowCount <= 0) return layout;
    const int span = kOptionRowsBottomY - kOptionFirstRowBottomY;   // first to last row bottom
    if (rowCount > kMaxVisibleOptionRows)
        layout.pitch = std::clamp(span / (rowCount - 1), kOptionMinRowPitch, 25);
    const int fitting = std::min(rowCount, span / layout.pitch + 1);
    layout.shownCount = fitting;
    // A page that does not fit scrolls so that the cursor row is the last one shown.
    const int cursor = std::clamp(cursorRow, 0, rowCount - 1);
    layout.firstShown = cursor >= fitting ? cursor - fitting + 1 : 0;
    layout.moreAbove = layout.firstShown > 0;
    layout.moreBelow = layout.firstShown + fitting < rowCount;
    return layout;
}
