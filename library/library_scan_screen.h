// The start-up scan's screen: the progress lines while the song library is read, and the song
// folders that do not read. The start-up (app/start_up.cpp) calls them in their order.
#pragma once

#include <string>
#include <vector>

#include "library/song_library.h"
#include "library/song_scan.h"

// Frame k of the start-up: progress lines 1 ... k (k from 1 to 5), presented.
void DrawScanProgress(int frame);

// Reads the song library of the current folder with the first three progress frames between its
// steps (a headless run draws nothing while the folders are read); counts tells what the listing
// found and whether the window was closed meanwhile.
SongLibrary ScanLibraryWithProgress(ScanCounts& counts);

// Community song folders that do not read are named once (when they are new or changed): on stderr
// and on screen for 3 seconds.
void ShowUnreadableFolders(const std::vector<std::string>& unreadable);
