// The file side of the update: the checked extraction of an archive, the removal of a tree and
// the crash-safe installation of the extracted version. No network, no signature, no kit drawing.
#include "update/update_files.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "kit/files.h"

namespace {

namespace fs = std::filesystem;

// A name longer than this makes ReadEntryInfos stop with readable false, so such an archive is
// refused as a whole rather than cut short; the buffer below is one byte longer.
constexpr size_t kEntryNameBytes = 512;
// Cancellation is checked once per block, so after cancel turns true at most one more block of
// this size is written.
constexpr size_t kBlockBytes = 8192;

// A regular folder, not a link to one: removal and moves never follow links out of the tree.
bool IsRealFolder(const fs::path& path) {
    // On any error, including a missing path, symlink_status reports a type that is not directory,
    // so the answer is false.
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() == fs::file_type::directory;
}

// Flushes a folder's entries to the disk. File systems that cannot flush a folder say EINVAL; their
// renames are as durable as they get.
bool SyncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail unless the path is a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // errno is read before close, so a failing close cannot change which error is judged.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// Depth first: every real sub-folder is flushed before the folder holding it. An iteration error
// or a failed flush anywhere gives false.
bool SyncTree(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsRealFolder(it->path()) && !SyncTree(it->path())) return false;
    }
    return !error && SyncFolder(folder.string());
}

// "a/b/c" gives "a/b"; a name without a slash, such as "prog", gives ".".
std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Links to folders are listed as files and not followed. An iteration error ends the listing
// quietly with what was gathered, and the order is whatever directory_iterator yields.
std::vector<TreeNode> ListTree(const fs::path& folder) {
    std::vector<TreeNode> nodes;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        TreeNode node;
        node.name = it->path().filename().string();
        node.isFolder = IsRealFolder(it->path());
        if (node.isFolder) node.children = ListTree(it->path());
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The unique_ptr calls this deleter only when the handle is not null, so a failed unzOpen64 is
// never closed.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// In a ZIP entry, the high byte of "version made by" names the host system, and 3 is Unix. Only
// for Unix entries do the upper 16 bits of the external attributes hold the st_mode bits; other
// entries get 0, so they count as neither links nor executables.
bool IsUnixEntry(const unz_file_info64& info) { return (info.version >> 8) == 3; }
uint32_t UnixMode(const unz_file_info64& info) { return IsUnixEntry(info) ? static_cast<uint32_t>(info.external_fa >> 16) : 0; }

// readable turns true only when the walk reaches the end of the central directory. Any error on
// the way returns the entries read so far with readable false.
std::vector<ArchiveEntryInfo> ReadEntryInfos(unzFile zip, bool& readable) {
    std::vector<ArchiveEntryInfo> entries;
    readable = false;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        char name[kEntryNameBytes + 1] = {};
        // The extra field and the comment are not read, so their buffers are null with length 0.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return entries;
        if (info.size_filename > kEntryNameBytes) return entries;
        ArchiveEntryInfo entry;
        entry.name.assign(name, info.size_filename);
        entry.uncompressedBytes = info.uncompressed_size;
        entry.isSymlink = (UnixMode(info) & S_IFMT) == S_IFLNK;
        // Bit 0 of the general purpose flag marks an encrypted entry.
        entry.isEncrypted = (info.flag & 1u) != 0;
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(zip);
    }
    readable = status == UNZ_END_OF_LIST_OF_FILE;
    return entries;
}

// Writes the current entry's data to path; false on any read, write, size or CRC fault.
bool UnpackCurrentEntry(unzFile zip, const std::string& path, uint64_t declaredBytes, mode_t mode,
                        const std::atomic<bool>* cancel) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    // O_NOFOLLOW refuses a link placed at the last component of the path, and O_TRUNC overwrites
    // any file already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    uint64_t written = 0;
    std::vector<char> block(kBlockBytes);
    while (ok) {
        if (cancel != nullptr && cancel->load()) {
            ok = false;
            break;
        }
        const int n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
        if (n == 0) break;
        // More data than the directory declared fails at once; less data fails in the final check.
        // For declared 10000 bytes, the reads give 8192, then 1808, then 0, so written is 10000.
        if (n < 0 || written + static_cast<uint64_t>(n) > declaredBytes) {
            ok = false;
            break;
        }
        // write may accept fewer bytes than asked, so the loop goes on until the whole block is
        // out. Its break only leaves this loop, and the outer loop then ends because ok is false.
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, block.data() + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += static_cast<int>(w);
        }
        written += static_cast<uint64_t>(n);
    }
    if (fd >= 0) {
        if (ok) ok = ::fchmod(fd, mode) == 0;   // umask would otherwise drop the executable bit
        // On the disk before it is moved into the program folder.
        if (ok) ok = ::fsync(fd) == 0;
        // An error from close also fails the entry, since delayed write errors can show up there.
        if (::close(fd) != 0) ok = false;
    }
    // Closing the entry checks its CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    // ok can hold while fewer bytes than declared arrived, so the count is checked separately.
    return ok && written == declaredBytes;
}

// The name is compared after normalising, so "Top\PlektoraVX" matches too. A folder entry
// "Top/PlektoraVX/" does not match, because of its trailing slash.
bool HasProgramFile(const std::vector<ArchiveEntryInfo>& entries, const std::string& topFolder) {
    const std::string wanted = topFolder + "/" + kProgramFile;
    for (const ArchiveEntryInfo& entry : entries) {
        if (CheckArchiveEntryName(entry.name, topFolder) == wanted) return true;
    }
    return false;
}

}  // namespace

// First pass: the whole directory is read and checked before anything is written. Second pass: the
// directory is walked again in the same order, and entries[i] is taken to describe the i-th file
// visited.
bool ExtractArchive(const std::string& targetFolder, const std::string& archivePath, const std::string& topFolder,
                    const ArchiveLimits& limits, const std::atomic<bool>* cancel) {
    const ZipHandle zip(unzOpen64(archivePath.c_str()));
    if (!zip) return false;
    bool readable = false;
    const std::vector<ArchiveEntryInfo> entries = ReadEntryInfos(zip.get(), readable);
    if (!readable || !CheckArchiveEntries(entries, topFolder, limits) || !HasProgramFile(entries, topFolder))
        return false;

    const std::string programEntry = topFolder + "/" + kProgramFile;
    int status = unzGoToFirstFile(zip.get());
    for (const ArchiveEntryInfo& entry : entries) {
        if (status != UNZ_OK || (cancel != nullptr && cancel->load())) return false;
        // The optional holds a value here because CheckArchiveEntries accepted every name in the
        // first pass.
        const std::string relative = *CheckArchiveEntryName(entry.name, topFolder);
        const std::string path = targetFolder + "/" + relative;
        // A trailing "/" marks a folder entry.
        if (relative.back() == '/') {
            if (!MakeFolders(path)) return false;
        } else {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
            // relative still begins with topFolder, so it is compared with topFolder + "/" +
            // kProgramFile. The program file is given 0755 even when the archive carries no Unix
            // mode.
            const bool executable = relative == programEntry || (UnixMode(info) & 0111) != 0;
            // Parent folders are made even when the archive has no folder entries for them.
            if (!MakeFolders(fs::path(path).parent_path().string())) return false;
            if (!UnpackCurrentEntry(zip.get(), path, entry.uncompressedBytes, executable ? 0755 : 0644, cancel)) return false;
        }
        status = unzGoToNextFile(zip.get());
    }
    // The top folder's own entry lives in targetFolder, so targetFolder is flushed after the tree.
    return SyncTree(targetFolder + "/" + topFolder) && SyncFolder(targetFolder);
}

bool RemoveTree(const std::string& folder) {
    if (!IsRealFolder(folder)) return false;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Dot names are left in place, so the final rmdir then fails and the result is false.
        if (name.front() == '.') continue;
        // Links, including links to folders, go through unlink, so nothing outside the tree is
        // removed.
        if (IsRealFolder(it->path())) {
            if (!RemoveTree(it->path().string())) return false;
        } else if (::unlink(it->path().c_str()) != 0) {
            return false;
        }
    }
    return !error && ::rmdir(folder.c_str()) == 0;
}

namespace {

// PlektoraVX.old becomes another name of the running program (a hard link; a copy where the file
// system has none). The program itself is not touched.
bool BackupProgram(const std::string& programPath, const std::string& backupPath, const InstallFaults& faults) {
    ::unlink(backupPath.c_str());   // an earlier backup, if any
    // A hard link needs only the parent folder flushed, since the data is the running program's
    // own.
    if (!faults.noHardLinks && ::link(programPath.c_str(), backupPath.c_str()) == 0) {
        return SyncFolder(ParentFolder(backupPath));
    }
    struct stat st {};
    // stat follows links and must find a regular file; the copy is limited to kMaxArchiveBytes.
    if (::stat(programPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto bytes = ReadWholeFile(programPath, kMaxArchiveBytes);
    // st_mode & 07777 restores the permission bits, including the executable bit, which the atomic
    // write does not carry.
    return bytes && WriteFileAtomic(backupPath, *bytes) && ::chmod(backupPath.c_str(), st.st_mode & 07777) == 0;
}

bool RunInstallStep(const InstallStep& step, const std::string& extractionFolder, const std::string& programFolder,
                    const InstallFaults& faults) {
    // An empty relative path stands for the base folder itself. For {kMoveFile, "data/a",
    // "data/a"}, from is E + "/data/a" and to is P + "/data/a".
    auto join = [](const std::string& base, const std::string& relative) {
        return relative.empty() ? base : base + "/" + relative;
    };
    const std::string from = join(extractionFolder, step.from);
    const std::string to = join(programFolder, step.to);
    switch (step.kind) {
        case InstallStepKind::kBackupProgram:
            // Here from is relative to the program folder, not to the extraction folder.
            return BackupProgram(join(programFolder, step.from), to, faults);
        case InstallStepKind::kMakeFolder:
            ::mkdir(to.c_str(), 0755);   // may exist already
            return true;
        case InstallStepKind::kMoveFile:
            // rename replaces an existing target in one step, but only within one file system.
            return std::rename(from.c_str(), to.c_str()) == 0;
        case InstallStepKind::kSyncFolder:
            return SyncFolder(to);
        case InstallStepKind::kRemoveFolder:
            // rmdir fails on a folder that is not empty, for example one holding dot names, and
            // that failure stops the installation.
            return ::rmdir(from.c_str()) == 0;
        case InstallStepKind::kReplaceProgram: {
            const std::string staged = join(programFolder, step.from);
            // The staged file sat under temp/, so both its old folder and the program's folder are
            // flushed.
            return std::rename(staged.c_str(), to.c_str()) == 0 && SyncFolder(ParentFolder(to)) &&
                   SyncFolder(ParentFolder(staged));
        }
    }
    // Reached only for a kind value outside the enum's listed members.
    return false;
}

}  // namespace

bool InstallExtractedTree(const std::string& extractionFolder, const std::string& programFolder,
                          const InstallFaults& faults) {
    if (!IsRealFolder(extractionFolder)) return false;
    const std::vector<InstallStep> steps = PlanInstall(ListTree(extractionFolder));
    for (size_t i = 0; i < steps.size(); ++i) {
        // The default of -1 never equals a step index.
        if (static_cast<int>(i) == faults.stopBeforeStep) return false;
        if (!RunInstallStep(steps[i], extractionFolder, programFolder, faults)) return false;
    }
    return true;
}
