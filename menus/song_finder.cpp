// Search, orders, filters, jumps and the random pick of the song select. No kit here.
#include "menus/song_finder.h"

#include <algorithm>
#include <numeric>

namespace {

// ---- UTF-8 ----

// Decodes one code point at i (advancing i); a broken byte stands for itself as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // Reads the sequence length from the lead byte: for example 0xE3 gives (0xE3 >> 4) == 14, so 3
    // bytes. A stray continuation byte, a byte of 0xF8 or above, or a sequence cut short by the
    // end of the text gives length 0 or overruns; then only one byte is consumed, so the following
    // bytes are each read again as a lead byte.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps only the payload bits of the lead byte; each continuation byte then adds six more
    // bits.
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        // A byte that is not of the form 10xxxxxx ends the sequence early: only the lead byte is
        // consumed and the bad byte is read next as a start of its own.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += length;
    return cp;
}

// Writes the shortest of the four UTF-8 forms that fits: for example U+30AB (カ) gives E3 82 AB.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---- Folding ----

// Half-width katakana U+FF66 .. U+FF9D as full-width katakana.
constexpr char16_t kHalfWidthKana[] = {
    0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3,   // ｦ ｧ .. ｯ
    0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1,   // ｰ ｱ .. ｹ
    0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6,   // ｺ .. ﾃ
    0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8,   // ﾄ .. ﾍ
    0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,   // ﾎ .. ﾗ
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3,                                   // ﾘ .. ﾝ
};

// The katakana with a voiced (+1) and, for ハ行, a half-voiced (+2) form.
bool TakesVoicedMark(char32_t k) {
    // From カ to ヂ the plain kana sit at even offsets, each followed by its voiced form, so カ + 1
    // is ガ.
    if (k >= 0x30AB && k <= 0x30C2) return (k - 0x30AB) % 2 == 0;   // カ .. ヂ: カ キ ク ケ コ サ .. チ
    if (k == 0x30C4 || k == 0x30C6 || k == 0x30C8) return true;        // ツ テ ト
    // The ハ row steps by three (ハ バ パ), so the plain form takes +1 for the voiced mark and +2 for
    // the half-voiced mark.
    return k >= 0x30CF && k <= 0x30DD && (k - 0x30CF) % 3 == 0;       // ハ ヒ フ ヘ ホ
}
bool TakesHalfVoicedMark(char32_t k) { return k >= 0x30CF && k <= 0x30DD && (k - 0x30CF) % 3 == 0; }

// Full-width Latin is shifted down to ASCII and folded again, so Ａ (U+FF21) becomes 'A' and then
// 'a'; 0xD7 (the multiplication sign) is left out of the Latin-1 capitals.
char32_t FoldCodePoint(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp >= 0xFF01 && cp <= 0xFF5E) return FoldCodePoint(cp - 0xFEE0);   // full-width Latin and signs
    if (cp == 0x3000) return ' ';
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;          // Latin-1 capitals
    if (cp >= 0x3041 && cp <= 0x3096) return cp + 0x60;                    // hiragana -> katakana
    if (cp == 0x309D || cp == 0x309E) return cp + 0x60;                    // ゝ ゞ -> ヽ ヾ
    if (cp >= 0xFF66 && cp <= 0xFF9D) return kHalfWidthKana[cp - 0xFF66];
    return cp;
}

}  // namespace

// Marks are joined to the folded form of the letter before them, so hiragana か + U+3099,
// half-width ｶﾞ and full-width ガ all end as the one code point ガ. Trace of ｶﾞ: ｶ folds through the
// table to カ and is written at lastAt; ﾞ is voiced and カ takes the mark, so カ is cut off and ガ is
// written in its place.
std::string FoldForSearch(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char32_t last = 0;      // the last code point written, for joining a voiced mark to it
    size_t lastAt = 0;      // where it starts in out
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        const bool voiced = cp == 0x3099 || cp == 0xFF9E || cp == 0x309B;
        const bool halfVoiced = cp == 0x309A || cp == 0xFF9F || cp == 0x309C;
        if ((voiced && (TakesVoicedMark(last) || last == 0x30A6)) || (halfVoiced && TakesHalfVoicedMark(last))) {
            const char32_t joined = last == 0x30A6 ? 0x30F4 : last + (voiced ? 1 : 2);   // ウ゛ is ヴ
            // Drops the bytes of the previous code point so that the joined form replaces it.
            out.resize(lastAt);
            AppendUtf8(out, joined);
            // Clearing last means that a second mark in a row cannot join again; it is written as
            // a mark on its own.
            last = 0;
            continue;
        }
        char32_t folded = FoldCodePoint(cp);
        // A mark that joined nothing is turned into its spacing form, so that all three spellings
        // of a lone mark match each other.
        if (folded == 0xFF9E || folded == 0x3099) folded = 0x309B;   // a mark on its own
        if (folded == 0xFF9F || folded == 0x309A) folded = 0x309C;
        lastAt = out.size();
        AppendUtf8(out, folded);
        last = folded;
    }
    return out;
}

// Splits after folding, so the ideographic space also separates words. Empty pieces from repeated
// or trailing separators are dropped: "ab  c " gives {"ab", "c"}.
std::vector<std::string> SearchWords(std::string_view queryUtf8) {
    const std::string folded = FoldForSearch(queryUtf8);
    std::vector<std::string> words;
    size_t start = 0;
    // The test is <= and start moves to end + 1, so the last piece is taken even when no separator
    // follows it.
    while (start <= folded.size()) {
        size_t end = folded.find_first_of(" \t\n", start);
        if (end == std::string::npos) end = folded.size();
        if (end > start) words.push_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool HoldsEveryWord(std::string_view foldedText, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // A plain substring test: the words may appear in any order and may overlap.
        if (foldedText.find(word) == std::string_view::npos) return false;
    }
    return true;
}

bool QueryNarrows(std::string_view before, std::string_view query) {
    // A byte prefix test: "ab" then "abc" or "ab c" narrows, but any deletion or any change inside
    // the text does not.
    return query.size() >= before.size() && query.substr(0, before.size()) == before;
}

std::string SongSearchText(const std::vector<std::string_view>& fieldsUtf8) {
    std::string joined;
    for (const std::string_view field : fieldsUtf8) {
        if (field.empty()) continue;
        joined.append(field);
        // '\n' is one of the separators in SearchWords, so no word contains it and a find cannot
        // span two fields.
        joined += '\n';   // a word never matches across two fields
    }
    return FoldForSearch(joined);
}

int32_t BpmHundredths(std::string_view text) {
    // Folding first lets full-width digits count. For "BPM 150-180" the first digit is the '1',
    // the digits stop at '-', and 150 * 100 gives 15000.
    const std::string folded = FoldForSearch(text);
    const size_t first = folded.find_first_of("0123456789");
    if (first == std::string::npos) return -1;
    int64_t value = 0;
    size_t i = first;
    // Digit reading stops once the value reaches 1000000; any digits left after that are not read
    // as a fraction either, and the result is clamped to INT32_MAX.
    for (; i < folded.size() && folded[i] >= '0' && folded[i] <= '9' && value < 1000000; ++i) {
        value = value * 10 + (folded[i] - '0');
    }
    value *= 100;
    // At most two decimals are read: "128.5" gives 12800 + 50 = 12850, and "128.55" gives 12855.
    if (i + 1 < folded.size() && folded[i] == '.' && folded[i + 1] >= '0' && folded[i + 1] <= '9') {
        value += (folded[i + 1] - '0') * 10;
        if (i + 2 < folded.size() && folded[i + 2] >= '0' && folded[i + 2] <= '9') value += folded[i + 2] - '0';
    }
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

const char* SortOrderName(int order) {
    static const char* const kNames[kSortOrderCount] = {"SCAN", "TITLE", "ARTIST", "LEVEL", "BPM", "RATE", "LAST PLAYED"};
    // Any order out of range gives an empty name.
    return order >= 0 && order < kSortOrderCount ? kNames[order] : "";
}

int CycleSortOrder(int order, int direction) {
    // The second modulo makes negative sums wrap: order 0 with direction -1 gives (-1 % 7 + 7) % 7
    // = 6, LAST PLAYED.
    return ((order + direction) % kSortOrderCount + kSortOrderCount) % kSortOrderCount;
}

bool FinderNarrows(const FinderChoice& choice) {
    // A query made only of spaces gives no words, so it does not count as a search.
    return !SearchWords(choice.query).empty() || choice.onlyWithChart || choice.onlyUncleared;
}

std::vector<int> OrderSongs(const std::vector<FinderSong>& songs, int sortOrder, int chartCode) {
    std::vector<int> order(songs.size());
    // The list starts in scan order. Every sort is stable, so ties and songs without a key keep
    // scan order, and an order that is not handled below returns scan order unchanged.
    std::iota(order.begin(), order.end(), 0);
    const bool validChart = chartCode >= kFirstSelectChart && chartCode <= kLastSelectChart;
    // Songs without what an order sorts by go last, in scan order.
    auto by = [&](auto key, auto has) {
        // Songs that have the key come first. When neither song has it, both comparisons give
        // false, so the two count as equal.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const bool ha = has(songs[a]), hb = has(songs[b]);
            if (ha != hb) return ha;
            return ha && key(songs[a], songs[b]);
        });
    };
    // With a chart code out of range, no song has the chart and the level and rate orders keep
    // scan order. levels and rates are read at chartCode only after this check has passed.
    auto hasChart = [&](const FinderSong& s) { return validChart && s.levels[chartCode] > 0; };
    switch (sortOrder) {
        case kSortTitle:
            by([](const FinderSong& a, const FinderSong& b) { return a.titleCp932 < b.titleCp932; },
               [](const FinderSong&) { return true; });
            break;
        case kSortArtist:
            by([](const FinderSong& a, const FinderSong& b) {
                   // Ties in artist are broken by the title bytes.
                   if (a.artistFolded != b.artistFolded) return a.artistFolded < b.artistFolded;
                   return a.titleCp932 < b.titleCp932;
               },
               [](const FinderSong& s) { return !s.artistFolded.empty(); });
            break;
        case kSortLevel:
            by([&](const FinderSong& a, const FinderSong& b) { return a.levels[chartCode] < b.levels[chartCode]; },
               hasChart);
            break;
        case kSortBpm:
            by([](const FinderSong& a, const FinderSong& b) { return a.bpmHundredths < b.bpmHundredths; },
               [](const FinderSong& s) { return s.bpmHundredths >= 0; });
            break;
        case kSortRate:
            by([&](const FinderSong& a, const FinderSong& b) { return a.rates[chartCode] > b.rates[chartCode]; },
               [&](const FinderSong& s) { return hasChart(s) && s.rates[chartCode] >= 0; });
            break;
        case kSortLastPlayed:
            by([](const FinderSong& a, const FinderSong& b) { return a.lastPlayed > b.lastPlayed; },
               [](const FinderSong& s) { return s.lastPlayed > 0; });
            break;
        default:
            break;
    }
    return order;
}

std::vector<int> FilterSongs(const std::vector<FinderSong>& songs, const std::vector<int>& ordered,
                             const FinderChoice& choice, int chartCode, const std::vector<int>* within) {
    // Precondition for within: it holds indices into songs from an earlier result, for a query
    // that QueryNarrows allows; its own order is kept and ordered is not read.
    const std::vector<std::string> words = SearchWords(choice.query);
    const bool validChart = chartCode >= kFirstSelectChart && chartCode <= kLastSelectChart;
    auto keeps = [&](const FinderSong& s) {
        // With a chart code out of range, this filter leaves no song.
        if (choice.onlyWithChart && !(validChart && s.levels[chartCode] > 0)) return false;
        // No clear: no record of a result above 0 on the chart the player would play.
        if (choice.onlyUncleared && validChart && s.levels[chartCode] > 0 && s.rates[chartCode] > 0) return false;
        return HoldsEveryWord(s.searchText, words);
    };
    std::vector<int> rows;
    if (within != nullptr) {
        for (const int i : *within) {
            if (keeps(songs[i])) rows.push_back(i);
        }
        return rows;
    }
    for (const int i : ordered) {
        if (keeps(songs[i])) rows.push_back(i);
    }
    return rows;
}

char InitialOf(std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        // Spaces are skipped after folding, so the ideographic space is skipped too, while a tab
        // counts as a character. Full-width Ａ folds to 'a' and gives 'A'; accented letters, kana
        // and digits give '#'. An empty text, or one made only of spaces, gives '#'.
        const char32_t cp = FoldCodePoint(NextCodePoint(utf8, i));
        if (cp == ' ') continue;
        return cp >= 'a' && cp <= 'z' ? static_cast<char>(cp - 0x20) : '#';
    }
    return '#';
}

int JumpToInitial(const std::vector<char>& rowInitials, int cursor, int direction) {
    if (rowInitials.empty()) return 0;
    constexpr int kStops = 27;   // '#', 'A' .. 'Z'
    auto stopOf = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0; };
    std::array<int, kStops> firstRow;
    firstRow.fill(-1);
    for (int row = 0; row < static_cast<int>(rowInitials.size()); ++row) {
        // Stop 0 is '#' and stops 1..26 are 'A'..'Z'; firstRow keeps the first row of each stop,
        // or -1 when no row has it.
        int& first = firstRow[stopOf(rowInitials[row])];
        if (first == -1) first = row;
    }
    // The clamp keeps an out-of-range cursor inside the list.
    const int here = stopOf(rowInitials[std::clamp(cursor, 0, static_cast<int>(rowInitials.size()) - 1)]);
    // Adding kStops - 1 is -1 modulo 27 and avoids a negative modulo: from 'C' (stop 3) going
    // back, (3 + 26) % 27 is 2, 'B'; if 'B' is absent, the next stops are 'A', '#' and then 'Z'.
    const int step = direction < 0 ? kStops - 1 : 1;
    // At k == kStops the search lands back on the cursor's own stop, so a list with a single
    // initial returns that initial's first row.
    for (int k = 1; k <= kStops; ++k) {
        const int stop = (here + step * k) % kStops;
        if (firstRow[stop] != -1) return firstRow[stop];
    }
    return cursor;
}

int PageRow(int cursor, int direction, int count) {
    if (count <= 0) return 0;
    // Wraps both ways: with 25 rows, cursor 20 and +1 gives 30 % 25 = 5; cursor 3 and -1 gives -7,
    // plus 25, which is 18.
    return ((cursor + direction * kListPageRows) % count + count) % count;
}

int RandomRow(int cursor, int count, uint32_t randomValue) {
    if (count <= 1) return 0;
    // The offset runs from 1 to count - 1, so the result is never the cursor: with count 5, cursor
    // 4 and randomValue 7, 7 % 4 = 3 and (4 + 1 + 3) % 5 = 3.
    return (cursor + 1 + static_cast<int>(randomValue % static_cast<uint32_t>(count - 1))) % count;
}
