// Conversion of one community song folder into our own song folder: the chart file chosen by the
// naming rules, song.ini, the charts written as .dat with their cache files and conf.txt, the
// stems mixed into music/main.ogg with the music offset, album art and video. Writes only into the
// staging folder it is given (every file through the atomic writer); the caller moves the finished
// folder into the library. Needs the kit for the audio mix.
#pragma once

#include <string>
#include <vector>

#include "import/community_play.h"
#include "play/folder_charts.h"

struct SongImportResult {
    bool ok = false;
    int charts = 0;                  // .dat files written
    std::string reason;              // why nothing was imported
    std::vector<std::string> notes;  // warnings (a chart left out, both delay and Offset set, ...)
};

// ChooseCommunityChartFile: import/community_play.h.

// What charts a folder holds, from one listing of its names (play/folder_charts.h).
FolderCharts InspectSongFolder(const std::string& folder);
inline bool HoldsCommunityChart(const std::string& folder) { return InspectSongFolder(folder).community; }

struct SongImportOptions {
    bool withAudio = true;           // mix the stems (the benchmark leaves this out)
    bool withMedia = true;           // album art and video
};

// Converts sourceFolder into stagingFolder (which exists and is empty). folderName is the name the
// song folder will have in the library (the texts fall back to it).
SongImportResult ConvertCommunitySong(const std::string& sourceFolder, const std::string& stagingFolder,
                                      const std::string& folderName, const SongImportOptions& options = {});
