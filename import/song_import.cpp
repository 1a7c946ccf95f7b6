// One community song folder to one of ours.
#include "import/song_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include <dirent.h>

#include "import/chart_text_reader.h"
#include "import/community_text.h"
#include "import/dat_writer.h"
#include "import/import_rules.h"
#include "import/midi_reader.h"
#include "import/note_mapping.h"
#include "import/song_ini.h"
#include "import/tempo_map.h"
#include "kit/audio_mix.h"
#include "kit/files.h"
#include "kit/movie_convert.h"
#include "library/chart_statistics.h"
#include "library/song_library.h"
#include "play/chart.h"
#include "play/chart_parse.h"

namespace {

constexpr int32_t kImportHiSpeedTenths = 10;   // the statistics as a first play at hi-speed 1.0 measures them
// The most a written note's time may differ from the tempo map's time; CheckChartTiming drops the
// chart past this.
constexpr double kTimingToleranceSec = 0.001;
// 512 MiB read cap used when copying album art and video.
constexpr size_t kMaxMediaBytes = size_t{512} << 20;

// Only the name side is lowered, so `tail` must already be lowercase ASCII to ever match.
bool EndsWithIgnoringCase(const std::string& name, const std::string& tail) {
    return name.size() >= tail.size() && LowerAsciiText(name.substr(name.size() - tail.size())) == tail;
}

// Folder entries are left out; the names are used as given by ListFolder, in its order.
std::vector<std::string> PlainFileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& e : ListFolder(folder))
        if (!e.isFolder) names.push_back(e.name);
    return names;
}

// The file of that name in the folder, without regard to ASCII case; "" when there is none.
std::string FindFile(const std::vector<std::string>& names, const std::string& wanted) {
    // An exact match wins over a case-insensitive one; among names differing only in case, the
    // first in listing order is taken.
    const std::string lower = LowerAsciiText(wanted);
    for (const std::string& n : names)
        if (n == wanted) return n;
    for (const std::string& n : names)
        if (LowerAsciiText(n) == lower) return n;
    return "";
}

// A stem by its base name with any of the audio endings.
std::string FindStem(const std::vector<std::string>& names, const std::string& base) {
    // The endings are tried in this order, so song.opus is chosen over song.ogg when both exist.
    for (const char* ext : {".opus", ".ogg", ".mp3", ".wav"}) {
        const std::string found = FindFile(names, base + ext);
        if (!found.empty()) return found;
    }
    return "";
}

// Collects the stems to mix from reserved base names. `add` keeps each found file once, even if
// two bases resolve to the same name.
std::vector<std::string> ChooseStems(const std::vector<std::string>& names, const CommunityChart& chart) {
    std::vector<std::string> stems;
    auto add = [&](const std::string& base) {
        const std::string found = FindStem(names, base);
        if (!found.empty() && std::find(stems.begin(), stems.end(), found) == stems.end()) stems.push_back(found);
    };
    for (const char* base : {"song", "guitar", "bass", "rhythm", "keys"}) add(base);
    bool splitDrums = false;
    // Any one numbered drum stem switches to the numbered set, and a plain drums file is then not
    // mixed.
    for (const char* base : {"drums_1", "drums_2", "drums_3", "drums_4"}) splitDrums |= !FindStem(names, base).empty();
    if (splitDrums) {
        for (const char* base : {"drums_1", "drums_2", "drums_3", "drums_4"}) add(base);
    } else {
        add("drums");
    }
    // The same rule for vocals: vocals_1 or vocals_2 present means a plain vocals file is ignored.
    const bool splitVocals = !FindStem(names, "vocals_1").empty() || !FindStem(names, "vocals_2").empty();
    if (splitVocals) {
        add("vocals_1");
        add("vocals_2");
    } else {
        add("vocals");
    }
    // The .chart stream keys are only consulted when no reserved name matched at all.
    if (!stems.empty()) return stems;
    // No reserved names: the .chart's stream keys, taken by their file name only.
    for (const char* key : {"MusicStream", "GuitarStream", "BassStream", "RhythmStream", "KeysStream", "DrumStream",
                            "Drum2Stream", "Drum3Stream", "Drum4Stream", "VocalStream"}) {
        const auto it = chart.songTexts.find(key);
        // An empty value or the literal "None" means no stream for that key.
        if (it == chart.songTexts.end() || it->second.empty() || it->second == "None") continue;
        std::string file = it->second;
        // Any directory part, with either slash, is cut: "audio/guitar.ogg" is looked up as
        // guitar.ogg in this folder.
        const size_t slash = file.find_last_of("/\\");
        if (slash != std::string::npos) file = file.substr(slash + 1);
        const std::string found = FindFile(names, file);
        if (!found.empty() && std::find(stems.begin(), stems.end(), found) == stems.end()) stems.push_back(found);
    }
    return stems;
}

// One chart that passed its checks: its code, the .dat bytes, and the radar and density kept for
// the info file and the levels.
struct WrittenChart {
    int chartCode = 0;
    std::string file;
    RadarValues radar;
    DifficultyDensity density;
};

// Parses the written file the way the game loads it and checks every note against the tempo map.
bool CheckChartTiming(const DatChart& dat, const std::vector<ImportedNote>& notes, const TempoMap& map,
                      ChartContext& parsed, std::string& why) {
    // Re-reads the bytes just produced by WriteDatChart rather than trusting the mapped notes, so
    // a writer fault shows here.
    const ChartFileText text = ReadChartFileText(dat.file);
    const ChartParseResult result = ParseChartText(text.chartText, text.bpm, kImportHiSpeedTenths, true, parsed);
    if (result.error != kChartParseOk) {
        why = "written chart does not parse (error " + std::to_string(result.error) + ")";
        return false;
    }
    // The counts must match before the loop, which indexes parsed.wailingRecords with the mapped
    // notes' indices.
    if (parsed.notes.size() != notes.size()) {
        why = "written chart has " + std::to_string(parsed.notes.size()) + " notes instead of " +
              std::to_string(notes.size());
        return false;
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        const double expected = map.SecondsAt(static_cast<double>(notes[i].tick));
        // Records are paired by position: record i is compared with mapped note i's time from the
        // tempo map.
        if (std::fabs(parsed.wailingRecords[i].timeSec - expected) > kTimingToleranceSec) {
            why = "note " + std::to_string(i) + " off by more than 1 ms";
            return false;
        }
    }
    return true;
}

// Returns the first text that is not blank after trimming, and returns it trimmed; "" when every
// one is blank.
std::string FirstNonEmpty(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts)
        if (!std::string(TrimBlanks(t)).empty()) return std::string(TrimBlanks(t));
    return "";
}

// A missing key gives ""; otherwise the value has its rich-text markup stripped.
std::string SongText(const CommunityChart& chart, const char* key) {
    const auto it = chart.songTexts.find(key);
    return it == chart.songTexts.end() ? std::string() : StripRichText(it->second);
}

// False when the read yields nothing (including past the media cap) or the atomic write fails.
bool CopyFile(const std::string& from, const std::string& to) {
    const std::optional<std::string> bytes = ReadWholeFile(from, kMaxMediaBytes);
    return bytes && WriteFileAtomic(to, *bytes);
}

void ImportPicture(const std::string& source, const std::vector<std::string>& names, const SongIni& ini,
                   const std::string& staging, SongImportResult& result) {
    std::string picture;
    // The song.ini cover entry is tried first, then album.png, album.jpg and album.jpeg in that
    // order.
    const std::string cover = ini.Text("cover");
    if (!cover.empty()) picture = FindFile(names, cover);
    for (const char* name : {"album.png", "album.jpg", "album.jpeg"})
        if (picture.empty()) picture = FindFile(names, name);
    if (picture.empty()) return;
    // Anything not ending in .png, .jpeg included, is stored as main.jpg.
    const bool png = EndsWithIgnoringCase(picture, ".png");
    // A failure here only adds a warning; the import goes on without art.
    if (!MakeFolders(staging + "/img") ||
        !CopyFile(source + "/" + picture, staging + "/img/" + (png ? "main.png" : "main.jpg")))
        result.notes.push_back("album art not copied");
}

// The video starts with the music: the same offset (the play screen starts a movie whose offset
// is negative when the clock passes it, as it does the music).
void ImportMovie(const std::string& source, const std::vector<std::string>& names, const SongIni& ini,
                 const std::string& staging, std::optional<int32_t> musicOffsetMs, SongImportResult& result) {
    // The song.ini video entry first, then the fixed video names in order; the first found is
    // used.
    std::string video;
    const std::string named = ini.Text("video");
    if (!named.empty()) video = FindFile(names, named);
    for (const char* name : {"video.mp4", "video.webm", "video.mpeg", "video.avi", "video.ogv"})
        if (video.empty()) video = FindFile(names, name);
    if (video.empty()) return;
    // The game finds a song's movie as movie/main.avi. A file the game already reads is copied as it
    // is; any other is remuxed or re-encoded into a real AVI first.
    const std::string target = staging + "/movie/main.avi";
    // A movie that passes the readability check is copied byte for byte into main.avi.
    if (KitIsReadableMovie(source + "/" + video)) {
        if (!MakeFolders(staging + "/movie") || !CopyFile(source + "/" + video, target)) {
            result.notes.push_back("video not copied");
            return;
        }
    } else {
        std::string avi, reason;
        if (!KitConvertMovieToAvi(source + "/" + video, avi, reason)) {
            result.notes.push_back("video " + video + " cannot be read");
            return;
        }
        if (!MakeFolders(staging + "/movie") || !WriteFileAtomic(target, avi)) {
            result.notes.push_back("video not copied");
            return;
        }
        // The converted file is checked again; on failure the whole movie folder is removed so no
        // unreadable main.avi is left behind.
        if (!KitIsReadableMovie(target)) {
            std::error_code ignored;
            std::filesystem::remove_all(staging + "/movie", ignored);
            result.notes.push_back("video " + video + " cannot be read");
            return;
        }
    }
    // With no music written, the offset comes from song.ini delay alone, with a chart offset of 0.
    const int32_t offset = musicOffsetMs ? *musicOffsetMs : ImportMusicOffsetMs(ini.Integer("delay"), 0.0);
    if (!WriteFileAtomic(staging + "/movie/AdjustTimer.txt", std::to_string(offset) + "\r\n"))
        result.notes.push_back("video offset not written");
}

}  // namespace

// Entries of unknown type and symbolic links are let through too, since d_type need not say
// whether they are regular files; each name is handed to NoteChartFileName.
FolderCharts InspectSongFolder(const std::string& folder) {
    FolderCharts charts;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return charts;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
        NoteChartFileName(entry->d_name, charts);
    }
    ::closedir(dir);
    return charts;
}

// Steps run in order: choose and read the chart file, read song.ini, parse, map, write and check
// each track, derive levels and texts, write .dat and .info files, mix audio, copy media, and
// write conf.txt last. Any early return leaves ok false with `reason` set.
SongImportResult ConvertCommunitySong(const std::string& sourceFolder, const std::string& stagingFolder,
                                      const std::string& folderName, const SongImportOptions& options) {
    SongImportResult result;
    const std::vector<std::string> names = PlainFileNames(sourceFolder);
    const std::string chartFile = ChooseCommunityChartFile(names);
    if (chartFile.empty()) {
        result.reason = "no notes.chart or notes.mid";
        return result;
    }
    SongIni ini;
    // song.ini is optional; a missing, unreadable or over-1-MiB file leaves the default SongIni.
    const std::string iniFile = FindFile(names, "song.ini");
    if (!iniFile.empty()) {
        if (const std::optional<std::string> bytes = ReadWholeFile(sourceFolder + "/" + iniFile, size_t{1} << 20))
            ini = ReadSongIni(*bytes);
    }
    const std::optional<std::string> chartBytes = ReadWholeFile(sourceFolder + "/" + chartFile);
    if (!chartBytes) {
        result.reason = chartFile + " cannot be read";
        return result;
    }
    CommunityChart chart;
    std::string error;
    if (EndsWithIgnoringCase(chartFile, ".mid")) {
        MidiReadOptions midi;
        // star_power_note is read after multiplier_note, so it wins when both are set.
        for (const char* key : {"multiplier_note", "star_power_note"})
            if (const auto note = ini.Integer(key)) midi.starPowerNote = static_cast<int32_t>(*note);
        error = ReadMidiChart(*chartBytes, midi, chart);
    } else {
        error = ReadChartText(*chartBytes, chart);
    }
    if (!error.empty()) {
        result.reason = chartFile + ": " + error;
        return result;
    }

    // One tempo map serves both the timing check and the per-note seconds for the density.
    const TempoMap map(chart);
    const int64_t sustainCutoffTicks =
        CommunityPlayRulesFor(CommunityChartFormatOf(chartFile), chart.resolution, ini).sustainCutoffTicks;
    std::vector<WrittenChart> written;
    for (int part = 0; part < kCommunityPartCount; ++part) {
        for (int d = 0; d < kCommunityDifficultyCount; ++d) {
            const CommunityTrack& track = chart.tracks[part][d];
            if (!track.present) continue;
            const std::vector<ImportedNote> notes = MapTrackNotes(track, sustainCutoffTicks);
            // A present track with no mappable notes is skipped without a warning.
            if (notes.empty()) continue;
            const int code = ImportedChartCode(part, d);
            const DatChart dat = WriteDatChart(notes, chart);
            // A write or timing failure drops only that chart and records why; the other charts
            // still go on.
            if (!dat.error.empty()) {
                result.notes.push_back(std::string(kChartStems[code]) + " left out: " + dat.error);
                continue;
            }
            ChartContext parsed;
            std::string why;
            if (!CheckChartTiming(dat, notes, map, parsed, why)) {
                result.notes.push_back(std::string(kChartStems[code]) + " left out: " + why);
                continue;
            }
            std::vector<double> seconds;
            seconds.reserve(notes.size());
            for (const ImportedNote& n : notes) seconds.push_back(map.SecondsAt(static_cast<double>(n.tick)));
            written.push_back({code, dat.file,
                               ComputeRadarValues(parsed.notePositions, parsed.notes, kImportHiSpeedTenths),
                               MeasureDensity(notes, seconds)});
        }
    }
    if (written.empty()) {
        // When every chart was dropped, the last warning becomes the reason.
        result.reason = result.notes.empty() ? "no five-fret guitar or bass notes" : result.notes.back();
        return result;
    }

    // Levels per part, Novice lowest and Master highest.
    SongEntry song;
    song.folderName = folderName;
    song.levels.fill(0);
    for (int part = 0; part < kCommunityPartCount; ++part) {
        std::array<DifficultyDensity, kCommunityDifficultyCount> density{};
        for (const WrittenChart& w : written)
            if ((w.chartCode - 9) % 2 == part) density[(w.chartCode - 9) / 2] = w.density;
        // The song.ini diff_guitar or diff_bass value and the densities feed ImportedLevels.
        const auto levels = ImportedLevels(ini.Integer(part == kCommunityGuitar ? "diff_guitar" : "diff_bass"), density);
        for (int d = 0; d < kCommunityDifficultyCount; ++d)
            if (levels[d] > 0) song.levels[ImportedChartCode(part, d)] = levels[d];
    }
    // Only the title falls back to the folder name; artist and designer may end up empty.
    song.title = ImportText(FirstNonEmpty({ini.Text("name"), SongText(chart, "Name"), folderName}));
    song.reading = song.title;
    song.artist = ImportText(FirstNonEmpty({ini.Text("artist"), SongText(chart, "Artist")}));
    song.designer = ImportText(FirstNonEmpty({ini.Text("charter"), ini.Text("frets"), SongText(chart, "Charter")}));
    // The BPM text shows the first tempo entry only.
    song.bpmText = BpmText(chart.tempos.front().bpm);

    std::string conf;
    // Sorted by code so the .dat, .info and conf.txt lines come out in code order.
    std::sort(written.begin(), written.end(),
              [](const WrittenChart& a, const WrittenChart& b) { return a.chartCode < b.chartCode; });
    for (const WrittenChart& w : written) {
        // Set before FormatInfoFile so each .info file carries its own radar values.
        RadarOf(song, w.chartCode) = w.radar;
        const std::string stem = kChartStems[w.chartCode];
        if (!WriteFileAtomic(stagingFolder + "/" + stem + ".dat", w.file) ||
            !WriteFileAtomic(stagingFolder + "/" + stem + ".info", FormatInfoFile(song, w.chartCode))) {
            result.reason = "cannot write into " + stagingFolder;
            return result;
        }
        char level[32];
        // Levels are hundredths: 725 prints as "7.25".
        std::snprintf(level, sizeof level, "%d.%02d", song.levels[w.chartCode] / 100, song.levels[w.chartCode] % 100);
        conf += stem + "=" + level + "\r\n";
    }

    std::optional<int32_t> musicOffsetMs;
    if (options.withAudio) {
        const std::vector<std::string> stems = ChooseStems(names, chart);
        if (!stems.empty()) {
            std::vector<std::string> paths;
            for (const std::string& s : stems) paths.push_back(sourceFolder + "/" + s);
            std::string ogg;
            std::string mixError;
            std::vector<std::string> skipped;
            // A failed mix only warns and the song is imported without music; files the mixer
            // skipped are listed as warnings.
            if (!KitMixAudioFiles(paths, ogg, mixError, &skipped)) {
                result.notes.push_back("no music: " + mixError);
            } else {
                for (const std::string& s : skipped) result.notes.push_back("audio left out: " + s);
                const std::optional<int64_t> delay = ini.Integer("delay");
                if (delay && *delay != 0 && chart.offsetSeconds != 0.0)
                    result.notes.push_back("song.ini delay and the chart's Offset are both set; delay is used");
                // When song.ini delay is nonzero, delay is used over the chart's Offset, as the
                // warning above says.
                const int32_t offset = ImportMusicOffsetMs(delay, chart.offsetSeconds);
                if (!MakeFolders(stagingFolder + "/music") || !WriteFileAtomic(stagingFolder + "/music/main.ogg", ogg) ||
                    !WriteFileAtomic(stagingFolder + "/music/AdjustTimer.txt", std::to_string(offset) + "\r\n")) {
                    result.reason = "cannot write the music";
                    return result;
                }
                // Set only once music is written, so the movie uses the music's offset only when
                // music exists.
                musicOffsetMs = offset;
            }
        }
    }
    if (options.withMedia) {
        ImportPicture(sourceFolder, names, ini, stagingFolder, result);
        ImportMovie(sourceFolder, names, ini, stagingFolder, musicOffsetMs, result);
    }
    // conf.txt last: a song folder shows in the library only with it.
    if (!WriteFileAtomic(stagingFolder + "/conf.txt", conf)) {
        // The charts and media already in the staging folder stay, but ok stays false.
        result.reason = "cannot write conf.txt";
        return result;
    }
    result.ok = true;
    // Counts the charts written, not the tracks present in the source.
    result.charts = static_cast<int>(written.size());
    return result;
}
