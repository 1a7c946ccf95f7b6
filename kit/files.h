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

// "\" and "/" both separate; a path that does not exist exactly is looked up case-insensitively,
// component by component. Returns the path as it exists, or the input (with "/") when nothing matches.
std::string ResolvePath(const std::string& path);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
// Whole file as bytes; nullopt when it cannot be read. maxBytes guards against absurd files.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20);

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
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
constexpr const char* kAtomicTempSuffix = ".pvx-tmp";
bool IsAtomicTempName(std::string_view name);
// Deletes the temporary files a crash left in the folder (not below it); returns how many. Run at
// start-up on every folder the game writes into.
int RemoveStaleTempFiles(const std::string& folder);
bool MakeFolders(const std::string& path);  // like mkdir -p
