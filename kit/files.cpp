// Line reader, path lookup, folder listing and atomic writes over POSIX calls.
#include "kit/files.h"

#include "kit/text_encoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct OpenFile {
    std::string bytes;
    size_t pos = 0;
};
std::map<int, OpenFile> g_files;
int g_nextFile = 1;

// The entry of folder `base` whose name matches `part` without regard to ASCII case; the first in
// byte order when several do, so the choice never depends on the listing order. Empty when none.
std::string FindNameIgnoringCase(const std::string& base, const std::string& part) {
    std::string best;
    if (DIR* d = opendir(base.c_str())) {
        while (dirent* e = readdir(d)) {
            if (SameNameIgnoringAsciiCase(e->d_name, part) && (best.empty() || best > e->d_name)) best = e->d_name;
        }
        closedir(d);
    }
    return best;
}

}  // namespace

int FileRead_open(const char* path) {
    if (path == nullptr) return 0;
    auto bytes = ReadWholeFile(ResolvePath(path));
    if (!bytes) return 0;
    const int handle = g_nextFile++;
    g_files[handle].bytes = std::move(*bytes);
    return handle;
}

int KitFileGets(char* buffer, int size, int handle) {
    auto it = g_files.find(handle);
    if (it == g_files.end() || buffer == nullptr || size <= 0) return -1;
    if (size < 2) {
        // Room for the terminating NUL only: no byte could ever be delivered, so the file ends here
        // rather than returning empty pieces for ever.
        buffer[0] = '\0';
        return -1;
    }
    OpenFile& f = it->second;
    if (f.pos >= f.bytes.size()) {
        buffer[0] = '\0';
        return -1;
    }
    const size_t start = f.pos;
    size_t end = f.bytes.find('\n', start);
    const bool hasNewline = end != std::string::npos;
    if (!hasNewline) end = f.bytes.size();
    size_t lineEnd = end;
    if (lineEnd > start && f.bytes[lineEnd - 1] == '\r') --lineEnd;
    const size_t limit = static_cast<size_t>(size - 1);
    size_t take = lineEnd - start;
    if (take > limit) {
        take = Cp932PrefixLength(std::string_view(f.bytes).substr(start, lineEnd - start), limit);
        if (take == 0) take = 1;  // size 2 with a double-byte char: never stall
        f.pos = start + take;
    } else {
        f.pos = hasNewline ? end + 1 : end;
    }
    std::memcpy(buffer, f.bytes.data() + start, take);
    buffer[take] = '\0';
    return static_cast<int>(take);
}

int KitFileEof(int handle) {
    auto it = g_files.find(handle);
    if (it == g_files.end()) return 1;
    return it->second.pos >= it->second.bytes.size() ? 1 : 0;
}

void KitFileClose(int handle) { g_files.erase(handle); }

bool PathExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ResolvePath(const std::string& path) {
    // Only "/" separates: a name's own bytes stay as they are, so the second byte 0x5C of a
    // Shift_JIS character (ソ, 表, 能, ...) never splits a folder name.
    const std::string& p = path;
    if (p.empty() || PathExists(p)) return p;
    std::string resolved;
    size_t i = 0;
    if (p[0] == '/') {
        resolved = "/";
        i = 1;
    }
    while (i <= p.size()) {
        size_t slash = p.find('/', i);
        if (slash == std::string::npos) slash = p.size();
        const std::string part = p.substr(i, slash - i);
        i = slash + 1;
        if (part.empty()) continue;
        const std::string base = resolved.empty() ? "." : resolved;
        const std::string prefix = resolved.empty() || resolved == "/" ? resolved : resolved + "/";
        std::string next = prefix + part;
        if (!PathExists(next) && part != "." && part != "..") {
            const std::string found = FindNameIgnoringCase(base, part);
            if (found.empty()) return p;
            next = prefix + found;
        }
        resolved = next;
    }
    return resolved;
}

std::optional<uint64_t> FileSizeBytes(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && stat(ResolvePath(path).c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

namespace {

// Non-blocking open, plain files only, then blocking reads again (see the header).
int KeepPlainFileOnly(int fd) {
    if (fd < 0) return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr int kReadOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

int OpenPlainFileForReading(const std::string& path) { return KeepPlainFileOnly(::open(path.c_str(), kReadOpenFlags)); }

int OpenPlainFileForReadingAt(int folderFd, const std::string& name) {
    return KeepPlainFileOnly(::openat(folderFd, name.c_str(), kReadOpenFlags));
}

bool IsPlainFileForReading(const std::string& path) {
    const int fd = OpenPlainFileForReading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    int fd = OpenPlainFileForReading(path);
    if (fd < 0) fd = OpenPlainFileForReading(ResolvePath(path));
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
    std::vector<FolderEntry> entries;
    const std::string dir = ResolvePath(path);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return entries;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        FolderEntry entry;
        entry.name = e->d_name;
        // The listing tells most entry types; only a link (followed, as opening it would) or a file
        // system that gives no type needs a stat.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            entry.isFolder = stat((dir + "/" + entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.isFolder = e->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
    }
    closedir(d);
    std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Deep enough for any folder a song pack or a crash leaves; deeper trees are left alone rather than
// exhausting descriptors.
constexpr int kMaxRemovalDepth = 32;

bool RemoveFolderContents(int fd, int depth);

// Removes the entry `name` of the folder open as folderFd (AT_FDCWD for the working folder),
// whatever it is; a folder goes with its contents. Links are removed, never followed. True when
// the name is gone (or was never there).
bool RemoveAnyType(int folderFd, const std::string& name, int depth = 0) {
    if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= kMaxRemovalDepth) return false;
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    RemoveFolderContents(fd, depth + 1);
    ::close(fd);
    return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

std::vector<std::string> EntryNames(int fd) {
    std::vector<std::string> names;
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* d = ::fdopendir(listFd);
    if (d == nullptr) {
        ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

bool RemoveFolderContents(int fd, int depth) {
    bool all = true;
    for (const std::string& name : EntryNames(fd)) all &= RemoveAnyType(fd, name, depth);
    return all;
}

// Temporary names in the folder open as fd and in every real folder below it.
int RemoveStaleTempsInTree(int fd, int depth) {
    int removed = 0;
    for (const std::string& name : EntryNames(fd)) {
        if (IsAtomicTempName(name)) {
            if (RemoveAnyType(fd, name)) ++removed;
            continue;
        }
        if (depth >= kMaxRemovalDepth) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (sub < 0) continue;
        removed += RemoveStaleTempsInTree(sub, depth + 1);
        ::close(sub);
    }
    return removed;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    const std::string target = ResolvePath(path);
    const std::string temp = target + kAtomicTempSuffix;
    // O_EXCL with O_NOFOLLOW: the name must be new, so a link planted under it is never followed.
    RemoveAnyType(AT_FDCWD, temp);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A full disk shows in write, in fsync or (on some file systems) only in close.
    const bool flushed = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !flushed || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is only durable once the folder is flushed. Some file systems cannot flush a
    // folder (EINVAL); the new file is in place by now, so that is no failure of the write.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

namespace {

// Opens base, then every folder of `folders` ("a/b/c", may be empty) below it without following a
// link; missing folders are made when makeFolders. Returns the last folder's descriptor or -1.
int OpenFolderChainNoLinks(const std::string& base, const std::string& folders, bool makeFolders) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t pos = 0;
    while (fd >= 0 && pos < folders.size()) {
        size_t slash = folders.find('/', pos);
        if (slash == std::string::npos) slash = folders.size();
        const std::string part = folders.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            ::close(fd);
            return -1;
        }
        int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && makeFolders && ::mkdirat(fd, part.c_str(), 0755) == 0)
            next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

bool WriteFileAtomicBelow(const std::string& base, const std::string& relative, std::string_view bytes,
                          bool makeFolders, WriteDurability durability) {
    const size_t slash = relative.find_last_of('/');
    const std::string folders = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    const int folder = OpenFolderChainNoLinks(base, folders, makeFolders);
    if (folder < 0) return false;
    const std::string temp = name + kAtomicTempSuffix;
    RemoveAnyType(folder, temp);
    const int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        const bool flushed = WriteAll(fd, bytes) && (durability == WriteDurability::kCache || ::fsync(fd) == 0);
        // renameat replaces whatever has the name (a link too) and never follows it.
        ok = ::close(fd) == 0 && flushed && ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
        if (!ok) ::unlinkat(folder, temp.c_str(), 0);
        else if (durability == WriteDurability::kFlushed) ::fsync(folder);
    }
    ::close(folder);
    return ok;
}

bool RemoveFileBelow(const std::string& base, const std::string& relative) {
    const size_t slash = relative.find_last_of('/');
    const std::string folders = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const int folder = OpenFolderChainNoLinks(base, folders, false);
    if (folder < 0) return false;
    const bool removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(folder);
    return removed;
}

bool IsFolderChainWithoutLinks(const std::string& base, const std::string& folders) {
    const int fd = OpenFolderChainNoLinks(base, folders, false);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool CopyFileAtomic(const std::string& from, const std::string& to) {
    const int in = OpenPlainFileForReading(from);
    if (in < 0) return false;
    const std::string temp = to + kAtomicTempSuffix;
    RemoveAnyType(AT_FDCWD, temp);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)));
    }
    ::close(in);
    ok = ok && ::fsync(out) == 0;
    if (::close(out) != 0 || !ok || std::rename(temp.c_str(), to.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool IsAtomicTempName(std::string_view name) {
    const std::string_view suffix = kAtomicTempSuffix;
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

int RemoveStaleTempFilesAt(int folderFd) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* d = ::fdopendir(listFd);
    if (d == nullptr) {
        ::close(listFd);
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        if (IsAtomicTempName(e->d_name)) stale.emplace_back(e->d_name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : stale) {
        if (RemoveAnyType(folderFd, name)) ++removed;
    }
    return removed;
}

int RemoveStaleTempFiles(const std::string& folder) {
    const int fd = ::open(ResolvePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = RemoveStaleTempFilesAt(fd);
    ::close(fd);
    return removed;
}

int RemoveStaleTempFilesBelow(const std::string& folder) {
    const int fd = ::open(ResolvePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = RemoveStaleTempsInTree(fd, 0);
    ::close(fd);
    return removed;
}

bool MakeFolders(const std::string& path) {
    const std::string& p = path;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            const std::string part = p.substr(0, i);
            if (!part.empty() && !PathExists(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return IsFolder(p);
}
