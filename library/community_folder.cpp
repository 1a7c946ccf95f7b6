// Community song folders read in place. No SDL here.
#include "library/community_folder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/chart_text_reader.h"
#include "import/community_text.h"
#include "import/import_rules.h"
#include "import/midi_reader.h"
#include "import/note_mapping.h"
#include "import/tempo_map.h"
#include "kit/files.h"
#include "play/chart.h"
#include "play/chart_load.h"

namespace {

// Only A-Z change, so the bytes of UTF-8 names pass through untouched.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// Only the name side is lowered, so tail must already be lowercase.
bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && LowerAscii(name.substr(name.size() - tail.size())) == tail;
}

// Skips exactly "." and ".."; hidden names such as ".song.ini" are kept.
bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// The file of that name in the list, without regard to ASCII case; "" when there is none.
std::string FindName(const std::vector<std::string>& names, std::string_view wanted) {
    // An exact match wins. Among case-only matches the bytewise smallest is taken, so the choice
    // does not depend on the directory's order: for "song.ogg", "SONG.ogg" is chosen over
    // "Song.ogg".
    for (const std::string& n : names)
        if (n == wanted) return n;
    const std::string lower = LowerAscii(wanted);
    std::string best;
    for (const std::string& n : names)
        if (LowerAscii(n) == lower && (best.empty() || n < best)) best = n;
    return best;
}

// The first extension found wins in the order opus, ogg, mp3, wav, so song.ogg is taken over
// song.wav.
std::string FindStem(const std::vector<std::string>& names, const std::string& base) {
    for (const char* ext : {".opus", ".ogg", ".mp3", ".wav"}) {
        const std::string found = FindName(names, base + ext);
        if (!found.empty()) return found;
    }
    return "";
}

// A name song.ini gives (cover, video): only a plain name of a file in the folder.
std::string NamedFile(const std::vector<std::string>& names, const std::string& named) {
    // A name holding a path separator gives "", which sends the caller on to its fallback names.
    if (named.empty() || named.find('/') != std::string::npos || named.find('\\') != std::string::npos) return "";
    return FindName(names, named);
}

// The texts are in priority order. Blanks count as empty, and the result is returned trimmed.
std::string FirstNonEmpty(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) {
        const std::string trimmed(TrimBlanks(t));
        if (!trimmed.empty()) return trimmed;
    }
    return "";
}

// "a/b/c" gives "c". A path ending in a slash gives "".
std::string LastPathPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A '/' must follow the prefix, so "/songs/ab" is not inside "/songs/a", and the folder itself is
// not inside itself.
bool IsInside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Gives "" when the path cannot be resolved. The buffer realpath allocates is freed after the
// copy.
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string out = resolved;
    std::free(resolved);
    return out;
}

}  // namespace

// Uses FindName's rule. The pointer points into files and stays valid only while the listing is
// unchanged.
const CommunityFile* SongFolderListing::Find(std::string_view name) const {
    for (const CommunityFile& f : files)
        if (f.name == name) return &f;
    const std::string lower = LowerAscii(name);
    const CommunityFile* best = nullptr;
    for (const CommunityFile& f : files)
        if (LowerAscii(f.name) == lower && (best == nullptr || f.name < best->name)) best = &f;
    return best;
}

std::vector<std::string> SongFolderListing::Names() const {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const CommunityFile& f : files) names.push_back(f.name);
    return names;
}

// An fd that fdopendir takes over is closed by closedir; only when fdopendir fails is it closed by
// hand. The entry cap counts every name but "." and "..", even ones skipped later.
SongFolderListing ListSongFolderFiles(const std::string& folderPath) {
    SongFolderListing listing;
    const int fd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return listing;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return listing;
    }
    std::string realFolder;   // found when a link needs it
    size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDotName(entry->d_name)) continue;
        if (++seen > kListingMaxEntries) break;
        const std::string name = entry->d_name;
        unsigned char type = entry->d_type;
        struct stat st {};
        // Some file systems give no type in the entry, so it is read from lstat-style data that
        // does not follow links.
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        const std::string lower = LowerAscii(name);
        if (type == DT_DIR) {
            listing.subfolders.push_back(name);
            continue;
        }
        bool linked = false;
        // Links are followed here. A link to a folder is kept apart from real subfolders, and
        // links to anything but folders and regular files are dropped.
        if (type == DT_LNK) {
            if (::fstatat(fd, name.c_str(), &st, 0) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                listing.linkedSubfolders.push_back(name);
                continue;
            }
            if (!S_ISREG(st.st_mode)) continue;
            // A linked file is read only when its target stays inside the song folder.
            if (realFolder.empty()) realFolder = RealPath(folderPath);
            const std::string target = RealPath(folderPath + "/" + name);
            if (realFolder.empty() || !IsInside(target, realFolder)) continue;
            linked = true;
        } else if (type != DT_REG) {
            continue;
        }
        // The lowered name is passed, so the lowercase tails match whatever the case on disk.
        if (lower == "conf.txt" || EndsWithIgnoringCase(lower, ".dat")) listing.own = true;
        const bool chart = EndsWithIgnoringCase(lower, ".chart") || lower == "notes.mid";
        if (chart) listing.community = true;
        CommunityFile file;
        file.name = name;
        file.linked = linked;
        // Sizes and times only where a stamp or a cap needs them.
        if (chart || lower == "song.ini") {
            // For a linked file, st still holds the target's data from the earlier followed stat.
            // If the stat fails, the size and time keep their defaults.
            if (linked || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                file.sizeBytes = static_cast<uint64_t>(st.st_size);
                file.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            }
        }
        listing.files.push_back(std::move(file));
    }
    ::closedir(dir);
    return listing;
}

// The stems come in a fixed order and duplicates are skipped. If any of drums_1..drums_4 exists,
// the split set is used and a plain drums file is ignored; vocals follow the same rule. For
// example, song.ogg, drums.ogg and drums_1.ogg give song.ogg and drums_1.ogg.
std::vector<std::string> ChooseCommunityStems(const std::vector<std::string>& names) {
    std::vector<std::string> stems;
    auto add = [&](const std::string& base) {
        const std::string found = FindStem(names, base);
        if (!found.empty() && std::find(stems.begin(), stems.end(), found) == stems.end()) stems.push_back(found);
    };
    for (const char* base : {"song", "guitar", "bass", "rhythm", "keys"}) add(base);
    bool splitDrums = false;
    for (const char* base : {"drums_1", "drums_2", "drums_3", "drums_4"}) splitDrums |= !FindStem(names, base).empty();
    if (splitDrums) {
        for (const char* base : {"drums_1", "drums_2", "drums_3", "drums_4"}) add(base);
    } else {
        add("drums");
    }
    const bool splitVocals = !FindStem(names, "vocals_1").empty() || !FindStem(names, "vocals_2").empty();
    if (splitVocals) {
        add("vocals_1");
        add("vocals_2");
    } else {
        add("vocals");
    }
    add("crowd");
    return stems;
}

// The cover song.ini names wins. Otherwise album.png, album.jpg and album.jpeg are tried in that
// order.
std::string ChooseCommunityPicture(const std::vector<std::string>& fileNames, const SongIni& ini) {
    std::string picture = NamedFile(fileNames, ini.Text("cover"));
    for (const char* name : {"album.png", "album.jpg", "album.jpeg"})
        if (picture.empty()) picture = FindName(fileNames, name);
    return picture;
}

// The video song.ini names wins. Otherwise the fixed names are tried in order, mp4 first.
std::string ChooseCommunityVideo(const std::vector<std::string>& fileNames, const SongIni& ini) {
    std::string video = NamedFile(fileNames, ini.Text("video"));
    for (const char* name : {"video.mp4", "video.webm", "video.mkv", "video.avi", "video.mpg", "video.mpeg", "video.ogv"})
        if (video.empty()) video = FindName(fileNames, name);
    return video;
}

// Any part other than guitar reads diff_bass. "-1" marks the part absent, and a missing or
// unreadable value leaves no tier. A 0 is dropped when every diff_ key is 0, -1 or empty:
// diff_guitar 0 with diff_drums -1 gives no tier, while diff_drums 3 keeps the guitar's 0.
PartTier SongIniPartTier(const SongIni& ini, int part) {
    PartTier out;
    const std::string key = part == kCommunityGuitar ? "diff_guitar" : "diff_bass";
    const std::string raw(TrimBlanks(ini.Text(key)));
    if (raw == "-1") {
        out.absent = true;
        return out;
    }
    out.tier = ini.Integer(key);
    if (!out.tier) return out;
    // Every tier the song gives at 0: left at the template's value, not a judgement of the charter.
    bool allZero = true;
    for (const auto& [k, value] : ini.values) {
        if (k.rfind("diff_", 0) != 0) continue;
        const std::string v(TrimBlanks(value));
        if (v != "0" && v != "-1" && !v.empty()) allZero = false;
    }
    if (allZero) out.tier.reset();
    return out;
}

// A 64-bit hash that mixes in each byte by xor and then multiplication. It is printed as 16
// lowercase hex digits, zero-padded.
std::string ChartBytesHash(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

// A .mid chart goes to the MIDI reader. If song.ini gives both note keys, star_power_note wins
// because it is read last. A read error is prefixed with the chart's name and ends the reading.
CommunitySongFacts ReadCommunitySongFacts(const std::string& chartName, std::string_view chartBytes,
                                          std::string_view iniBytes, const std::string& folderName) {
    CommunitySongFacts facts;
    const SongIni ini = ReadSongIni(iniBytes);
    CommunityChart chart;
    if (EndsWithIgnoringCase(chartName, ".mid")) {
        MidiReadOptions midi;
        for (const char* key : {"multiplier_note", "star_power_note"})
            if (const auto note = ini.Integer(key)) midi.starPowerNote = static_cast<int32_t>(*note);
        facts.error = ReadMidiChart(chartBytes, midi, chart);
    } else {
        facts.error = ReadChartText(chartBytes, chart);
    }
    if (!facts.error.empty()) {
        facts.error = chartName + ": " + facts.error;
        return facts;
    }
    // Note ticks become seconds through the tempo map before density is measured. Only
    // difficulties with notes get a density, and only positive levels are stored.
    const TempoMap map(chart);
    bool any = false;
    for (int part = 0; part < kCommunityPartCount; ++part) {
        const PartTier tier = SongIniPartTier(ini, part);
        if (tier.absent) continue;
        std::array<DifficultyDensity, kCommunityDifficultyCount> density{};
        for (int d = 0; d < kCommunityDifficultyCount; ++d) {
            const CommunityTrack& track = chart.tracks[part][d];
            if (!track.present) continue;
            const std::vector<ImportedNote> notes = MapTrackNotes(track, chart.resolution);
            if (notes.empty()) continue;
            std::vector<double> seconds;
            seconds.reserve(notes.size());
            for (const ImportedNote& n : notes) seconds.push_back(map.SecondsAt(static_cast<double>(n.tick)));
            density[d] = MeasureDensity(notes, seconds);
        }
        const auto levels = ImportedLevels(tier.tier, density);
        for (int d = 0; d < kCommunityDifficultyCount; ++d) {
            if (levels[d] <= 0) continue;
            facts.levels[ImportedChartCode(part, d)] = levels[d];
            any = true;
        }
    }
    // A chart whose parts give no level is rejected, so a song without five-fret guitar or bass
    // never enters the library.
    if (!any) {
        facts.error = "no five-fret guitar or bass notes";
        return facts;
    }
    auto songText = [&chart](const char* key) {
        const auto it = chart.songTexts.find(key);
        return it == chart.songTexts.end() ? std::string() : StripRichText(it->second);
    };
    // Each text takes the first non-blank source: song.ini, then the chart's own texts, and for
    // the title the folder's last name.
    facts.title = ImportText(FirstNonEmpty({ini.Text("name"), songText("Name"), LastPathPart(folderName)}));
    facts.artist = ImportText(FirstNonEmpty({ini.Text("artist"), songText("Artist")}));
    facts.designer = ImportText(FirstNonEmpty({ini.Text("charter"), ini.Text("frets"), songText("Charter")}));
    // A chart without tempos is shown at 120 BPM.
    facts.bpmText = BpmText(chart.tempos.empty() ? 120.0 : chart.tempos.front().bpm);
    facts.chartHash = ChartBytesHash(chartBytes);
    return facts;
}

// Size and time in nanoseconds identify each file's state. A change to either the chart or
// song.ini changes the stamp. For example, one chart alone gives "notes.chart|5120|42".
std::string CommunityStamp(const CommunityFile& chart, const CommunityFile* songIni) {
    std::string stamp = chart.name + "|" + std::to_string(chart.sizeBytes) + "|" + std::to_string(chart.modifiedNs);
    if (songIni != nullptr)
        stamp += "|" + songIni->name + "|" + std::to_string(songIni->sizeBytes) + "|" + std::to_string(songIni->modifiedNs);
    // The cache reader splits at the first "=" and takes lines of any length, but keeps no line ends.
    for (char& c : stamp)
        if (c == '\r' || c == '\n') c = '?';
    return stamp;
}

// Codes are space-separated: {3, 7} gives "charts = 3 7".
std::string CommunityInfoLines(const std::string& stamp, const std::vector<int>& chartCodes, const std::string& hash) {
    std::string charts;
    for (const int code : chartCodes) charts += (charts.empty() ? "" : " ") + std::to_string(code);
    return "source = " + stamp + "\r\ncharts = " + charts + "\r\nchartHash = " + hash + "\r\n";
}

// The line splits at the first '=', so a stamp whose file names hold '=' stays whole. Unknown keys
// are ignored. Chart codes that are not five-button charts are dropped.
void ReadCommunityCacheLine(std::string_view line, CommunityCacheStamp& out) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string key(TrimBlanks(line.substr(0, eq)));
    const std::string_view value = TrimBlanks(line.substr(eq + 1));
    if (key == "source") {
        out.stamp = std::string(value);
    } else if (key == "chartHash") {
        out.hash = std::string(value);
    } else if (key == "charts") {
        out.chartCodes.clear();
        size_t pos = 0;
        while (pos < value.size()) {
            size_t end = value.find(' ', pos);
            if (end == std::string_view::npos) end = value.size();
            const int code = std::atoi(std::string(value.substr(pos, end - pos)).c_str());
            if (IsFiveButtonChart(code)) out.chartCodes.push_back(code);
            pos = end + 1;
        }
    }
}

// Line breaks in the reason become spaces so that it stays on its one line.
std::string FormatUnreadableCache(const std::string& stamp, const std::string& reason) {
    std::string why = reason;
    for (char& c : why)
        if (c == '\r' || c == '\n') c = ' ';
    return "source = " + stamp + "\r\nreason = " + why + "\r\n";
}

int32_t CommunityMusicOffsetMs(std::optional<int64_t> iniDelayMs, double chartOffsetSeconds) {
    return ImportMusicOffsetMs(iniDelayMs, chartOffsetSeconds);
}

// Names are appended straight to songFolder and recordFolder, so both must end in '/'. song.ini is
// read only when the listing's size is within its cap.
CommunitySongMedia FindCommunitySongMedia(const std::string& songFolder, const std::string& recordFolder) {
    CommunitySongMedia media;
    const SongFolderListing listing = ListSongFolderFiles(songFolder);
    const std::vector<std::string> names = listing.Names();
    SongIni ini;
    if (const CommunityFile* file = listing.Find("song.ini"); file != nullptr && file->sizeBytes <= kSongIniMaxBytes) {
        if (const auto bytes = ReadWholeFile(songFolder + file->name, kSongIniMaxBytes)) ini = ReadSongIni(*bytes);
    }
    for (const std::string& stem : ChooseCommunityStems(names)) media.stemPaths.push_back(songFolder + stem);
    const std::string video = ChooseCommunityVideo(names, ini);
    if (!video.empty()) media.moviePath = songFolder + video;
    const std::string picture = ChooseCommunityPicture(names, ini);
    if (!picture.empty()) media.picturePath = songFolder + picture;

    // The .chart file's own offset is read only when song.ini gives no delay or a delay of 0. MIDI
    // charts are not read here.
    const std::optional<int64_t> delay = ini.Integer("delay");
    double chartOffset = 0.0;
    const std::string chartName = ChooseCommunityChartFile(names);
    if ((!delay || *delay == 0) && EndsWithIgnoringCase(chartName, ".chart")) {
        const CommunityFile* chartFile = listing.Find(chartName);
        if (chartFile != nullptr && chartFile->sizeBytes <= kCommunityChartMaxBytes) {
            if (const auto bytes = ReadWholeFile(songFolder + chartName, kCommunityChartMaxBytes)) {
                CommunityChart chart;
                if (ReadChartText(*bytes, chart).empty()) chartOffset = chart.offsetSeconds;
            }
        }
    }
    media.musicOffsetMs = CommunityMusicOffsetMs(delay, chartOffset);
    // The ADJUST mode's offset, once the player has set one, wins.
    const std::string adjusted = recordFolder + "AdjustTimer.txt";
    if (PathExists(adjusted) && !IsFolder(adjusted)) media.musicOffsetMs = ReadAdjustTimerFile(adjusted);
    // The video's time is the music's plus video_start_time.
    const std::optional<int64_t> videoStart = ini.Integer("video_start_time");
    // The sum is held to one hour either way before the 32-bit cast.
    media.movieOffsetMs = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{media.musicOffsetMs} + (videoStart ? *videoStart : 0), -3600000, 3600000));
    // A negative preview start is ignored, and a larger one is capped at one hour.
    if (const auto preview = ini.Integer("preview_start_time"); preview && *preview >= 0)
        media.previewStartMs = static_cast<int32_t>(std::min<int64_t>(*preview, 3600000));
    return media;
}
