// Finding a song in a long list: the typed search, the sort orders, the filters, the jump by
// initial letter, the page and the random pick. Plain functions over plain records: the screen
// builds a FinderSong per song from the library and the play history and passes the random number
// in; no kit here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menus/song_select_rules.h"

// The song select's orders. Scan order and title (Shift_JIS bytes) are its first two; the others
// are added after them, so that the cycle starts as before.
enum SongSortOrder {
    kSortScan = 0,
    kSortTitle = 1,
    kSortArtist,
    kSortLevel,        // level of the current part and difficulty, lowest first
    kSortBpm,          // the first number of the BPM text, slowest first
    kSortRate,         // best rate of the current part and difficulty, best first
    kSortLastPlayed,   // most recent first
    kSortOrderCount
};
// The order's name as the screen shows it ("TITLE", "ARTIST", ...).
const char* SortOrderName(int order);
// The next order in the cycle (direction +1 or -1), wrapping.
int CycleSortOrder(int order, int direction);

// What the finder knows of one song, in scan order (the order of order 0).
struct FinderSong {
    SelectEntry entry;
    std::string titleCp932;        // title order compares these bytes
    std::string searchText;        // folded fields, one per line (FoldForSearch)
    std::string artistFolded;      // artist order
    ChartLevels levels{};          // five-button levels in hundredths, 0 = no chart
    std::array<int32_t, 17> rates{};   // player 1's rates in hundredths of a per cent, -1 none
    int32_t bpmHundredths = -1;    // -1 when the BPM text holds no number
    int64_t lastPlayed = 0;        // sortable stamp of the last finished play, 0 never
};
// The folded search text of a song's fields (title, reading, artist, charter, album, genre, folder,
// category; empty ones may be passed).
std::string SongSearchText(const std::vector<std::string_view>& fieldsUtf8);
// The first number of a free-form BPM text in hundredths ("BPM 150-180" gives 15000), -1 for none.
int32_t BpmHundredths(std::string_view bpmText);

// The search and filters the player chose (the order is the screen's SortOrder). With an empty
// query, no filter and order 0 or 1 the list is the song select's own.
struct FinderChoice {
    std::string query;             // as typed, UTF-8
    bool onlyWithChart = false;    // only songs that have the current part and difficulty
    bool onlyUncleared = false;    // only songs whose chart of that part and difficulty has no clear
};
bool FinderNarrows(const FinderChoice& choice);   // a search or a filter is in force

// Case and width folded text for matching: ASCII and Latin-1 letters lower case, full-width Latin
// and signs half-width, the ideographic space a space, hiragana and half-width katakana as
// full-width katakana (voiced marks joined, also when written as separate marks).
std::string FoldForSearch(std::string_view utf8);
// The query's words, folded; empty words are dropped.
std::vector<std::string> SearchWords(std::string_view queryUtf8);
// True when the folded text holds every word (no words: true).
bool HoldsEveryWord(std::string_view foldedText, const std::vector<std::string>& words);

// Every song's index into `songs` in the chosen order (ties keep scan order). chartCode is the
// part and difficulty the level and rate orders use.
std::vector<int> OrderSongs(const std::vector<FinderSong>& songs, int sortOrder, int chartCode);
// The rows shown: `ordered` (from OrderSongs) without the songs the search and filters leave out.
// When `within` is given, only its songs are looked at (a search typed further can only narrow).
std::vector<int> FilterSongs(const std::vector<FinderSong>& songs, const std::vector<int>& ordered,
                             const FinderChoice& choice, int chartCode, const std::vector<int>* within = nullptr);
// True when `query` can only narrow what `before` found (typed on at its end).
bool QueryNarrows(std::string_view before, std::string_view query);

// The initial a row is jumped by: 'A' .. 'Z' for a text that starts with a Latin letter (any case
// or width), '#' for everything else.
char InitialOf(std::string_view utf8);
// The row the jump lands on: the first row of the next (direction +1) or previous (-1) initial
// that the list has, in the cycle # A B .. Z. With 27 stops any letter is at most 13 jumps away.
int JumpToInitial(const std::vector<char>& rowInitials, int cursor, int direction);

// A page of the list: the ten rows from the current one down.
constexpr int kListPageRows = 10;
// The row after moving a page (wrapping like the single steps).
int PageRow(int cursor, int direction, int count);
// A random row other than the current one (the current one when it is the only row).
int RandomRow(int cursor, int count, uint32_t randomValue);
