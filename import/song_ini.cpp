// The song.ini reader. No SDL here.
#include "import/song_ini.h"

#include <cstdlib>

#include "import/community_text.h"

std::string SongIni::Text(const std::string& key) const {
    const auto it = values.find(key);
    // Returns a copy of the stored value, and a missing key gives an empty string, so callers
    // cannot tell a missing key from a key set to nothing.
    return it == values.end() ? std::string() : it->second;
}

std::optional<int64_t> SongIni::Integer(const std::string& key) const {
    const std::string text(TrimBlanks(Text(key)));
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 10, after trimming, with an optional leading sign; end is left on the first character
    // that is not part of the number, so "12.7" stops at '.' and yields 12, with no rounding.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // "100.0" and similar are read as their whole part.
    if (end == text.c_str() || (*end != '\0' && *end != '.')) return std::nullopt;
    // A value such as "-1.5" also reads as -1 here and so gives nullopt as well.
    if (value == -1) return std::nullopt;
    return value;
}

std::optional<bool> SongIni::Boolean(const std::string& key) const {
    // Trimmed and ASCII-lowered first, so " TRUE " is true; anything else, such as "yes" or "2",
    // gives nullopt.
    const std::string text = LowerAsciiText(TrimBlanks(Text(key)));
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

SongIni ReadSongIni(std::string_view bytes) {
    SongIni ini;
    const std::string text = CommunityTextToUtf8(bytes);
    bool inSong = true;   // lines before any header count as [song]
    size_t pos = 0;
    while (pos < text.size()) {
        // Either '\r' or '\n' ends a line, so a "\r\n" pair leaves an empty line between them,
        // which the empty check below skips.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
        // Steps past the terminator; on the last line end equals size, so pos becomes size + 1 and
        // the loop ends.
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // A header needs both brackets after trimming; any name other than song turns collection
        // off until a later [song] turns it back on.
        if (line.front() == '[' && line.back() == ']') {
            inSong = LowerAsciiText(TrimBlanks(line.substr(1, line.size() - 2))) == "song";
            continue;
        }
        if (!inSong) continue;
        // Only the first '=' splits the line, so a value may itself hold '='.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = LowerAsciiText(TrimBlanks(line.substr(0, eq)));
        if (key.empty()) continue;
        // A repeated key keeps its last value; the value is trimmed, stripped of markup by
        // StripRichText, then trimmed again.
        ini.values[key] = std::string(TrimBlanks(StripRichText(TrimBlanks(line.substr(eq + 1)))));
    }
    return ini;
}
