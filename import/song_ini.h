// Reader of a community song folder's song.ini: "[song]" then "key = value" lines, keys without
// regard to case. Pure function over the file's bytes. No SDL here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct SongIni {
    std::map<std::string, std::string> values;   // lower-case key -> UTF-8 value, markup stripped

    // The value, or "" when the key is missing.
    std::string Text(const std::string& key) const;
    // A whole number; nullopt when missing, not a number, or -1 ("unset").
    std::optional<int64_t> Integer(const std::string& key) const;
    // True / False in any case, or 1 / 0.
    std::optional<bool> Boolean(const std::string& key) const;
};

// Lines before any section header and under "[song]" (any case) count; other sections are skipped.
// Whole-line comments start with ";" or "#".
SongIni ReadSongIni(std::string_view bytes);
