// The library scan's song folder reads, spread over one thread per core. Each song folder is
// listed once (one getdents buffer, the entry types as the listing gives them), and its conf.txt,
// cache files and record files are read in one batch (kit/plain_file_batch: io_uring or openat).
// The readers, the order in which they apply the files and therefore the library built are those
// of the single-threaded scan. No SDL here.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kit/files.h"
#include "kit/plain_file_batch.h"
#include "library/song_scan.h"
#include "play/chart.h"
#include "play/folder_charts.h"
#include "play/text_lines.h"

namespace {

constexpr int kMaxThreads = 8;
constexpr size_t kListingBytes = 32768;
// Fewer songs than this are read by the calling thread: starting threads would cost more.
constexpr size_t kSongsPerThreadAtLeast = 32;

struct ListedFile {
    std::string name;
    std::string lower;       // ASCII lower case, for the case-insensitive look-up
    bool listedPlain = false;
};

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// One song folder, listed once: its plain files, the "music" and "movie" folders (for the removal
// of stale temporary files), and whether any entry has a temporary name.
struct SongFolderListing {
    std::vector<ListedFile> files;
    std::vector<std::string> offsetFolders;
    bool hasTempName = false;
    FolderCharts charts;   // for the importer: was the folder dropped in to be converted?

    // The file a reader asks for: the exact name first, else the name without regard to ASCII case
    // (the first in byte order when several match). nullptr when the folder holds no such file.
    const ListedFile* Find(const std::string& name) const {
        for (const ListedFile& f : files)
            if (f.name == name) return &f;
        const std::string lower = LowerAscii(name);
        const ListedFile* best = nullptr;
        for (const ListedFile& f : files)
            if (f.lower == lower && (best == nullptr || f.name < best->name)) best = &f;
        return best;
    }
};

// Lists the folder open as fd with getdents64 directly; the entry type comes from the listing and
// only where it gives none (or a link) from a stat that follows links, as opening the file would.
void ListSongFolder(int fd, SongFolderListing& listing, std::vector<char>& buffer, size_t& calls) {
    while (true) {
        ++calls;
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (long pos = 0; pos < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (IsDotName(name)) continue;
            if (IsAtomicTempName(name)) listing.hasTempName = true;
            const unsigned char type = entry->d_type;
            const std::string lower = LowerAscii(name);
            if (type == DT_DIR || type == DT_UNKNOWN) {
                if (lower == "music" || lower == "movie") listing.offsetFolders.emplace_back(name);
            }
            if (type == DT_REG || type == DT_UNKNOWN || type == DT_LNK) NoteChartFileName(name, listing.charts);
            bool plain = type == DT_REG;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat st {};
                ++calls;
                plain = ::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            if (!plain) continue;
            listing.files.push_back(ListedFile{name, lower, type == DT_REG});
        }
    }
}

// Everything one thread keeps between songs.
struct Worker {
    explicit Worker(bool useRing) : reader(useRing), listingBuffer(kListingBytes) {}
    PlainFileBatchReader reader;
    std::vector<char> listingBuffer;
    size_t calls = 0;
    int droppedSongFolders = 0;
};

// The stale temporary files the writer's crash left (see RemoveStaleTempFilesAt), in the folder
// and in its music and movie folders.
void RemoveStaleTemps(int folderFd, const SongFolderListing& listing, size_t& calls) {
    if (listing.hasTempName) {
        calls += 4;
        RemoveStaleTempFilesAt(folderFd);
    }
    for (const std::string& name : listing.offsetFolders) {
        ++calls;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        calls += 5;   // openat ".", two getdents, two close
        RemoveStaleTempFilesAt(fd);
        ::close(fd);
    }
}

// Feeds the lines of one read file to onLine; a file too large for the batch is read again in
// pieces. False when the file was not opened.
template <typename LineFn>
bool ApplyLines(int folderFd, const PlainFileRead* file, LineFn&& onLine, size_t& calls) {
    if (file == nullptr || file->status == PlainFileRead::Status::NotOpened) return false;
    if (file->status == PlainFileRead::Status::Whole) {
        ForEachTextLine(file->bytes, onLine);
        return true;
    }
    calls += 8;
    return ReadLinesAt(folderFd, file->name, onLine);
}

// The files of one song in the single-threaded scan's order: conf.txt and the eight cache files,
// then the record files of player 1 and player 2 chart by chart.
void ReadSong(int categoryFd, SongEntry& song, Worker& worker) {
    size_t& calls = worker.calls;
    ++calls;
    const int folderFd = categoryFd < 0 ? -1
                                        : ::openat(categoryFd, song.folderName.c_str(),
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SongFolderListing listing;
    if (folderFd >= 0) {
        ListSongFolder(folderFd, listing, worker.listingBuffer, calls);
        RemoveStaleTemps(folderFd, listing, calls);
        if (IsDroppedSongFolder(listing.charts)) ++worker.droppedSongFolders;
    }
    // Slot 0 conf.txt, 1..8 the cache files, 9..16 player 1's and 17..24 player 2's records.
    constexpr int kFiles = 1 + 3 * kFiveButtonChartCount;
    std::string wanted[kFiles];
    wanted[0] = "conf.txt";
    for (int c = 0; c < kFiveButtonChartCount; ++c) {
        const int code = kFirstFiveButtonChart + c;
        wanted[1 + c] = std::string(kChartStems[code]) + ".info";
        wanted[1 + kFiveButtonChartCount + c] = std::string(RecordStem(code)) + ".ski";
        wanted[1 + 2 * kFiveButtonChartCount + c] = std::string(RecordStem(code)) + "2P.ski";
    }
    PlainFileRead reads[kFiles];
    int readOf[kFiles];
    size_t count = 0;
    for (int i = 0; i < kFiles; ++i) {
        const ListedFile* found = listing.Find(wanted[i]);
        readOf[i] = -1;
        if (found == nullptr) continue;
        reads[count].folderFd = folderFd;
        reads[count].name = found->name.c_str();
        reads[count].listedPlain = found->listedPlain;
        readOf[i] = static_cast<int>(count++);
    }
    worker.reader.Read(reads, count);
    auto file = [&](int i) -> const PlainFileRead* { return readOf[i] < 0 ? nullptr : &reads[readOf[i]]; };

    song.levels.fill(0);
    const bool confOpened = ApplyLines(folderFd, file(0), [&](std::string_view line) { ReadConfLine(song, line); }, calls);
    FinishLevels(song, confOpened);
    ResetSongTexts(song);
    for (int c = 0; c < kFiveButtonChartCount; ++c) {
        const int code = kFirstFiveButtonChart + c;
        ApplyLines(folderFd, file(1 + c), [&](std::string_view line) { ReadCacheLine(song, code, line); }, calls);
    }
    song.records.fill(ChartRecord{});
    song.recordsSecond.fill(ChartRecord{});
    for (int c = 0; c < kFiveButtonChartCount; ++c) {
        const int code = kFirstFiveButtonChart + c;
        for (int player = 1; player <= 2; ++player) {
            ChartRecord& record = player == 1 ? song.records[code] : song.recordsSecond[code];
            const int slot = 1 + player * kFiveButtonChartCount + c;
            if (!ApplyLines(folderFd, file(slot), [&](std::string_view line) { ReadRecordLine(record, line); }, calls))
                record = ChartRecord{-1, -1};
        }
    }
    if (folderFd >= 0) {
        ++calls;
        ::close(folderFd);
    }
}

struct SongJob {
    int categoryFd;
    SongEntry* song;
};

int ThreadCount(int asked, size_t songs) {
    int threads = asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kMaxThreads);
    const size_t useful = std::max<size_t>(1, songs / kSongsPerThreadAtLeast);
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), useful));
}

}  // namespace

SongLibrary ScanSongLibraryWith(const std::string& root, const ScanProgress& progress, const ScanOptions& options,
                                ScanCounts* counts) {
    auto frame = [&](int k) {
        if (progress.showFrame) progress.showFrame(k);
    };
    auto pause = [&](int ms) {
        if (progress.pauseMs) progress.pauseMs(ms);
    };
    frame(1);
    SongLibrary library = ListSongFolders(root);
    const std::string data = DataFolderPath(root);
    std::vector<int> categoryFds;
    std::vector<SongJob> jobs;
    for (SongCategory& category : library.categories) {
        const int fd = ::open((data + category.folderName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        categoryFds.push_back(fd);
        for (SongEntry& song : category.songs) jobs.push_back(SongJob{fd, &song});
    }
    const int threads = ThreadCount(options.threads, jobs.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> calls{0};
    std::atomic<int> dropped{0};
    std::atomic<bool> ring{false};
    auto work = [&] {
        Worker worker(options.useRing);
        if (worker.reader.UsesRing()) ring = true;
        for (size_t i = next++; i < jobs.size(); i = next++) ReadSong(jobs[i].categoryFd, *jobs[i].song, worker);
        calls += worker.calls + worker.reader.SystemCalls();
        dropped += worker.droppedSongFolders;
    };
    // The reads run while the progress frames and their pauses go on: the pauses make the lines
    // readable, the folders are read meanwhile.
    std::vector<std::thread> pool;
    if (threads > 1)
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    pause(100);
    frame(2);
    if (threads <= 1) work();
    pause(100);
    frame(3);
    for (std::thread& thread : pool) thread.join();
    for (const int fd : categoryFds)
        if (fd >= 0) ::close(fd);
    if (counts != nullptr) {
        counts->systemCalls = calls;
        counts->threads = threads;
        counts->ring = ring;
        counts->droppedSongFolders = dropped;
    }
    return library;
}

SongLibrary ScanSongLibrary(const std::string& root, const ScanProgress& progress) {
    return ScanSongLibraryWith(root, progress, ScanOptions{});
}
