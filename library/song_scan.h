// Building the SongLibrary from the song folders under data/: categories and songs in listing
// order, conf.txt levels, cache-file texts and radar values, both players' record files. The
// readers are plain functions over lines; the scan itself touches only files (no window), and the
// progress frames and pauses of the start-up are behind ScanProgress. No SDL here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/song_library.h"

// Record file stems of ChartCode 9..16 ("NovG" ... "MstB").
const char* RecordStem(int chartCode);
// "data/" under root ("" or "." = the current folder), ending in "/".
std::string DataFolderPath(const std::string& root);

// Readers of single values, as the files of the library define them.
// conf.txt level: digits and "." from the first byte, "." skipped; 0 when nothing was taken.
int32_t ReadLevelValue(std::string_view value);
// Cache-file number: digits; a "." is taken and lets only the two following bytes be examined.
// bytesTaken (optional) receives how many bytes were taken.
int32_t ReadCacheNumber(std::string_view value, int* bytesTaken = nullptr);
// Record-file number: digits, "." and " " skipped, anything else stops; -1 when the first byte stops.
int32_t ReadRecordNumber(std::string_view value);

// Feed the lines of one file into a song. ReadConfLines sets levels (the -1 presence flags are set
// afterwards by FinishLevels); ReadCacheLines applies one cache file of chartCode; ReadRecordLines
// fills one ChartRecord.
void ReadConfLine(SongEntry& song, std::string_view line);
void FinishLevels(SongEntry& song, bool confOpened);
void ResetSongTexts(SongEntry& song);   // title and reading = folder name, other texts empty, radar 0
void ReadCacheLine(SongEntry& song, int chartCode, std::string_view line);
void ReadRecordLine(ChartRecord& record, std::string_view line);

// Called between the steps of the scan: showFrame(k) draws progress frame k (1..5), pauseMs waits.
// While the song folders are read on worker threads, the calling thread calls tick(done, total)
// again and again (it draws the count and waits a little); tick returning false (the window was
// closed, SIGTERM) ends the scan at once with the songs read so far.
struct ScanProgress {
    std::function<void(int)> showFrame;
    std::function<void(int)> pauseMs;
    std::function<bool(int, int)> tick;
};

// Categories of root/data/ and their song folders, names only, as the scan lists them.
SongLibrary ListSongFolders(const std::string& root);
// Every line of the file `name` in the folder open as folderFd, read in pieces (any size); false
// when it cannot be opened as a plain file.
bool ReadLinesAt(int folderFd, const std::string& name, const std::function<void(std::string_view)>& onLine);

// Scans root/data/ and returns the library with levels, texts, radar values and both players'
// records (progress frames 1 to 3 and the two pauses between them are reported). The skill table
// is built separately (BuildSkillTable). The song folders are read by one thread per core with
// batched system calls (library/song_scan_parallel.cpp).
SongLibrary ScanSongLibrary(const std::string& root, const ScanProgress& progress = {});

struct ScanOptions {
    int threads = 0;        // 0: one per core
    bool useRing = true;    // io_uring where the kernel offers it; false: openat
};
struct ScanCounts {
    size_t systemCalls = 0;   // of the song folder reads (listings and files), not of the folder walk
    int threads = 0;
    bool ring = false;
    int communitySongs = 0;       // community song folders found (read in place)
    bool cancelled = false;       // tick asked to end the scan
    // Community folders that do not read, each once per change of its chart or song.ini:
    // "data/CATEGORY/SONG: why".
    std::vector<std::string> unreadable;
};
SongLibrary ScanSongLibraryWith(const std::string& root, const ScanProgress& progress, const ScanOptions& options,
                                ScanCounts* counts = nullptr);
// The same library, read by one thread one file at a time (the reference the tests compare with).
SongLibrary ScanSongLibrarySerial(const std::string& root, const ScanProgress& progress = {});
