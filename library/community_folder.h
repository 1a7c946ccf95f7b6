// Community song folders (notes.chart or notes.mid, song.ini, audio stems, album art, a video) read
// in place: which of their files the game may read, which file is the chart, the stems, picture
// and video, the levels and texts the scan takes from the chart and song.ini, and the .info cache
// lines that let a later start skip the chart. Nothing here writes; no SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/community_play.h"
#include "import/song_ini.h"
#include "library/song_library.h"
#include "play/chart_load.h"

// Records and caches of community folders the game must not write into, under data/.
constexpr const char* kRecordsFolderName = ".records";
// Size caps, each checked before the file is read: the chart and song.ini as the play's loader
// has them (play/chart_load.h).
constexpr uint64_t kCommunityChartMaxBytes = kCommunityChartFileMaxBytes;

struct CommunityFile {
    std::string name;        // as the folder holds it
    uint64_t sizeBytes = 0;
    int64_t modifiedNs = 0;
    bool linked = false;     // a link whose target is a plain file inside the folder
};

// One listing of a song folder. files: the plain files the game may read (a link only when its
// target is a plain file inside the folder); subfolders and linkedSubfolders: the folders below
// (the latter reached through a link). own: the folder holds a chart of our own (.dat) or conf.txt.
struct SongFolderListing {
    std::vector<CommunityFile> files;
    std::vector<std::string> subfolders;
    std::vector<std::string> linkedSubfolders;
    bool own = false;
    bool community = false;  // a .chart or notes.mid among the files

    // The file of that name: exact first, else without regard to ASCII case (the first in byte order).
    const CommunityFile* Find(std::string_view name) const;
    std::vector<std::string> Names() const;
};
// folderPath is the folder's path (used to check where links lead); an unreadable folder gives an
// empty listing. At most kListingMaxEntries entries are looked at.
constexpr size_t kListingMaxEntries = 20000;
SongFolderListing ListSongFolderFiles(const std::string& folderPath);

// The chart file is the play rules' ChooseCommunityChartFile (import/community_play.h).
// The stems that make the song's music, by their reserved names (any case, .opus .ogg .mp3 .wav):
// song, guitar, bass, rhythm, keys, drums (or drums_1 .. drums_4), vocals (or vocals_1, vocals_2),
// crowd. The preview clip is not part of it.
std::vector<std::string> ChooseCommunityStems(const std::vector<std::string>& fileNames);
// album.png / .jpg / .jpeg (or song.ini cover); video.mp4 / .webm / .mkv / .avi / .mpg / .mpeg /
// .ogv (or song.ini video). "" when there is none.
std::string ChooseCommunityPicture(const std::vector<std::string>& fileNames, const SongIni& ini);
std::string ChooseCommunityVideo(const std::vector<std::string>& fileNames, const SongIni& ini);

// The tier of a part from song.ini (diff_guitar, diff_bass): nullopt to take the levels from note
// density. -1 means the song has no such part (its charts are left out). Charters often leave every
// tier at 0: when every diff_* key of the song is 0, the tiers count as unset.
struct PartTier {
    bool absent = false;                 // diff_* = -1
    std::optional<int64_t> tier;         // nullopt: density
};
PartTier SongIniPartTier(const SongIni& ini, int part);

// What the scan keeps of a community song: levels per ChartCode (0 = no chart), the texts (UTF-8)
// and the chart's hash. error is why the folder does not read ("" when it does).
struct CommunitySongFacts {
    std::string error;
    std::array<int32_t, kLibraryChartCodes> levels{};
    std::string title;
    std::string artist;
    std::string designer;
    std::string bpmText;
    std::string chartHash;
};
// chartName decides the reader (.mid or .chart); folderName is the fallback title.
CommunitySongFacts ReadCommunitySongFacts(const std::string& chartName, std::string_view chartBytes,
                                          std::string_view iniBytes, const std::string& folderName);

// 16 hex digits of a 64-bit FNV-1a hash of the bytes.
std::string ChartBytesHash(std::string_view bytes);

// The stamp that ties a cache to the files it was made from: the chart's and song.ini's names,
// sizes and modification times. A cache whose stamp differs is made again.
std::string CommunityStamp(const CommunityFile& chart, const CommunityFile* songIni);
// The extra lines of a community chart's .info (after the twelve of every cache file): the stamp,
// the charts the song has (ChartCodes) and the chart's hash. Readers of the cache ignore them.
std::string CommunityInfoLines(const std::string& stamp, const std::vector<int>& chartCodes, const std::string& hash);
struct CommunityCacheStamp {
    std::string stamp;
    std::vector<int> chartCodes;
    std::string hash;
};
// Reads one line of a .info into the stamp (other keys are left alone).
void ReadCommunityCacheLine(std::string_view line, CommunityCacheStamp& out);
// The cache of a folder that does not read: its stamp and why, so it is reported once per change.
constexpr const char* kUnreadableCacheName = "unreadable.info";
std::string FormatUnreadableCache(const std::string& stamp, const std::string& reason);

// The record line naming the chart a result was made on (community charts only).
constexpr const char* kRecordChartHashKey = "ChartHash";

// The files a play and the song select take from a community song folder.
struct CommunitySongMedia {
    std::vector<std::string> stemPaths;   // full paths, in mixing order
    std::string moviePath;
    std::string picturePath;
    int32_t musicOffsetMs = 0;    // the play screen's music offset (AdjustTimer.txt when the player adjusted it)
    int32_t movieOffsetMs = 0;    // the movie offset: video_start_time on top of the music's
    int32_t previewStartMs = -1;  // song.ini preview_start_time; -1 when unset
};
// songFolder and recordFolder end in "/" (recordFolder: where AdjustTimer.txt is kept).
CommunitySongMedia FindCommunitySongMedia(const std::string& songFolder, const std::string& recordFolder);

// The music offset of a community song: song.ini delay (ms) when it is not 0, else the chart's
// Offset (s), less the 930 ms by which the play field shows a note before it reaches the judge line.
int32_t CommunityMusicOffsetMs(std::optional<int64_t> iniDelayMs, double chartOffsetSeconds);
