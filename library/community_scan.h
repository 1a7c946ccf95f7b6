// The library scan's part for community song folders: finding them at any depth below a category,
// deciding where their records go, and reading one of them (from its .info caches when they match
// the chart and song.ini, else from the chart itself, writing the caches anew). No SDL here.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "library/song_library.h"

// A folder below a category that holds neither a song of ours nor a community chart is searched
// for community song folders (Artist/Album/Song trees), at most this deep below the category.
constexpr int kCommunityTreeMaxDepth = 8;
constexpr size_t kCommunityTreeMaxFolders = 200000;

struct NestedSongFolder {
    std::string relative;   // below the category, "/" between the folders
};
// Adds the community song folders below dataPath/category/relative (not that folder itself) in
// listing order, depth first. Links are followed (their songs are read, never written); a folder
// reached twice (a link back up the tree) is searched once. Stops early when cancel is set.
void FindNestedCommunityFolders(const std::string& dataPath, const std::string& category, const std::string& relative,
                                std::vector<NestedSongFolder>& found, const std::atomic<bool>& cancel);

// Whether the game may write into the song folder dataPath/category/song: no link on the way from
// data/ and a folder it can write. Otherwise song.recordFolder becomes data/.records/...
void ChooseRecordFolder(const std::string& dataPath, const std::string& category, SongEntry& song);

// Reads the community song folder into song (folderName and recordFolder set): levels, texts and
// radar values from its .info caches, or from the chart and song.ini when the caches do not match
// them (then the caches are written anew), and both players' records. Returns "" or, for a folder
// that does not read and has not been reported since it last changed, "data/CATEGORY/SONG: why".
std::string ReadCommunitySong(const std::string& dataPath, const std::string& category, SongEntry& song);

// Rewrites a community chart's .info from the library (the editor, the chart statistics), keeping
// the lines that tie it to its chart, without following a link.
bool WriteCommunityInfoFile(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                            const std::string& root);
