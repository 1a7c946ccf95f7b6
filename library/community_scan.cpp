// Community song folders in the library scan. No SDL here.
#include "library/community_scan.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/files.h"
#include "library/chart_statistics.h"
#include "library/community_folder.h"
#include "library/song_scan.h"
#include "play/chart.h"

namespace {

// Strips every trailing slash but keeps a lone "/": "data///" becomes "data", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Searches depth first and reports each community song folder it meets without searching below it.
// The checks run in a fixed order: depth and cancel first, then stat, then the seen set, then the
// folder cap.
void Walk(const std::string& dataPath, const std::string& category, const std::string& relative, int depth,
          std::set<std::pair<dev_t, ino_t>>& seen, std::vector<NestedSongFolder>& found, size_t& visited,
          const std::atomic<bool>& cancel) {
    // The first call passes depth 1. With a cap of 8, the call at depth 8 still lists its children
    // and tests each for a chart, and only the call for depth 9 returns here, so songs up to eight
    // folders below the start are found.
    if (depth > kCommunityTreeMaxDepth || cancel.load(std::memory_order_relaxed)) return;
    const std::string path = dataPath + category + "/" + relative;
    struct stat st {};
    // stat follows links, so a linked folder is entered like a plain one; anything that is not a
    // folder, or no longer exists, ends here.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // A (device, inode) pair seen before means the folder was reached again, for example through a
    // link back up the tree. It is searched only once, which also ends link loops.
    if (!seen.insert({st.st_dev, st.st_ino}).second) return;
    // visited counts folders across the whole walk. Once it passes the cap, every later call
    // returns here and the walk unwinds.
    if (++visited > kCommunityTreeMaxFolders) return;
    const SongFolderListing listing = ListSongFolderFiles(path);
    std::vector<std::string> below = listing.subfolders;
    below.insert(below.end(), listing.linkedSubfolders.begin(), listing.linkedSubfolders.end());
    // Plain and linked subfolders are merged and sorted by bytes, so the order of found folders
    // does not depend on the order the system lists them in.
    std::sort(below.begin(), below.end());
    for (const std::string& name : below) {
        const std::string child = relative + "/" + name;
        // Each child is listed here to test it for a chart. A child without one is listed again by
        // the recursive Walk.
        const SongFolderListing inner = ListSongFolderFiles(dataPath + category + "/" + child);
        if (inner.community) {
            found.push_back(NestedSongFolder{child});
            continue;
        }
        Walk(dataPath, category, child, depth + 1, seen, found, visited, cancel);
    }
}

// One chart code's .info: whether it could be read, the community lines parsed from it, and all
// its lines for ReadCacheLine.
struct ChartCache {
    bool found = false;
    CommunityCacheStamp stamp;
    std::vector<std::string> lines;
};

// Splits on '\n' and drops one '\r' before it, so "a\r\nb\n" gives {"a", "b"}, with no empty last
// line. The read is capped at 1 MiB (1 << 20). An empty file gives no lines but still returns
// true.
bool ReadFileLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    const auto bytes = ReadWholeFile(path, size_t{1} << 20);
    if (!bytes) return false;
    size_t pos = 0;
    while (pos < bytes->size()) {
        size_t end = bytes->find('\n', pos);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return true;
}

using ReadRecordFile = std::function<bool(const std::string&, std::vector<std::string>&)>;

// Files are RecordStem(code) + ".ski" for player 1 and + "2P.ski" for player 2; a file that cannot
// be read leaves that record at {-1, -1}. olderChart is set only when both the record's ChartHash
// and the song's hash are non-empty and they differ.
void ReadRecords(const ReadRecordFile& readFile, SongEntry& song) {
    song.records.fill(ChartRecord{});
    song.recordsSecond.fill(ChartRecord{});
    std::vector<std::string> lines;
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
        for (int player = 1; player <= 2; ++player) {
            ChartRecord& record = player == 1 ? song.records[code] : song.recordsSecond[code];
            if (!readFile(std::string(RecordStem(code)) + (player == 1 ? ".ski" : "2P.ski"), lines)) {
                record = ChartRecord{-1, -1};
                continue;
            }
            std::string hash;
            for (const std::string& line : lines) {
                ReadRecordLine(record, line);
                const size_t eq = line.find('=');
                // compare(0, eq, key) is 0 only when the text before '=' is exactly "ChartHash",
                // so a key such as "ChartHashX" does not match.
                if (eq != std::string::npos && line.compare(0, eq, kRecordChartHashKey) == 0) hash = line.substr(eq + 1);
            }
            record.olderChart = !hash.empty() && !song.chartHash.empty() && hash != song.chartHash;
        }
    }
}

}  // namespace

// Each call gets a fresh seen set and folder count, so the folder cap applies per call.
void FindNestedCommunityFolders(const std::string& dataPath, const std::string& category, const std::string& relative,
                                std::vector<NestedSongFolder>& found, const std::atomic<bool>& cancel) {
    std::set<std::pair<dev_t, ino_t>> seen;
    size_t visited = 0;
    Walk(dataPath, category, relative, 1, seen, found, visited, cancel);
}

// Records stay in the song folder (recordFolder "") only when the path from data/ has no link and
// the folder is writable. Otherwise, for category "Rock" and folder "A/B", recordFolder becomes
// ".records/Rock/A/B/".
void ChooseRecordFolder(const std::string& dataPath, const std::string& category, SongEntry& song) {
    const std::string relative = category + "/" + song.folderName;
    const bool writable = IsFolderChainWithoutLinks(WithoutTrailingSlash(dataPath), relative) &&
                          ::access((dataPath + relative).c_str(), W_OK) == 0;
    song.recordFolder = writable ? std::string() : std::string(kRecordsFolderName) + "/" + relative + "/";
}

// Lists the folder, chooses the chart, and builds the stamp. It takes levels and texts from the
// .info caches when a matching set exists. Otherwise it reads the chart and song.ini, then writes
// new caches or an unreadable note. Records are read last in both cases.
std::string ReadCommunitySong(const std::string& dataPath, const std::string& category, SongEntry& song) {
    const std::string base = WithoutTrailingSlash(dataPath);
    const std::string songPath = dataPath + category + "/" + song.folderName + "/";
    // recordBelow is relative to data/. Missing folders are created on writing only for a .records
    // path; the song folder itself must already exist.
    const std::string recordBelow = song.recordFolder.empty() ? category + "/" + song.folderName + "/" : song.recordFolder;
    const std::string recordPath = dataPath + recordBelow;
    const bool makeFolders = !song.recordFolder.empty();
    auto write = [&](const std::string& name, const std::string& bytes) {
        return WriteFileAtomicBelow(base, recordBelow + name, bytes, makeFolders, WriteDurability::kCache);
    };

    song.community = true;
    song.levels.fill(0);
    FinishLevels(song, false);   // no classic charts; no five-button chart until a level is read
    ResetSongTexts(song);

    const SongFolderListing listing = ListSongFolderFiles(songPath);
    // Temporary names a crash of the writer left beside the caches and records go at start-up.
    if (song.recordFolder.empty() &&
        std::any_of(listing.files.begin(), listing.files.end(), [](const CommunityFile& f) { return IsAtomicTempName(f.name); }))
        RemoveStaleTempFiles(songPath);
    song.chartFile = ChooseCommunityChartFile(listing.Names());
    const CommunityFile* chart = listing.Find(song.chartFile);
    // A folder without a listed chart returns "" before any cache or record is read.
    if (chart == nullptr) return "";
    const CommunityFile* ini = listing.Find("song.ini");
    const std::string stamp = CommunityStamp(*chart, ini);
    // Only files the listing shows are opened: most records and caches do not exist.
    const SongFolderListing recordListing = song.recordFolder.empty() ? listing : ListSongFolderFiles(recordPath);
    // Opens only names the listing shows. Find may match without regard to case, so the listed
    // name is the one opened.
    const ReadRecordFile readFile = [&](const std::string& name, std::vector<std::string>& lines) {
        lines.clear();
        const CommunityFile* file = recordListing.Find(name);
        return file != nullptr && ReadFileLines(recordPath + file->name, lines);
    };

    // The caches: valid when every chart they name has one with this stamp.
    std::array<ChartCache, kLibraryChartCodes> caches;
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
        ChartCache& cache = caches[code];
        cache.found = readFile(std::string(kChartStems[code]) + ".info", cache.lines);
        for (const std::string& line : cache.lines) ReadCommunityCacheLine(line, cache.stamp);
    }
    std::vector<int> cachedCodes;
    bool cacheValid = false;
    // Takes the first chart code whose cache carries this stamp and names at least one chart. The
    // set counts only if each named chart's cache is found with the same stamp and hash. For
    // example, if code 9's cache names {9, 11} and 11's .info is missing, the loop moves on to the
    // next code.
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart && !cacheValid; ++code) {
        const ChartCache& cache = caches[code];
        if (!cache.found || cache.stamp.stamp != stamp || cache.stamp.chartCodes.empty()) continue;
        cacheValid = std::all_of(cache.stamp.chartCodes.begin(), cache.stamp.chartCodes.end(), [&](int c) {
            return caches[c].found && caches[c].stamp.stamp == stamp && caches[c].stamp.hash == cache.stamp.hash;
        });
        if (cacheValid) {
            cachedCodes = cache.stamp.chartCodes;
            song.chartHash = cache.stamp.hash;
        }
    }

    std::string report;
    if (cacheValid) {
        for (const int code : cachedCodes)
            for (const std::string& line : caches[code].lines) ReadCacheLine(song, code, line);
    } else {
        std::vector<std::string> unreadable;
        // The first line of unreadable.info must be exactly "source = " + stamp. A folder that
        // failed before and has not changed since is then not reported again.
        const bool knownUnreadable = readFile(kUnreadableCacheName, unreadable) &&
                                     !unreadable.empty() && unreadable.front() == "source = " + stamp;
        std::string error;
        CommunitySongFacts facts;
        // Both caps are checked against the listed sizes before any read. >> 20 turns the byte cap
        // into whole MiB for the message.
        if (chart->sizeBytes > kCommunityChartMaxBytes) {
            error = song.chartFile + " is larger than " + std::to_string(kCommunityChartMaxBytes >> 20) + " MiB";
        } else if (ini != nullptr && ini->sizeBytes > kSongIniMaxBytes) {
            error = ini->name + " is larger than " + std::to_string(kSongIniMaxBytes >> 20) + " MiB";
        } else {
            const auto chartBytes = ReadWholeFile(songPath + chart->name, kCommunityChartMaxBytes);
            std::optional<std::string> iniBytes;
            // A song.ini that is missing or cannot be read is passed as empty text; only the
            // chart's failure counts as an error.
            if (ini != nullptr) iniBytes = ReadWholeFile(songPath + ini->name, kSongIniMaxBytes);
            if (!chartBytes) {
                error = song.chartFile + " cannot be read";
            } else {
                facts = ReadCommunitySongFacts(song.chartFile, *chartBytes, iniBytes ? *iniBytes : std::string(),
                                               song.folderName);
                error = facts.error;
            }
        }
        if (!error.empty()) {
            // On failure, every .info that carries a community stamp is removed, so a later start
            // cannot take levels from it. A .info without a stamp is left alone.
            for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code)
                if (caches[code].found && !caches[code].stamp.stamp.empty())
                    RemoveFileBelow(base, recordBelow + kChartStems[code] + ".info");
            // The note and report are written once per stamp. Changing the chart or song.ini makes
            // a new stamp, so the failure is reported again.
            if (!knownUnreadable) {
                write(kUnreadableCacheName, FormatUnreadableCache(stamp, error));
                report = "data/" + category + "/" + song.folderName + ": " + error;
            }
            // Records are still read for a folder whose chart does not read.
            ReadRecords(readFile, song);
            return report;
        }
        song.title = facts.title;
        song.reading = facts.title;
        song.artist = facts.artist;
        song.designer = facts.designer;
        song.bpmText = facts.bpmText;
        song.chartHash = facts.chartHash;
        std::vector<int> codes;
        // codes lists the charts with a level above 0 in code order. Each new .info names the
        // whole list, so the next start can check that the set is complete.
        for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
            song.levels[code] = facts.levels[code];
            if (facts.levels[code] > 0) codes.push_back(code);
        }
        FinishLevels(song, true);
        // Set after FinishLevels, so whatever that call leaves at index 0 is replaced.
        song.levels[0] = -1;
        for (const int code : codes) {
            // The chart statistics of an unchanged chart are kept (song.ini alone changed).
            const ChartCache& old = caches[code];
            // The same hash means the chart bytes are unchanged. The old lines are read into a
            // copy, and only its radar values are taken, so the other fields keep the fresh read.
            if (old.found && old.stamp.hash == facts.chartHash) {
                SongEntry previous = song;
                for (const std::string& line : old.lines) ReadCacheLine(previous, code, line);
                RadarOf(song, code) = RadarOf(previous, code);
            }
            write(std::string(kChartStems[code]) + ".info",
                  FormatInfoFile(song, code) + CommunityInfoLines(stamp, codes, facts.chartHash));
        }
        // Caches of charts the folder no longer has, and the note of an unreadable chart, go.
        for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code)
            if (caches[code].found && facts.levels[code] == 0)
                RemoveFileBelow(base, recordBelow + kChartStems[code] + ".info");
        // A folder that reads again drops its unreadable note, so a later failure is reported
        // anew.
        if (!unreadable.empty()) RemoveFileBelow(base, recordBelow + kUnreadableCacheName);
    }
    ReadRecords(readFile, song);
    return report;
}

// Carries the stamp, chart list and hash from the existing .info onto the new text. If the file
// had no stamp, the result is a plain .info, which the next ReadCommunitySong does not accept and
// rebuilds from the chart.
bool WriteCommunityInfoFile(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                            const std::string& root) {
    const SongCategory& category = library.categories[categoryIndex];
    const SongEntry& song = category.songs[songIndex];
    const std::string dataPath = DataFolderPath(root);
    const std::string relative = RecordPathBelowData(category, song) + kChartStems[chartCode] + ".info";
    std::vector<std::string> lines;
    CommunityCacheStamp stamp;
    if (ReadFileLines(dataPath + relative, lines))
        for (const std::string& line : lines) ReadCommunityCacheLine(line, stamp);
    std::string text = FormatInfoFile(song, chartCode);
    if (!stamp.stamp.empty()) text += CommunityInfoLines(stamp.stamp, stamp.chartCodes, stamp.hash);
    return WriteFileAtomicBelow(WithoutTrailingSlash(dataPath), relative, text, !song.recordFolder.empty());
}
