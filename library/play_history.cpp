// The play history file: its lines, loading, adding a play, and the summaries for the screens.
#include "library/play_history.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "kit/files.h"

namespace {

constexpr int kNumberFields = 12;   // stamp, chart, score, rate, five counts, max combo, clear, auto

// Bytes outside 0x21..0x7E, and '%' itself, become "%XX" in upper-case hex, so spaces, tabs and
// line ends cannot split the line. UTF-8 is escaped byte by byte. Example: "A B%" becomes
// "A%20B%25".
std::string EscapePath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && b != '%') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses EscapePath and accepts hex in either case: "%41" gives "A". A '%' without two hex
// digits after it ("%4" at the end, "%G1") fails, and so does an empty result.
bool UnescapePath(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !out.empty();
}

// Allows at most 18 characters, so the largest value, 999999999999999999, stays below INT64_MAX
// and cannot overflow. "", "-" and a leading '+' are rejected.
bool ParseNumber(std::string_view field, int64_t& out) {
    if (field.empty() || field.size() > 18) return false;
    int64_t value = 0;
    size_t i = 0;
    const bool negative = field[0] == '-';
    if (negative) i = 1;
    if (i == field.size()) return false;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        value = value * 10 + (field[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

// Writes twelve numbers, each followed by a tab, then the escaped path and "\r\n". That is the
// layout ParsePlayRecord reads back.
std::string FormatPlayRecord(const PlayRecord& p) {
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "%" PRId64 "\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t", p.stamp,
                  p.chartCode, p.score, p.rateHundredths, p.perfect, p.great, p.good, p.poor, p.miss, p.maxCombo,
                  p.clear, p.autoValue);
    return numbers + EscapePath(p.songPath) + "\r\n";
}

bool ParsePlayRecord(std::string_view line, PlayRecord& out) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    int64_t values[kNumberFields] = {};
    for (int field = 0; field < kNumberFields; ++field) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos || !ParseNumber(line.substr(0, tab), values[field])) return false;
        // Only the stamp may use the full 64 bits; every other field must fit in int32 or the line
        // is dropped.
        if (field > 0 && (values[field] < INT32_MIN || values[field] > INT32_MAX)) return false;
        line.remove_prefix(tab + 1);
    }
    PlayRecord p;
    // Whatever follows the twelfth tab is the path, and an empty one rejects the line.
    if (!UnescapePath(line, p.songPath)) return false;
    p.stamp = values[0];
    p.chartCode = static_cast<int32_t>(values[1]);
    p.score = static_cast<int32_t>(values[2]);
    p.rateHundredths = static_cast<int32_t>(values[3]);
    p.perfect = static_cast<int32_t>(values[4]);
    p.great = static_cast<int32_t>(values[5]);
    p.good = static_cast<int32_t>(values[6]);
    p.poor = static_cast<int32_t>(values[7]);
    p.miss = static_cast<int32_t>(values[8]);
    p.maxCombo = static_cast<int32_t>(values[9]);
    p.clear = static_cast<int32_t>(values[10]);
    p.autoValue = static_cast<int32_t>(values[11]);
    // A chart code outside 9 to 16 rejects the whole line.
    if (p.chartCode < 9 || p.chartCode > 16) return false;
    out = std::move(p);
    return true;
}

// A line that does not parse is skipped without stopping the load. The last line is parsed even
// without a newline.
std::vector<PlayRecord> ParsePlayHistory(std::string_view text) {
    std::vector<PlayRecord> plays;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        PlayRecord play;
        if (ParsePlayRecord(line, play)) plays.push_back(std::move(play));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return plays;
}

PlayHistory LoadPlayHistory(const std::string& path) {
    PlayHistory history;
    if (!FileSizeBytes(path).has_value()) return history;
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text.has_value()) {
        // Too large or unreadable: kept as it is, and new plays are not written over it.
        history.writable = false;
        return history;
    }
    history.text = *text;
    // A line a crash of an older writer cut short would join the next play's line: end it first.
    if (!history.text.empty() && history.text.back() != '\n') history.text += "\r\n";
    history.plays = ParsePlayHistory(history.text);
    return history;
}

// The play is always added to the in-memory list, even when it cannot be saved. The whole file is
// rewritten atomically each time, and history.text is updated only after the write succeeds.
bool AddPlay(PlayHistory& history, const PlayRecord& play, const std::string& path) {
    history.plays.push_back(play);
    if (!history.writable) return false;
    const std::string line = FormatPlayRecord(play);
    if (history.text.size() + line.size() > kFileReadMaxBytes) {
        // The next start could not read it back: the file stays as it is.
        history.writable = false;
        return false;
    }
    std::string text = history.text + line;
    if (!WriteFileAtomic(path, text)) return false;
    history.text = std::move(text);
    return true;
}

// Walks from the end of the list, so latest holds up to latestCount of the most recently added
// plays. playCount counts every match.
ChartPlays PlaysOfChart(const std::vector<PlayRecord>& plays, std::string_view songPath, int32_t chartCode,
                        size_t latestCount) {
    ChartPlays result;
    for (auto it = plays.rbegin(); it != plays.rend(); ++it) {
        if (it->chartCode != chartCode || it->songPath != songPath) continue;
        ++result.playCount;
        if (result.latest.size() < latestCount) result.latest.push_back(*it);
    }
    return result;
}

std::unordered_map<std::string, int64_t> LastPlayedBySong(const std::vector<PlayRecord>& plays) {
    std::unordered_map<std::string, int64_t> last;
    for (const PlayRecord& p : plays) {
        // operator[] starts each new path at 0, so a song whose stamps are all 0 or below maps to
        // 0.
        int64_t& stamp = last[p.songPath];
        if (p.stamp > stamp) stamp = p.stamp;
    }
    return last;
}

// Joins the two folders with "/"; the result is the path compared in PlaysOfChart and keyed in
// LastPlayedBySong.
std::string HistorySongPath(std::string_view categoryFolder, std::string_view songFolder) {
    return std::string(categoryFolder) + "/" + std::string(songFolder);
}
