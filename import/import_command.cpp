// The import command: community song folders copied into the library after a check that they read.
#include "import/import_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/community_text.h"
#include "import/import_rules.h"
#include "kit/files.h"
#include "library/community_folder.h"

namespace {

// Staging folders are named with this prefix followed by the six characters mkdtemp fills in.
// RemoveStaleStaging deletes only folders that start with it, so anything else kept under temp/
// survives.
constexpr const char* kStagingPrefix = "import-";
// A song folder copied holds its chart, song.ini, stems, pictures and a video: nothing larger
// than this single file is taken (a 4-minute 1080p video is a few hundred megabytes).
constexpr uint64_t kImportFileMaxBytes = uint64_t{2} << 30;

// An empty root stands for the current folder, so "" gives "./temp".
std::string TempFolderOf(const std::string& root) { return (root.empty() ? std::string(".") : root) + "/temp"; }

// A staging folder left by an interrupted import goes at the next one.
void RemoveStaleStaging(const std::string& root) {
    // rfind(prefix, 0) only matches at position 0, which makes it a prefix test. Errors during
    // removal are ignored, so a leftover that cannot be deleted does not stop the import.
    for (const FolderEntry& e : ListFolder(TempFolderOf(root))) {
        if (!e.isFolder || e.name.rfind(kStagingPrefix, 0) != 0) continue;
        std::error_code ignored;
        std::filesystem::remove_all(TempFolderOf(root) + "/" + e.name, ignored);
    }
}

std::string MakeStaging(const std::string& root) {
    if (!MakeFolders(TempFolderOf(root))) return "";
    // mkdtemp needs the name to end in exactly six X characters. It rewrites them in place inside
    // pattern and creates the folder, so the string returned afterwards is the real path.
    std::string pattern = TempFolderOf(root) + "/" + kStagingPrefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    ::chmod(pattern.c_str(), 0755);   // it becomes a song folder like any other
    return pattern;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// rename() that never replaces: false with errno EEXIST when the target exists.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Calling fsync on the folder's own descriptor makes its new or renamed entries durable. A folder
// that cannot be opened is silently left unsynced.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Trailing slashes are stripped first, so "a/b/" gives "b". A lone "/" stays "/" because of the
// size guard, and a path with no slash is returned whole.
std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, so linked folders are walked too. The (device, inode) set stops
// cycles and also stops a folder reached from two sources from being listed twice. A song folder
// is recorded and not descended into, so folders nested inside a song are never looked at.
void Walk(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& seen, std::vector<std::string>& found) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!seen.insert({st.st_dev, st.st_ino}).second) return;   // a link back up the tree
    const SongFolderListing listing = ListSongFolderFiles(folder);
    if (listing.community) {
        found.push_back(folder);
        return;
    }
    for (const FolderEntry& e : ListFolder(folder))
        if (e.isFolder) Walk(folder + "/" + e.name, seen, found);
}

// Reads the folder's chart and song.ini as the library scan does; "" when it reads, else why.
std::string CheckSongReads(const std::string& folder, const SongFolderListing& listing, int& charts) {
    const std::string chartName = ChooseCommunityChartFile(listing.Names());
    const CommunityFile* chart = listing.Find(chartName);
    if (chart == nullptr) return "no notes.chart or notes.mid";
    // The size is checked before reading, so an oversized chart is never loaded. The limit is
    // reported in MiB by shifting it right by 20.
    if (chart->sizeBytes > kCommunityChartMaxBytes)
        return chartName + " is larger than " + std::to_string(kCommunityChartMaxBytes >> 20) + " MiB";
    const auto chartBytes = ReadWholeFile(folder + "/" + chart->name, kCommunityChartMaxBytes);
    if (!chartBytes) return chartName + " cannot be read";
    std::string iniBytes;
    // song.ini is optional. If it is missing, oversized or unreadable, iniBytes stays empty and
    // the song is still checked.
    if (const CommunityFile* ini = listing.Find("song.ini"); ini != nullptr && ini->sizeBytes <= kSongIniMaxBytes) {
        if (const auto bytes = ReadWholeFile(folder + "/" + ini->name, kSongIniMaxBytes)) iniBytes = *bytes;
    }
    const CommunitySongFacts facts = ReadCommunitySongFacts(chartName, *chartBytes, iniBytes, BaseName(folder));
    if (!facts.error.empty()) return facts.error;
    // Only difficulties with a level above zero are counted as charts.
    charts = static_cast<int>(std::count_if(facts.levels.begin(), facts.levels.end(), [](int32_t l) { return l > 0; }));
    return "";
}

// Hard-links (else copies) the folder's readable files into staging. Records and caches of the
// source stay behind: the library keeps its own.
std::string CopySongFiles(const std::string& folder, const SongFolderListing& listing, const std::string& staging) {
    for (const CommunityFile& file : listing.files) {
        const std::string lower = LowerAsciiText(file.name);
        // The length test keeps every compare call inside the string. Files with these endings,
        // adjusttimer.txt and atomic temporary files are left out of the copy.
        const bool ours = lower.size() > 5 && (lower.compare(lower.size() - 5, 5, ".info") == 0 ||
                                               lower.compare(lower.size() - 4, 4, ".ski") == 0 ||
                                               lower == "adjusttimer.txt" || IsAtomicTempName(file.name));
        if (ours) continue;
        const std::string from = folder + "/" + file.name;
        const std::string to = staging + "/" + file.name;
        struct stat st {};
        // Anything that is not a regular file once links are followed, such as a subfolder, is
        // skipped without an error.
        if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<uint64_t>(st.st_size) > kImportFileMaxBytes) return file.name + " is larger than 2 GiB";
        // A hard link costs no space. It fails across file systems, and in that case the code
        // falls through to a copy. Files the listing marks as linked always go straight to the
        // copy.
        if (!file.linked && ::link(from.c_str(), to.c_str()) == 0) continue;
        // Any failure ends the song. The caller then removes the staging folder, so nothing
        // half-copied reaches the library.
        if (!CopyFileAtomic(from, to)) return "cannot copy " + file.name;
    }
    return "";
}

// A newer copy of a community song already in the library: its files are replaced one by one, its
// records and caches stay (the caches see the new chart and are made again).
bool RefreshSongFolder(const std::string& staging, const std::string& target, std::string& why) {
    for (const FolderEntry& e : ListFolder(staging)) {
        if (e.isFolder) continue;
        // rename replaces a target file that has the same name. Files that exist only in the
        // target are kept, which is how records and caches stay. Subfolders in staging are not
        // moved.
        if (std::rename((staging + "/" + e.name).c_str(), (target + "/" + e.name).c_str()) != 0) {
            why = "cannot move " + e.name + " into " + target;
            return false;
        }
    }
    SyncFolder(target);
    return true;
}

}  // namespace

std::vector<std::string> FindCommunitySongFolders(const std::vector<std::string>& sources) {
    std::vector<std::string> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    // Trailing slashes are trimmed so the folder paths that are found contain no doubled slash.
    // The seen set is shared by all sources, so each folder is listed at most once.
    for (std::string source : sources) {
        while (source.size() > 1 && source.back() == '/') source.pop_back();
        Walk(source, seen, found);
    }
    return found;
}

int RunImportCommand(const std::string& root, const std::vector<std::string>& sources, const std::string& category,
                     std::FILE* out) {
    const std::string base = root.empty() ? std::string(".") : root;
    if (!IsFolder(base)) {
        std::fprintf(out, "import: no program folder %s\n", base.c_str());
        return 2;
    }
    const std::string categoryName = ImportFolderName(category);
    // The category must come through ImportFolderName unchanged and must not be the records
    // folder. For example, "Rock/Pop" becomes "Rock_Pop", which differs from the input, so it is
    // refused with exit code 2.
    if (category.empty() || categoryName != category || categoryName == kRecordsFolderName) {
        std::fprintf(out, "import: the category name \"%s\" cannot be a folder name\n", category.c_str());
        return 2;
    }
    const std::string categoryFolder = base + "/data/" + categoryName;
    // Stale staging is cleared before this run makes any staging of its own, so none of this run's
    // folders can be removed by it.
    RemoveStaleStaging(base);

    int imported = 0;
    for (const std::string& source : sources) {
        if (!IsFolder(source)) std::fprintf(out, "import: skipped %s: no such folder\n", source.c_str());
    }
    for (const std::string& folder : FindCommunitySongFolders(sources)) {
        const SongFolderListing listing = ListSongFolderFiles(folder);
        int charts = 0;
        // The read check runs before any staging is made, so an unreadable song costs no copying.
        const std::string unreadable = CheckSongReads(folder, listing, charts);
        if (!unreadable.empty()) {
            std::fprintf(out, "import: skipped %s: %s\n", folder.c_str(), unreadable.c_str());
            continue;
        }
        const std::string name = ImportFolderName(BaseName(folder));
        const std::string staging = MakeStaging(base);
        if (staging.empty()) {
            std::fprintf(out, "import: skipped %s: cannot make a folder under %s\n", folder.c_str(),
                         TempFolderOf(base).c_str());
            continue;
        }
        const std::string copyError = CopySongFiles(folder, listing, staging);
        // The category folder is made only after a song has copied successfully, and the check is
        // repeated for every song.
        if (!copyError.empty() || !MakeFolders(categoryFolder)) {
            RemoveTree(staging);
            std::fprintf(out, "import: skipped %s: %s\n", folder.c_str(),
                         copyError.empty() ? ("cannot make " + categoryFolder).c_str() : copyError.c_str());
            continue;
        }
        std::string placed;
        std::string why;
        // The loop tries "Name", then "Name (2)", "Name (3)" and so on, up to n = 999. It stops
        // once the song is placed or once a refresh has failed and set why.
        for (int n = 1; n < 1000 && placed.empty() && why.empty(); ++n) {
            const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
            const std::string target = categoryFolder + "/" + candidate;
            if (RenameNoReplace(staging, target)) {
                placed = candidate;
            } else if (errno == EEXIST || errno == ENOTEMPTY) {
                // The same song copied before (a community folder, not a link): refreshed in place.
                const SongFolderListing existing = ListSongFolderFiles(target);
                // A taken name is refreshed only if it holds a community song that is not the
                // game's own, and neither it nor any folder on its path under data is a link.
                // Otherwise the next suffix is tried.
                if (existing.community && !existing.own && !IsSymbolicLink(target) &&
                    IsFolderChainWithoutLinks(base + "/data", categoryName + "/" + candidate)) {
                    if (RefreshSongFolder(staging, target, why)) placed = candidate;
                }
            } else {
                // Any other rename error, for example a permission error, stops trying names at
                // once.
                break;
            }
        }
        // After a successful rename the staging path no longer exists. After a refresh it still
        // holds any subfolders that were not moved. Either way it is removed here.
        RemoveTree(staging);
        if (placed.empty()) {
            std::fprintf(out, "import: skipped %s: %s\n", folder.c_str(),
                         why.empty() ? ("cannot move it into " + categoryFolder).c_str() : why.c_str());
            continue;
        }
        // Syncing the category folder makes the song's new entry durable.
        SyncFolder(categoryFolder);
        ++imported;
        std::fprintf(out, "import: data/%s/%s: %d charts\n", categoryName.c_str(), placed.c_str(), charts);
        // Output is flushed after each song, so progress lines show up as they happen.
        std::fflush(out);
    }
    // The exit code is 0 if at least one song was imported and 1 otherwise.
    return imported > 0 ? 0 : 1;
}
