// A generated song library for the scan's tests and benchmark: data/ with `songs` song folders in
// ten categories, each a conf.txt, eight cache files and eight record files of player 1 (as a
// played library has them), and a whole serialization of the SongLibrary the scan builds, to
// compare two scans byte for byte.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/song_library.h"

namespace generated_library {

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

inline const char* const kInfoStems[8] = {"NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5"};
inline const char* const kSkiStems[8] = {"NovG", "NovB", "RegG", "RegB", "ExpG", "ExpB", "MstG", "MstB"};

// Writes root/data/Category C/Song S/... for S in 0 .. songs-1. With variety, songs differ the way
// real libraries do: Shift_JIS texts, names in other letter case, missing and empty files,
// player 2's records, files without "=" lines. Returns false when a file cannot be written.
inline bool WriteLibrary(const std::string& root, int songs, bool variety) {
    const std::string data = root + "/data";
    ::mkdir(root.c_str(), 0755);
    ::mkdir(data.c_str(), 0755);
    for (int c = 0; c < 10 && c < songs; ++c) ::mkdir((data + "/Category " + std::to_string(c)).c_str(), 0755);
    for (int s = 0; s < songs; ++s) {
        const std::string song = data + "/Category " + std::to_string(s % 10) + "/Song " + std::to_string(s) + "/";
        if (::mkdir(song.c_str(), 0755) != 0) return false;
        const int kind = variety ? s % 13 : 0;
        std::string conf = "NovG5=2.50\r\nNovB5=3.00\r\nRegG5=4.50\r\nRegB5=5.00\r\nExpG5=6.50\r\nExpB5=7.00\r\n"
                           "MstG5=8.50\r\nMstB5=9.20\r\nBscG3=10\r\n";
        if (kind == 3) conf = "BscG3=25\r\nAdvG3=40\r\n";          // classic only
        if (kind == 4) conf = "NovG5 =5.50\nRegG5=7" + std::to_string(s % 10) + "0";   // no final line end
        if (kind != 5 && !WriteBytes(song + (kind == 6 ? "CONF.TXT" : "conf.txt"), conf)) return false;
        for (int c = 0; c < 8; ++c) {
            std::string title = "Song title " + std::to_string(s);
            if (kind == 1 || kind == 7) title = "\x83\x65\x83\x58\x83\x67\x8b\xc8 " + std::to_string(s);   // テスト曲
            std::string info = "music = " + title + "\r\nmusich = \x82\xc4\x82\xb7\x82\xc6\r\nartist = Artist " +
                               std::to_string(s % 97) + "\r\ndesigner = Designer\r\nbpm = 1" + std::to_string(s % 90) +
                               "\r\nlv =   " + std::to_string(1 + (s + c) % 9) + "." + std::to_string(s % 100) +
                               "\r\nradar0 = " + std::to_string((s * 7 + c) % 200) + "\r\nradar1 = 3\r\nradar2 = 10\r\n"
                               "radar3 = 93\r\nradar4 = 26\r\nradar5 = " + std::to_string(s % 50) + "\r\n";
            if (kind == 8 && c == 2) info += "comment = " + std::string(300, 'x') + "\r\nno equals sign\r\n";
            if (kind == 9 && c % 2 == 1) continue;   // some charts without a cache file
            std::string infoName = std::string(kInfoStems[c]) + ".info";
            if (kind == 10) infoName = std::string(kInfoStems[c]) + ".INFO";
            if (!WriteBytes(song + infoName, info)) return false;
            std::string ski = "AchievementRate=" + std::to_string(50 + (s + c) % 50) + "." +
                              std::to_string(s % 100) + "\r\nFc=" + std::to_string((s + c) % 2) +
                              "\r\nClear=1\r\nPerfect=100\r\nGreat=10\r\nGood=1\r\nPoor=0\r\nMiss=2\r\nMaxCombo=80\r\n";
            if (kind == 11 && c == 0) ski.clear();   // an empty record file: rate 0, full combo 0
            if (kind == 12 && c == 5) continue;
            if (!WriteBytes(song + kSkiStems[c] + ".ski", ski)) return false;
            if (kind == 2 && !WriteBytes(song + kSkiStems[c] + "2P.ski", "AchievementRate= 5.23\r\nFc=1\r\n")) return false;
        }
    }
    return true;
}

inline void Put(std::string& out, const std::string& text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += ';';
}
inline void Put(std::string& out, int64_t n) {
    out += std::to_string(n);
    out += ',';
}

// Every field of the library, in order, with lengths so that no two libraries serialize alike.
inline std::string Serialize(const SongLibrary& library) {
    std::string out;
    Put(out, static_cast<int64_t>(library.categories.size()));
    Put(out, library.TotalSkill);
    for (const SongCategory& category : library.categories) {
        Put(out, category.folderName);
        Put(out, category.name);
        Put(out, static_cast<int64_t>(category.songs.size()));
        for (const SongEntry& song : category.songs) {
            for (const std::string* text :
                 {&song.folderName, &song.title, &song.reading, &song.artist, &song.designer, &song.comment, &song.bpmText})
                Put(out, *text);
            for (const RadarValues& radar : song.radar)
                for (const int32_t v : radar.values) Put(out, v);
            for (const int32_t level : song.levels) Put(out, level);
            for (const ChartRecord& r : song.records) {
                Put(out, r.rate);
                Put(out, r.fullCombo);
            }
            for (const ChartRecord& r : song.recordsSecond) {
                Put(out, r.rate);
                Put(out, r.fullCombo);
            }
            Put(out, song.skill.best);
            Put(out, song.skill.bestChart);
            Put(out, song.skill.rank);
            Put(out, song.skill.old);
            out += '\n';
        }
    }
    return out;
}

}  // namespace generated_library
