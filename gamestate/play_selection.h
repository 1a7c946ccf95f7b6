// The chart chosen to play: set by the song selects (or the direct start), read by the play screens.
#pragma once

struct PlaySelection {
    int categoryIndex = 0;
    int songIndex = 0;
    int chartCode = 9;   // ChartCode: 0..8 classic, 9..16 five-button
};
