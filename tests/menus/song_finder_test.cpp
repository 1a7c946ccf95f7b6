// The song finder's rules: search matching (case, width, several words, kana), the sort orders,
// the filters, the jump by initial, the page and the random pick. Expected values worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/song_finder.h"

namespace {

struct SearchCase {
    const char* title;
    const char* artist;
    const char* folder;
    const char* query;
    bool found;
};

TEST(SongSearch, MatchesEveryWordIgnoringCaseWidthAndKana) {
    const SearchCase cases[] = {
        {"Midnight Drive", "", "f", "midnight", true},
        {"Midnight Drive", "", "f", "MIDNIGHT", true},                       // case
        {"Midnight Drive", "", "f", "ｍｉｄｎｉｇｈｔ", true},               // full-width query
        {"ＭＩＤＮＩＧＨＴ　ＤＲＩＶＥ", "", "f", "midnight drive", true},  // full-width title
        {"Midnight Drive", "", "f", "drive midnight", true},                 // words in any order
        {"Midnight Drive", "", "f", "midnight　drive", true},               // ideographic space
        {"Midnight Drive", "", "f", "midnight rain", false},                 // one word missing
        {"Midnight Drive", "", "f", "  ", true},                             // no words: everything
        {"夜のドライブ", "", "f", "どらいぶ", true},                         // hiragana finds katakana
        {"よるのうた", "", "f", "ヨル", true},                               // and the other way
        {"ﾄﾞﾗｲﾌﾞ", "", "f", "ドライブ", true},                              // half-width katakana
        {"ト\u3099ライフ\u3099", "", "f", "ドライブ", true},                // separate voiced marks
        {"ﾊﾟﾚｰﾄﾞ", "", "f", "パレード", true},                             // half-voiced mark
        {"ドライブ", "", "f", "トライフ", false},                            // voiced is not plain
        {"Café Nuit", "", "f", "CAFÉ", true},                                // Latin-1 letters
        {"Song", "The Band", "f", "band", true},                             // artist
        {"mid", "night", "f", "midnight", false},                            // never across fields
        {"Song", "", "song_042", "042", true},                               // folder name
    };
    for (const SearchCase& c : cases) {
        const std::string text = SongSearchText({c.title, c.artist, c.folder});
        EXPECT_EQ(HoldsEveryWord(text, SearchWords(c.query)), c.found)
            << "title " << c.title << " artist " << c.artist << " query '" << c.query << "'";
    }
}

TEST(SongSearch, TypingOnOnlyNarrows) {
    EXPECT_TRUE(QueryNarrows("mid", "midn"));
    EXPECT_TRUE(QueryNarrows("mid", "mid night"));
    EXPECT_TRUE(QueryNarrows("", "a"));
    EXPECT_FALSE(QueryNarrows("midn", "mid"));   // a deleted letter widens
    EXPECT_FALSE(QueryNarrows("mid", "xmid"));
}

TEST(SongSearch, BpmTextsGiveTheirFirstNumber) {
    const struct {
        const char* text;
        int32_t hundredths;
    } cases[] = {{"120", 12000}, {"BPM 150-180", 15000}, {"97.5", 9750}, {"１８０", 18000}, {"??", -1}, {"", -1},
                 {"140.25", 14025}};
    for (const auto& c : cases) EXPECT_EQ(BpmHundredths(c.text), c.hundredths) << c.text;
}

// Five songs in scan order, each with what the orders sort by.
std::vector<FinderSong> SortSongs() {
    struct Row {
        const char* title;
        const char* artist;
        int32_t levelExpG;    // ExpG5, chart code 13
        int32_t rateExpG;
        const char* bpm;
        int64_t lastPlayed;
    };
    const Row rows[] = {
        {"beta", "Zed", 700, 8000, "140", 0},
        {"Alpha", "", 0, -1, "??", 20261201},
        {"Gamma", "abba", 550, -1, "90", 20261214},
        {"alpha", "ABBA", 700, 9500, "200", 20261101},
        {"Delta", "yes", 300, 0, "140", 0},
    };
    std::vector<FinderSong> songs;
    for (int i = 0; i < 5; ++i) {
        FinderSong s;
        s.entry = {0, i};
        s.titleCp932 = rows[i].title;
        s.artistFolded = FoldForSearch(rows[i].artist);
        s.levels[13] = rows[i].levelExpG;
        s.rates.fill(-1);
        s.rates[13] = rows[i].rateExpG;
        s.bpmHundredths = BpmHundredths(rows[i].bpm);
        s.lastPlayed = rows[i].lastPlayed;
        s.searchText = SongSearchText({rows[i].title, rows[i].artist});
        songs.push_back(s);
    }
    return songs;
}

TEST(SongSort, EachOrderAsWorkedOutByHand) {
    const std::vector<FinderSong> songs = SortSongs();
    const struct {
        int order;
        std::vector<int> want;
    } cases[] = {
        {kSortScan, {0, 1, 2, 3, 4}},
        {kSortTitle, {1, 4, 2, 3, 0}},        // bytes: upper case before lower case
        {kSortArtist, {2, 3, 4, 0, 1}},       // abba (Gamma), ABBA (alpha) by title, yes, Zed; no artist last
        {kSortLevel, {4, 2, 0, 3, 1}},        // 3.00, 5.50, 7.00 twice in scan order; no chart last
        {kSortBpm, {2, 0, 4, 3, 1}},          // 90, 140 twice in scan order, 200; no number last
        {kSortRate, {3, 0, 4, 1, 2}},         // 95.00, 80.00, 0.00; no chart and no record last
        {kSortLastPlayed, {2, 1, 3, 0, 4}},   // latest first; never played last in scan order
    };
    for (const auto& c : cases) EXPECT_EQ(OrderSongs(songs, c.order, 13), c.want) << SortOrderName(c.order);
}

TEST(SongSort, CycleRunsThroughEveryOrderAndBeginsAsBefore) {
    EXPECT_EQ(CycleSortOrder(kSortScan, 1), kSortTitle);
    EXPECT_EQ(CycleSortOrder(kSortTitle, 1), kSortArtist);
    EXPECT_EQ(CycleSortOrder(kSortLastPlayed, 1), kSortScan);
    EXPECT_EQ(CycleSortOrder(kSortScan, -1), kSortLastPlayed);
}

TEST(SongFilter, ChartAndClearFiltersAndTheSearchTogether) {
    const std::vector<FinderSong> songs = SortSongs();
    const std::vector<int> scan = OrderSongs(songs, kSortScan, 13);
    const struct {
        const char* query;
        bool withChart, uncleared;
        std::vector<int> want;
    } cases[] = {
        {"", false, false, {0, 1, 2, 3, 4}},
        {"", true, false, {0, 2, 3, 4}},       // Alpha has no ExpG chart
        {"", false, true, {1, 2, 4}},          // beta and alpha cleared; Alpha has no chart to clear
        {"", true, true, {2, 4}},
        {"ALPHA", false, false, {1, 3}},
        {"alpha abba", true, false, {3}},
    };
    for (const auto& c : cases) {
        FinderChoice choice;
        choice.query = c.query;
        choice.onlyWithChart = c.withChart;
        choice.onlyUncleared = c.uncleared;
        EXPECT_EQ(FilterSongs(songs, scan, choice, 13), c.want) << c.query << " " << c.withChart << c.uncleared;
    }
    FinderChoice narrowed;
    narrowed.query = "alpha a";
    const std::vector<int> before = {1, 3};
    EXPECT_EQ(FilterSongs(songs, scan, narrowed, 13, &before), (std::vector<int>{1, 3}));
    narrowed.query = "alpha abba";
    EXPECT_EQ(FilterSongs(songs, scan, narrowed, 13, &before), (std::vector<int>{3}));
}

TEST(SongJump, InitialsAndTheNextOrPreviousLetter) {
    const struct {
        const char* text;
        char initial;
    } initials[] = {{"apple", 'A'}, {"Zebra", 'Z'}, {"ｂｅｅ", 'B'}, {"  cat", 'C'}, {"7 seas", '#'}, {"夜", '#'},
                    {"", '#'}, {"Éclair", '#'}};
    for (const auto& c : initials) EXPECT_EQ(InitialOf(c.text), c.initial) << c.text;

    // Rows: # # A A B D D Z
    const std::vector<char> rows = {'#', '#', 'A', 'A', 'B', 'D', 'D', 'Z'};
    const struct {
        int cursor, direction, want;
    } jumps[] = {
        {0, 1, 2}, {1, 1, 2}, {2, 1, 4}, {3, 1, 4}, {4, 1, 5}, {6, 1, 7},
        {7, 1, 0},                       // Z wraps to #
        {0, -1, 7},                      // # back to Z
        {6, -1, 4}, {5, -1, 4}, {4, -1, 2}, {3, -1, 0},
    };
    for (const auto& j : jumps) EXPECT_EQ(JumpToInitial(rows, j.cursor, j.direction), j.want) << j.cursor << " " << j.direction;

    // Every letter and # present: any of them is at most 13 jumps from any other.
    std::vector<char> full = {'#'};
    for (char c = 'A'; c <= 'Z'; ++c) full.push_back(c);
    int worst = 0;
    for (int from = 0; from < 27; ++from) {
        for (int to = 0; to < 27; ++to) {
            int best = 99;
            for (const int direction : {1, -1}) {
                int at = from, presses = 0;
                while (at != to && presses < 30) {
                    at = JumpToInitial(full, at, direction);
                    ++presses;
                }
                best = std::min(best, presses);
            }
            worst = std::max(worst, best);
        }
    }
    EXPECT_EQ(worst, 13);
}

TEST(SongJump, PagesAndRandomRows) {
    EXPECT_EQ(PageRow(0, 1, 100), 10);
    EXPECT_EQ(PageRow(95, 1, 100), 5);
    EXPECT_EQ(PageRow(3, -1, 100), 93);
    EXPECT_EQ(PageRow(0, 1, 1), 0);
    for (uint32_t r = 0; r < 50; ++r) {
        const int row = RandomRow(4, 10, r);
        EXPECT_NE(row, 4);
        EXPECT_GE(row, 0);
        EXPECT_LT(row, 10);
    }
    EXPECT_EQ(RandomRow(0, 1, 12345), 0);
    EXPECT_EQ(RandomRow(0, 2, 7), 1);
}

}  // namespace
