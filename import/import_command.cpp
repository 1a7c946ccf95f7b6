// The import command and the scan's conversion of dropped song folders.
#include "import/import_command.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/import_rules.h"
#include "kit/files.h"
#include "kit/text_encoding.h"

namespace {

constexpr const char* kStagingPrefix = "import-";

std::string TempFolderOf(const std::string& root) { return (root.empty() ? std::string(".") : root) + "/temp"; }

// A staging folder left by an interrupted import goes at the next one.
void RemoveStaleStaging(const std::string& root) {
    for (const FolderEntry& e : ListFolder(TempFolderOf(root))) {
        if (!e.isFolder || e.name.rfind(kStagingPrefix, 0) != 0) continue;
        std::error_code ignored;
        std::filesystem::remove_all(TempFolderOf(root) + "/" + e.name, ignored);
    }
}

std::string MakeStaging(const std::string& root) {
    if (!MakeFolders(TempFolderOf(root))) return "";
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

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Walk(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& seen, std::vector<std::string>& found) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!seen.insert({st.st_dev, st.st_ino}).second) return;   // a link back up the tree
    if (HoldsCommunityChart(folder)) {
        found.push_back(folder);
        return;
    }
    for (const FolderEntry& e : ListFolder(folder))
        if (e.isFolder) Walk(folder + "/" + e.name, seen, found);
}

// Moves the staged files into an existing song folder, each only where nothing of that name
// stands; conf.txt goes last, so the song shows only when everything else is in place.
bool MoveStagedInto(const std::string& staging, const std::string& target, std::string& why) {
    std::vector<std::string> files;
    for (const FolderEntry& e : ListFolder(staging)) {
        if (!e.isFolder) {
            if (e.name != "conf.txt") files.push_back(e.name);
            continue;
        }
        for (const FolderEntry& sub : ListFolder(staging + "/" + e.name))
            if (!sub.isFolder) files.push_back(e.name + "/" + sub.name);
    }
    files.push_back("conf.txt");
    for (const std::string& f : files) {
        const size_t slash = f.find('/');
        if (slash != std::string::npos && !MakeFolders(target + "/" + f.substr(0, slash))) {
            why = "cannot make " + f.substr(0, slash);
            return false;
        }
        if (!RenameNoReplace(staging + "/" + f, target + "/" + f)) {
            if (errno == EEXIST && f != "conf.txt") continue;   // the player's own file stays
            why = "cannot move " + f + " into the song folder";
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
    for (std::string source : sources) {
        while (source.size() > 1 && source.back() == '/') source.pop_back();
        Walk(source, seen, found);
    }
    return found;
}

int RunImportCommand(const std::string& root, const std::vector<std::string>& sources, const std::string& category,
                     std::FILE* out, const SongImportOptions& options) {
    const std::string base = root.empty() ? std::string(".") : root;
    if (!IsFolder(base)) {
        std::fprintf(out, "import: no program folder %s\n", base.c_str());
        return 2;
    }
    const std::string categoryName = ImportFolderName(category);
    if (category.empty() || categoryName != category) {
        std::fprintf(out, "import: the category name \"%s\" cannot be a folder name\n", category.c_str());
        return 2;
    }
    const std::string categoryFolder = base + "/data/" + categoryName;
    RemoveStaleStaging(base);

    int imported = 0;
    for (const std::string& source : sources) {
        if (!IsFolder(source)) std::fprintf(out, "import: skipped %s: no such folder\n", source.c_str());
    }
    for (const std::string& folder : FindCommunitySongFolders(sources)) {
        const std::string name = ImportFolderName(BaseName(folder));
        const std::string staging = MakeStaging(base);
        if (staging.empty()) {
            std::fprintf(out, "import: skipped %s: cannot make a folder under %s\n", folder.c_str(),
                         TempFolderOf(base).c_str());
            continue;
        }
        const SongImportResult result = ConvertCommunitySong(folder, staging, name, options);
        for (const std::string& note : result.notes) std::fprintf(out, "import: note %s: %s\n", folder.c_str(), note.c_str());
        if (!result.ok) {
            RemoveTree(staging);
            std::fprintf(out, "import: skipped %s: %s\n", folder.c_str(), result.reason.c_str());
            continue;
        }
        if (!MakeFolders(categoryFolder)) {
            RemoveTree(staging);
            std::fprintf(out, "import: skipped %s: cannot make %s\n", folder.c_str(), categoryFolder.c_str());
            continue;
        }
        std::string placed;
        for (int n = 1; n < 1000 && placed.empty(); ++n) {
            const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
            if (RenameNoReplace(staging, categoryFolder + "/" + candidate)) placed = candidate;
            else if (errno != EEXIST && errno != ENOTEMPTY) break;
        }
        if (placed.empty()) {
            RemoveTree(staging);
            std::fprintf(out, "import: skipped %s: cannot move it into %s\n", folder.c_str(), categoryFolder.c_str());
            continue;
        }
        SyncFolder(categoryFolder);
        ++imported;
        std::fprintf(out, "import: data/%s/%s: %d charts\n", categoryName.c_str(), placed.c_str(), result.charts);
        std::fflush(out);
    }
    return imported > 0 ? 0 : 1;
}

int ImportDroppedSongs(const std::string& root, const std::function<void(int, int)>& progress) {
    const std::string base = root.empty() ? std::string(".") : root;
    const std::string data = base + "/data/";
    std::vector<std::pair<std::string, std::string>> songs;   // folder, its name
    for (const FolderEntry& category : ListFolder(data)) {
        if (!category.isFolder) continue;
        for (const FolderEntry& song : ListFolder(data + category.name)) {
            if (!song.isFolder) continue;
            const std::string folder = data + category.name + "/" + song.name;
            if (IsDroppedSongFolder(InspectSongFolder(folder))) songs.emplace_back(folder, song.name);
        }
    }
    if (songs.empty()) return 0;
    RemoveStaleStaging(base);
    int converted = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        if (progress) progress(static_cast<int>(i), static_cast<int>(songs.size()));
        const auto& [folder, name] = songs[i];
        const std::string staging = MakeStaging(base);
        if (staging.empty()) break;
        const SongImportResult result = ConvertCommunitySong(folder, staging, name);
        std::string why = result.reason;
        if (result.ok && MoveStagedInto(staging, folder, why)) {
            ++converted;
            std::fprintf(stderr, "import: %s: %d charts\n", folder.c_str(), result.charts);
        } else {
            std::fprintf(stderr, "import: skipped %s: %s\n", folder.c_str(), why.c_str());
        }
        RemoveTree(staging);
    }
    if (progress) progress(static_cast<int>(songs.size()), static_cast<int>(songs.size()));
    return converted;
}
