// The start-up scan's screen: the progress lines while the song library is read, and the frame of
// the dropped song folders' conversion. The start-up (app/start_up.cpp) calls them in their order.
#pragma once

#include "library/song_library.h"
#include "library/song_scan.h"

// Frame k of the start-up: progress lines 1 ... k (k from 1 to 5), presented.
void DrawScanProgress(int frame);

// Reads the song library of the current folder with the first three progress frames between its
// steps; counts tells what the listing found (the dropped community song folders among it).
SongLibrary ScanLibraryWithProgress(ScanCounts& counts);

// The frame while dropped community song folders are converted: done of total, presented.
void DrawImportProgress(int done, int total);
