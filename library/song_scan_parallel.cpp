// The library scan's song folder reads, spread over one thread per core. Each song folder is
// listed once (one getdents buffer, the entry types as the listing gives them), and its conf.txt,
// cache files and record files are read in one batch (kit/plain_file_batch: io_uring or openat).
// The readers, the order in which they apply the files and therefore the library built are those
// of the single-threaded scan. No SDL here.
#include <algorithm>
#include <memory>
#include <mutex>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kit/files.h"
#include "kit/plain_file_batch.h"
#include "library/community_scan.h"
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
    FolderCharts charts;   // a community chart among the files (and charts of our own)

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
};

// What the first pass found a folder of a category to be.
enum class FolderKind { kOwn, kCommunity, kNeither };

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
FolderKind ReadSong(int categoryFd, SongEntry& song, Worker& worker) {
    size_t& calls = worker.calls;
    ++calls;
    const int folderFd = categoryFd < 0 ? -1
                                        : ::openat(categoryFd, song.folderName.c_str(),
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SongFolderListing listing;
    if (folderFd >= 0) {
        ListSongFolder(folderFd, listing, worker.listingBuffer, calls);
        RemoveStaleTemps(folderFd, listing, calls);
    }
    // A folder with our conf.txt is ours, as it always was. One with a community chart and no
    // conf.txt is a community song read in place (also one a converter left half done).
    const bool hasConf = listing.Find("conf.txt") != nullptr;
    if (!hasConf && listing.charts.community) {
        if (folderFd >= 0) ::close(folderFd);
        return FolderKind::kCommunity;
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
    return hasConf ? FolderKind::kOwn : FolderKind::kNeither;
}

struct SongJob {
    int categoryFd;
    SongEntry* song;
    const std::string* category;
    FolderKind kind = FolderKind::kOwn;
    std::vector<NestedSongFolder> nested;   // community folders below a kNeither folder
};

struct CommunityJob {
    const std::string* category;
    SongEntry* song;
};

// Runs fn(i) for i in [0, count) on `threads` workers while the calling thread ticks (progress,
// end requests); a tick that returns false sets cancel, which the workers see between items.
template <typename Fn>
void RunPool(size_t count, int threads, Fn&& fn, const ScanProgress& progress, std::atomic<size_t>& done,
             std::atomic<bool>& cancel, size_t doneBefore, size_t total) {
    std::atomic<size_t> next{0};
    std::atomic<int> running{threads};
    auto work = [&] {
        for (size_t i = next++; i < count && !cancel.load(std::memory_order_relaxed); i = next++) {
            fn(i);
            ++done;
        }
        --running;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    while (running.load() > 0) {
        if (progress.tick) {
            if (!progress.tick(static_cast<int>(doneBefore + done.load()), static_cast<int>(total))) cancel = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    for (std::thread& thread : pool) thread.join();
}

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
        for (SongEntry& song : category.songs) jobs.push_back(SongJob{fd, &song, &category.folderName});
    }
    const int threads = ThreadCount(options.threads, jobs.size());
    std::atomic<size_t> calls{0};
    std::atomic<bool> ring{false};
    std::atomic<bool> cancel{false};
    std::atomic<size_t> done{0};
    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex workersLock;
    thread_local Worker* mine = nullptr;
    // One reader per thread (its ring stays set up between songs).
    auto worker = [&]() -> Worker& {
        if (mine == nullptr) {
            std::lock_guard<std::mutex> lock(workersLock);
            workers.push_back(std::make_unique<Worker>(options.useRing));
            mine = workers.back().get();
            if (mine->reader.UsesRing()) ring = true;
        }
        return *mine;
    };
    // First pass: every folder of a category, read when it is ours, searched below when it is
    // neither ours nor a community song. The reads run while the progress frames and their pauses
    // go on: the pauses make the lines readable, the folders are read meanwhile.
    pause(100);
    frame(2);
    RunPool(
        jobs.size(), threads,
        [&](size_t i) {
            SongJob& job = jobs[i];
            job.kind = ReadSong(job.categoryFd, *job.song, worker());
            if (job.kind == FolderKind::kNeither)
                FindNestedCommunityFolders(data, *job.category, job.song->folderName, job.nested, cancel);
        },
        progress, done, cancel, 0, jobs.size());
    mine = nullptr;
    for (const auto& w : workers) calls += w->calls + w->reader.SystemCalls();
    workers.clear();

    // The community songs found below a folder follow it in its category.
    std::vector<CommunityJob> community;
    if (!cancel) {
        size_t j = 0;
        for (SongCategory& category : library.categories) {
            std::vector<SongEntry> songs;
            std::vector<bool> isCommunity;
            for (SongEntry& song : category.songs) {
                const SongJob& job = jobs[j++];
                isCommunity.push_back(job.kind == FolderKind::kCommunity);
                songs.push_back(std::move(song));
                for (const NestedSongFolder& nested : job.nested) {
                    SongEntry entry;
                    entry.folderName = nested.relative;
                    songs.push_back(std::move(entry));
                    isCommunity.push_back(true);
                }
            }
            category.songs = std::move(songs);
            for (size_t k = 0; k < category.songs.size(); ++k)
                if (isCommunity[k]) community.push_back(CommunityJob{&category.folderName, &category.songs[k]});
        }
    }
    // Second pass: the community songs, from their caches or their charts.
    std::vector<std::vector<std::string>> reports(community.size());
    if (!community.empty() && !cancel) {
        const int communityThreads = ThreadCount(options.threads, community.size() * kSongsPerThreadAtLeast);
        RunPool(
            community.size(), communityThreads,
            [&](size_t i) {
                SongEntry& song = *community[i].song;
                ChooseRecordFolder(data, *community[i].category, song);
                const std::string report = ReadCommunitySong(data, *community[i].category, song);
                if (!report.empty()) reports[i].push_back(report);
            },
            progress, done, cancel, jobs.size(), jobs.size() + community.size());
    }
    pause(100);
    frame(3);
    for (const int fd : categoryFds)
        if (fd >= 0) ::close(fd);
    if (counts != nullptr) {
        counts->systemCalls = calls;
        counts->threads = threads;
        counts->ring = ring;
        counts->communitySongs = static_cast<int>(community.size());
        counts->cancelled = cancel;
        counts->unreadable.clear();
        for (const auto& r : reports) counts->unreadable.insert(counts->unreadable.end(), r.begin(), r.end());
    }
    return library;
}

SongLibrary ScanSongLibrary(const std::string& root, const ScanProgress& progress) {
    return ScanSongLibraryWith(root, progress, ScanOptions{});
}
