// The importer's two doors: the command line (PlektoraVX --root DIR --import SRC... [--into
// CATEGORY]) and the start-up scan, which converts community song folders dropped into data/.
// Every song is converted in a staging folder under temp/ and moved into the library whole, so a
// half-converted song never appears; an existing song folder is never overwritten.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "import/song_import.h"

constexpr const char* kDefaultImportCategory = "Imported";

// Every song folder found under the sources (recursively; a source may be a song folder itself),
// in listing order.
std::vector<std::string> FindCommunitySongFolders(const std::vector<std::string>& sources);

// Converts every song folder under the sources into root/data/<category>/<folder name>/ (a suffix
// " (2)", " (3)" ... when the name is taken) and prints one line per song on out:
// "import: data/CATEGORY/NAME: N charts" or "import: skipped PATH: REASON". Returns the exit
// code: 0 when at least one song was imported, 1 when none, 2 when the program folder or the
// category cannot be used.
int RunImportCommand(const std::string& root, const std::vector<std::string>& sources, const std::string& category,
                     std::FILE* out, const SongImportOptions& options = {});

// The scan's part: every folder data/<category>/<song>/ under root that holds a community chart
// and none of our .dat charts is converted in place (the community files stay). progress(done,
// total) is called before each song and once at the end. Returns the number of songs converted.
int ImportDroppedSongs(const std::string& root, const std::function<void(int, int)>& progress);
