// Which charts a song folder's file names show: a community chart (".chart" or "notes.mid") and
// a chart of our own (".dat"), without regard to ASCII case.
#pragma once

#include <cstddef>
#include <string_view>

struct FolderCharts {
    bool community = false;
    bool own = false;
};

// Adds one file name of the folder (a plain file, a link or an entry of unknown type).
inline void NoteChartFileName(std::string_view name, FolderCharts& charts) {
    const auto endsWith = [name](std::string_view tail) {
        if (name.size() < tail.size()) return false;
        for (size_t i = 0; i < tail.size(); ++i) {
            char c = name[name.size() - tail.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
            if (c != tail[i]) return false;
        }
        return true;
    };
    if (endsWith(".dat")) charts.own = true;
    else if (endsWith(".chart") || (name.size() == 9 && endsWith("notes.mid"))) charts.community = true;
}
