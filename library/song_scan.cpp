// The song library scan: folder walk and the readers of conf.txt, cache files and record files.
// No SDL here.
#include "library/song_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/files.h"
#include "kit/text_encoding.h"
#include "library/community_folder.h"
#include "library/community_scan.h"
#include "play/chart.h"
#include "play/text_lines.h"

namespace {

constexpr size_t kReadChunkBytes = 16384;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

const std::array<const char*, 8> kRecordStems = {"NovG", "NovB", "RegG", "RegB", "ExpG", "ExpB", "MstG", "MstB"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int64_t Accumulate(int64_t value, char digit) { return std::min<int64_t>(value * 10 + (digit - '0'), kInt32Max); }

// Splits a line at its first "="; false when it has none (such lines are ignored).
bool SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

// Reads every line of the file `name` in the folder open as folderFd, as the kit's line reader
// would deliver them. The scan opens tens of thousands of small files, so it reads them in chunks
// with plain POSIX calls relative to the song folder (no path walk, no whole-file copy); memory
// stays at one chunk whatever the file's size. A regular file gives a short read only at its end.
template <typename LineFn>
bool ForEachLine(int folderFd, const std::string& name, LineFn&& onLine) {
    const int fd = OpenPlainFileForReadingAt(folderFd, name);
    if (fd < 0) return false;
    char chunk[kReadChunkBytes];
    TextLineSplitter splitter;
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;   // end of file or a read error: what was read counts
        splitter.Feed(std::string_view(chunk, static_cast<size_t>(n)), onLine);
        if (static_cast<size_t>(n) < sizeof chunk) break;
    }
    splitter.Finish(onLine);
    ::close(fd);
    return true;
}

// The entry type from the listing where the file system gives it, else from stat.
bool IsPlainFile(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat st {};
    return ::stat((folder + entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The files of one song folder, listed once: a file is found by its exact name first and, only when
// no file has that name, by its name without regard to ASCII case (song packs come from Windows),
// as the writers find it. A missing file costs no further look-up. The folder stays open so that
// its files are opened relative to it.
class SongFolderFiles {
public:
    explicit SongFolderFiles(const std::string& folder) : dir_(::opendir(folder.c_str())) {
        if (dir_ == nullptr) return;
        while (const dirent* entry = ::readdir(dir_)) {
            if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                const std::string lower = LowerAscii(entry->d_name);
                if (lower == "music" || lower == "movie") offsetFolders_.emplace_back(entry->d_name);
            }
            if (!IsPlainFile(folder, *entry)) continue;
            exactNames_.insert(entry->d_name);
            // Several names that differ only in case: the first in byte order wins, as a sorted
            // listing would give it.
            const std::string lower = LowerAscii(entry->d_name);
            const auto it = byLowerName_.find(lower);
            if (it == byLowerName_.end()) byLowerName_.emplace(lower, entry->d_name);
            else if (it->second > entry->d_name) it->second = entry->d_name;
        }
    }
    ~SongFolderFiles() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    SongFolderFiles(const SongFolderFiles&) = delete;
    SongFolderFiles& operator=(const SongFolderFiles&) = delete;

    // Deletes the temporary names a crash of the game's writer (or a song pack) left beside the
    // records and caches, and in the music and movie folders beside AdjustTimer.txt, whatever they
    // are (links are removed, never followed). Start-up is when they go.
    void RemoveStaleTempFiles() const {
        if (dir_ == nullptr) return;
        RemoveStaleTempFilesAt(::dirfd(dir_));
        for (const std::string& name : offsetFolders_) {
            const int fd =
                ::openat(::dirfd(dir_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            RemoveStaleTempFilesAt(fd);
            ::close(fd);
        }
    }

    // Reads the file's lines; false when the folder holds no such file or it cannot be opened.
    template <typename LineFn>
    bool ReadLines(const std::string& name, LineFn&& onLine) const {
        if (exactNames_.count(name) != 0) return ForEachLine(::dirfd(dir_), name, onLine);
        const auto it = byLowerName_.find(LowerAscii(name));
        return it != byLowerName_.end() && ForEachLine(::dirfd(dir_), it->second, onLine);
    }

private:
    DIR* dir_;
    std::unordered_set<std::string> exactNames_;
    std::unordered_map<std::string, std::string> byLowerName_;
    std::vector<std::string> offsetFolders_;   // "music" and "movie" as they are spelt on disk
};

std::string_view TrimTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view SkipLeadingSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void ReadSongFiles(SongEntry& song, const std::string& songFolder) {
    const SongFolderFiles files(songFolder);
    files.RemoveStaleTempFiles();
    song.levels.fill(0);
    const bool confOpened = files.ReadLines("conf.txt", [&](std::string_view line) { ReadConfLine(song, line); });
    FinishLevels(song, confOpened);
    ResetSongTexts(song);
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
        files.ReadLines(std::string(kChartStems[code]) + ".info",
                      [&](std::string_view line) { ReadCacheLine(song, code, line); });
    }
}

void ReadSongRecords(SongEntry& song, const std::string& songFolder) {
    const SongFolderFiles files(songFolder);
    song.records.fill(ChartRecord{});
    song.recordsSecond.fill(ChartRecord{});
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
        const std::string stem = RecordStem(code);
        for (int player = 1; player <= 2; ++player) {
            ChartRecord& record = player == 1 ? song.records[code] : song.recordsSecond[code];
            const bool opened = files.ReadLines(stem + (player == 1 ? ".ski" : "2P.ski"),
                                              [&](std::string_view line) { ReadRecordLine(record, line); });
            if (!opened) record = ChartRecord{-1, -1};
        }
    }
}

}  // namespace

const char* RecordStem(int chartCode) {
    if (!IsFiveButtonChart(chartCode)) return "";
    return kRecordStems[chartCode - kFirstFiveButtonChart];
}

std::string DataFolderPath(const std::string& root) {
    if (root.empty() || root == ".") return "data/";
    return root + (root.back() == '/' ? "data/" : "/data/");
}

int32_t ReadLevelValue(std::string_view value) {
    int64_t level = 0;
    for (const char c : value) {
        if (IsDigit(c)) level = Accumulate(level, c);
        else if (c != '.') break;
    }
    return static_cast<int32_t>(level);
}

int32_t ReadCacheNumber(std::string_view value, int* bytesTaken) {
    int64_t n = 0;
    size_t limit = value.size();
    size_t i = 0;
    for (; i < limit; ++i) {
        const char c = value[i];
        if (IsDigit(c)) {
            n = Accumulate(n, c);
        } else if (c == '.') {
            limit = std::min(limit, i + 3);   // only the two bytes after the first "." are examined
        } else {
            break;
        }
    }
    if (bytesTaken) *bytesTaken = static_cast<int>(i);
    return static_cast<int32_t>(n);
}

int32_t ReadRecordNumber(std::string_view value) {
    if (value.empty()) return -1;
    const char first = value.front();
    if (!IsDigit(first) && first != '.' && first != ' ') return -1;
    int64_t n = 0;
    for (const char c : value) {
        if (IsDigit(c)) n = Accumulate(n, c);
        else if (c != '.' && c != ' ') break;
    }
    return static_cast<int32_t>(n);
}

void ReadConfLine(SongEntry& song, std::string_view line) {
    std::string_view key, value;
    if (!SplitKeyValue(line, key, value)) return;
    for (int code = 0; code < kChartCodeCount; ++code) {
        if (key == kChartStems[code]) {
            song.levels[code] = ReadLevelValue(value);
            return;
        }
    }
}

void FinishLevels(SongEntry& song, bool confOpened) {
    if (!confOpened) {
        song.levels[0] = -1;
        song.levels[9] = -1;
        return;
    }
    const auto& l = song.levels;
    if (std::all_of(l.begin(), l.begin() + 9, [](int32_t v) { return v == 0; })) song.levels[0] = -1;
    if (std::all_of(l.begin() + 9, l.end(), [](int32_t v) { return v == 0; })) song.levels[9] = -1;
}

void ResetSongTexts(SongEntry& song) {
    const std::string shown = FileNameToUtf8(song.folderName);
    song.title = shown;
    song.reading = shown;
    song.artist.clear();
    song.designer.clear();
    song.comment.clear();
    song.bpmText.clear();
    song.radar.fill(RadarValues{});
}

void ReadCacheLine(SongEntry& song, int chartCode, std::string_view line) {
    std::string_view key, value;
    if (!SplitKeyValue(line, key, value)) return;
    key = TrimTrailingSpaces(key);
    value = SkipLeadingSpaces(value);
    if (key == "music") {
        song.title = value.empty() ? FileNameToUtf8(song.folderName) : Cp932ToUtf8(value);
    } else if (key == "musich") {
        const bool titleIsLatin = !song.title.empty() && IsAsciiAlnum(song.title.front());
        song.reading = value.empty() || titleIsLatin ? FileNameToUtf8(song.folderName) : Cp932ToUtf8(value);
    } else if (key == "artist") {
        song.artist = Cp932ToUtf8(value);
    } else if (key == "designer") {
        song.designer = Cp932ToUtf8(value);
    } else if (key == "comment") {
        song.comment = Cp932ToUtf8(value);
    } else if (key == "bpm") {
        song.bpmText = Cp932ToUtf8(value);
    } else if (key == "lv") {
        int taken = 0;
        const int32_t level = ReadCacheNumber(value, &taken);
        song.levels[chartCode] = taken > 0 ? level : 0;
        if (taken > 0 && song.levels[9] == -1) song.levels[9] = 0;
    } else if (key.size() == 6 && key.substr(0, 5) == "radar" && key[5] >= '0' && key[5] <= '5') {
        RadarOf(song, chartCode).values[key[5] - '0'] = ReadCacheNumber(value);
    }
}

void ReadRecordLine(ChartRecord& record, std::string_view line) {
    std::string_view key, value;
    if (!SplitKeyValue(line, key, value)) return;
    if (key == "AchievementRate") record.rate = ReadRecordNumber(value);
    else if (key == "Fc") record.fullCombo = ReadRecordNumber(value);
}

SongLibrary ListSongFolders(const std::string& root) {
    SongLibrary library;
    const std::string data = DataFolderPath(root);
    for (const FolderEntry& entry : ListFolder(data)) {
        // data/.records keeps the records of community folders the game does not write into.
        if (!entry.isFolder || entry.name == kRecordsFolderName) continue;
        SongCategory category;
        category.folderName = entry.name;
        category.name = FileNameToUtf8(entry.name);
        library.categories.push_back(std::move(category));
    }
    for (SongCategory& category : library.categories) {
        for (const FolderEntry& entry : ListFolder(data + category.folderName)) {
            if (!entry.isFolder) continue;
            SongEntry song;
            song.folderName = entry.name;
            category.songs.push_back(std::move(song));
        }
    }
    return library;
}

bool ReadLinesAt(int folderFd, const std::string& name, const std::function<void(std::string_view)>& onLine) {
    return ForEachLine(folderFd, name, onLine);
}

SongLibrary ScanSongLibrarySerial(const std::string& root, const ScanProgress& progress) {
    auto frame = [&](int k) {
        if (progress.showFrame) progress.showFrame(k);
    };
    auto pause = [&](int ms) {
        if (progress.pauseMs) progress.pauseMs(ms);
    };
    const std::string data = DataFolderPath(root);
    frame(1);
    SongLibrary library = ListSongFolders(root);
    pause(100);
    frame(2);
    // Our song folders (with conf.txt) as they always were read; community song folders in place,
    // also those found in trees below a folder that is neither.
    const std::atomic<bool> never{false};
    for (SongCategory& category : library.categories) {
        std::vector<SongEntry> songs;
        for (SongEntry& song : category.songs) {
            const std::string folder = data + category.folderName + "/" + song.folderName + "/";
            const SongFolderListing listing = ListSongFolderFiles(folder);
            const bool hasConf = listing.Find("conf.txt") != nullptr;
            std::vector<NestedSongFolder> nested;
            if (!hasConf && listing.community) {
                ChooseRecordFolder(data, category.folderName, song);
                ReadCommunitySong(data, category.folderName, song);
            } else {
                ReadSongFiles(song, folder);
                ReadSongRecords(song, folder);
                if (!hasConf) FindNestedCommunityFolders(data, category.folderName, song.folderName, nested, never);
            }
            songs.push_back(std::move(song));
            for (const NestedSongFolder& n : nested) {
                SongEntry entry;
                entry.folderName = n.relative;
                ChooseRecordFolder(data, category.folderName, entry);
                ReadCommunitySong(data, category.folderName, entry);
                songs.push_back(std::move(entry));
            }
        }
        category.songs = std::move(songs);
    }
    pause(100);
    frame(3);
    return library;
}
