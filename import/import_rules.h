// The importer's rules that are not about notes: our chart stems per part and difficulty, folder
// names and texts that the game can keep, chart levels on the game's scale, the BPM text and the
// music offset. Plain functions. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/community_chart.h"
#include "import/community_play.h"
#include "import/note_mapping.h"

// ChartCode of a part and difficulty: guitar Easy..Expert -> NovG5, RegG5, ExpG5, MstG5 (9, 11,
// 13, 15), bass -> NovB5 ... MstB5 (10, 12, 14, 16).
int ImportedChartCode(int part, int difficulty);

// A song folder name: characters with a Shift_JIS form kept (UTF-8 on disk, as the game reads
// folder names), others and path separators, control characters and the characters Windows
// refuses in names replaced by "_"; no leading or trailing spaces or dots; at most 100 bytes;
// never empty, "." or "..".
std::string ImportFolderName(std::string_view utf8);
// A song text for the cache file: control characters become spaces, at most maxCp932Bytes in its
// Shift_JIS form (characters without one are written as "?" by the cache-file writer).
std::string ImportText(std::string_view utf8, size_t maxCp932Bytes = 200);

// Levels in hundredths (1.00 .. 9.95, steps of 0.05) of the difficulties present, Novice lowest
// and Master highest. tier: song.ini diff_guitar / diff_bass (0 .. 6 and above), or nullopt to
// derive them from note density (notes per second, chord share).
struct DifficultyDensity {
    bool present = false;
    double notesPerSecond = 0.0;
    double chordShare = 0.0;
};
std::array<int32_t, kCommunityDifficultyCount> ImportedLevels(
    std::optional<int64_t> tier, const std::array<DifficultyDensity, kCommunityDifficultyCount>& density);
DifficultyDensity MeasureDensity(const std::vector<ImportedNote>& notes, const std::vector<double>& noteSeconds);

// The starting tempo as text: "120", "120.5", "97.333".
std::string BpmText(double bpm);

// The music offset (ImportMusicOffsetMs) is the play rules': import/community_play.h.

