// Line reader, path lookup, folder listing and atomic writes over POSIX calls.
#include "kit/files.h"

#include "kit/text_encoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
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

std::string Slashes(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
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
    const std::string p = Slashes(path);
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
        std::string next = resolved.empty() || resolved == "/" ? resolved + part : resolved + "/" + part;
        if (!PathExists(next) && part != "." && part != "..") {
            bool found = false;
            if (DIR* d = opendir(base.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (strcasecmp(e->d_name, part.c_str()) == 0) {
                        next = resolved.empty() || resolved == "/" ? resolved + e->d_name : resolved + "/" + e->d_name;
                        found = true;
                        break;
                    }
                }
                closedir(d);
            }
            if (!found) return p;
        }
        resolved = next;
    }
    return resolved;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) f = std::fopen(ResolvePath(path).c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return std::nullopt;
    }
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            std::fclose(f);
            return std::nullopt;
        }
        bytes.append(buf, n);
    }
    std::fclose(f);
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
        struct stat st {};
        entry.isFolder = stat((dir + "/" + entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

bool WriteAll(int fd, const std::string& bytes) {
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

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    const std::string target = ResolvePath(path);
    const std::string temp = target + kAtomicTempSuffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

bool IsAtomicTempName(std::string_view name) {
    const std::string_view suffix = kAtomicTempSuffix;
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

int RemoveStaleTempFiles(const std::string& folder) {
    DIR* d = opendir(ResolvePath(folder).c_str());
    if (d == nullptr) return 0;
    int removed = 0;
    while (dirent* e = readdir(d)) {
        if (IsAtomicTempName(e->d_name) && ::unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

bool MakeFolders(const std::string& path) {
    const std::string p = Slashes(path);
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            const std::string part = p.substr(0, i);
            if (!part.empty() && !PathExists(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return IsFolder(p);
}
