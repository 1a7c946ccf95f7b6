// File access for every layer: the line reader the settings, chart and library files are read
// with, case-insensitive path lookup for song packs made on Windows, folder listing, and writes
// that a crash can never leave half done. No SDL here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Line reader. FileRead_open returns a handle > 0, or 0 when the file cannot be opened.
int FileRead_open(const char* path);
// Copies the next line (without CR LF, at most size - 1 bytes, NUL-terminated) into buffer and
// returns its length; a longer line arrives in pieces that never split a double-byte Shift_JIS
// character. Returns -1 at the end of the file.
int KitFileGets(char* buffer, int size, int handle);
int KitFileEof(int handle);              // 1 when no bytes are left
void KitFileClose(int handle);

// Only "/" separates; every other byte belongs to a name (a "\\" too: it is the second byte of many
// Shift_JIS characters). A path that does not exist exactly is looked up component by component,
// each component exactly first and else without regard to ASCII case. Returns the path as it
// exists, or the input when nothing matches.
std::string ResolvePath(const std::string& path);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
// The most FileRead_open and ReadWholeFile read of one file; a larger file does not open.
constexpr size_t kFileReadMaxBytes = size_t{64} << 20;
// Size of a plain file (looked up like ResolvePath); nullopt when there is none. Lets a reader tell
// a file that is too large from one that is missing.
std::optional<uint64_t> FileSizeBytes(const std::string& path);
// Whole file as bytes; nullopt when it cannot be read. maxBytes guards against absurd files.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = kFileReadMaxBytes);

// Every file the game reads is opened this way: without blocking (a FIFO or a device in place of a
// chart, a picture or a sound would otherwise hold the game in open for ever), refused unless it is
// a plain file, then switched back to blocking reads. Returns the descriptor (the caller closes it)
// or -1. The path is taken as it is (no case-insensitive look-up).
int OpenPlainFileForReading(const std::string& path);
// The same for a file relative to an open folder (openat).
int OpenPlainFileForReadingAt(int folderFd, const std::string& name);
// True when the path names a plain file that can be opened for reading. For libraries that open
// files by name themselves (FFmpeg): checked just before the path is handed over.
bool IsPlainFileForReading(const std::string& path);
// True when the path itself is a symbolic link (not followed).
bool IsSymbolicLink(const std::string& path);

struct FolderEntry {
    std::string name;      // raw bytes as the file system holds them
    bool isFolder = false;
};
// Entries of a folder without "." and "..", sorted case-insensitively by name (the order players
// know from Windows); empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

// The one writer of every file the game writes. The bytes go to a temporary file in the same
// folder (the target's name plus kAtomicTempSuffix), which is flushed to the disk, renamed over the
// target, and the folder flushed too: a crash or a power cut at any moment leaves either the old or
// the new file, never a short one. Returns false, with the old file untouched and no temporary file
// left, when anything fails (full disk, read-only folder, missing folder).
// Whatever already has the temporary name (a file a crash left, a folder, a link planted by a song
// pack) is removed first and the temporary file is made new, never through a link: the writer
// only ever creates the file it names.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
constexpr const char* kAtomicTempSuffix = ".pvx-tmp";
// The writer's scheme for a copy of a file of any size (read in pieces, never whole in memory):
// from must be a plain file; to is written through its temporary name and renamed into place.
bool CopyFileAtomic(const std::string& from, const std::string& to);
// The same writer for files the game keeps inside folders it does not own (community song folders
// under data/, and data/.records/): base ("data") is opened as it is, every folder of relative
// below it must be a real folder, never a link (made when makeFolders), and the file is written
// in the last one. kCache leaves out the flushes: a cache that a crash left short no longer
// matches its chart and is simply made again.
enum class WriteDurability { kFlushed, kCache };
bool WriteFileAtomicBelow(const std::string& base, const std::string& relative, std::string_view bytes,
                          bool makeFolders, WriteDurability durability = WriteDurability::kFlushed);
// Removes base/relative (a file) the same way; false when it was not there or a folder on the way
// is a link.
bool RemoveFileBelow(const std::string& base, const std::string& relative);
// True when every folder of `folders` below base is a real folder (no link on the way).
bool IsFolderChainWithoutLinks(const std::string& base, const std::string& folders);
bool IsAtomicTempName(std::string_view name);
// Deletes the temporary names a crash (or a song pack) left in the folder, not below it, whatever
// they are: files, links (the link, never what it points to), FIFOs, folders with their contents.
// Returns how many. Run at start-up on every folder the game writes into.
int RemoveStaleTempFiles(const std::string& folder);
// The same for a folder already open; the descriptor stays open.
int RemoveStaleTempFilesAt(int folderFd);
// The same in the folder and every folder below it; links to folders below it are not followed.
int RemoveStaleTempFilesBelow(const std::string& folder);
bool MakeFolders(const std::string& path);  // like mkdir -p
