// Three-button classic style: song select, play and result, and the classic form of the chart tool.
#pragma once

#include <cstdint>
#include <string>

#include "gamestate/game_records.h"

// Scene 2: leaves SceneId 6 with the selection filled, or 0.
void RunClassicSongSelect(int& sceneId, PlaySelection& selection, GameRecords& game);
// Scene 6: plays the classic chart of the selection; always leaves SceneId 2.
void RunClassicPlay(const PlaySelection& selection, int& sceneId, GameRecords& game);
// The song and chart a classic result names.
struct ClassicResultChart {
    std::string titleUtf8;
    int32_t chartCode = 0;   // 0 .. 8
    int32_t level = 0;
};
// The one-frame classic result: draws and presents it, and returns.
void ShowClassicResult(const ClassicResultChart& chart, int32_t perfect, int32_t great, int32_t good, int32_t poor,
                       int32_t miss, int32_t maxCombo, int64_t score);
// --chart-info FILE --classic: the chart as written, as JSON on standard output; 1 on an error.
int RunClassicChartInfo(const std::string& file, int speedTenths);
