// The import command (PlektoraVX --root DIR --import SRC... [--into CATEGORY]) for players who want
// a copy of community song folders in the library: each song folder found under the sources is
// checked to read, then copied (hard-linked where the file system allows) into data/CATEGORY/.
// The game reads community folders as they are, so nothing is converted. Every song is copied into
// a staging folder under temp/ and moved into the library whole, so a half-copied song never
// appears; a newer copy of a community song already in the library replaces its files and keeps
// its records.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

constexpr const char* kDefaultImportCategory = "Imported";

// Every song folder found under the sources (recursively; a source may be a song folder itself;
// a folder holding notes.mid, notes.chart or another .chart), in listing order.
std::vector<std::string> FindCommunitySongFolders(const std::vector<std::string>& sources);

// Copies every song folder under the sources into root/data/<category>/<folder name>/ and prints
// one line per song on out: "import: data/CATEGORY/NAME: N charts" or "import: skipped PATH:
// REASON". A folder of that name that is a community song already is refreshed (its records
// stay); any other gets a suffix " (2)", " (3)" ... Returns the exit code: 0 when at least one
// song was imported, 1 when none, 2 when the program folder or the category cannot be used.
int RunImportCommand(const std::string& root, const std::vector<std::string>& sources, const std::string& category,
                     std::FILE* out);
