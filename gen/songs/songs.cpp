// The generator of sound/, KD.gvp and the demo songs under data/ (music, charts, song files,
// pictures, movies), and the shared background movie img/default.avi.
#include "gen/songs/songs.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gen/songs/band_render.h"
#include "gen/songs/chart_writer.h"
#include "gen/songs/demo_songs.h"
#include "gen/songs/media_encode.h"
#include "gen/songs/pictures.h"
#include "gen/songs/sound_effects.h"
#include "kit/files.h"
#include "kit/text_encoding.h"
#include "library/chart_statistics.h"
#include "play/chart_parse.h"

namespace {

constexpr const char* kFiveButtonStems[8] = {"NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5"};
constexpr const char* kClassicStems[9] = {"BscG3", "BscB3", "BscO3", "AdvG3", "AdvB3", "AdvO3", "ExtG3", "ExtB3", "ExtO3"};

// Returns true only if every byte was written and the file then closed cleanly; fclose is
// evaluated before ok is tested, so the handle is closed even after a short write.
bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Passes ok through unchanged so callers can chain ok &= Report(...); a failure prints one line to
// stderr naming what could not be written.
bool Report(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "plektora-gen: could not write %s\n", what.c_str());
    return ok;
}

// Splits hundredths into whole and two-digit parts, e.g. 734 gives "7.34" and 5 gives "0.05"; used
// for the five-button levels in conf.txt.
std::string LevelText(int hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

// The chart's radar values, measured the way the game measures them on a first play, so the song
// select shows them from the start.
RadarValues MeasureChart(const std::string& chartFile) {
    const ChartFileText text = ReadChartFileText(chartFile);
    ChartContext chart;
    const ChartParseResult parsed = ParseChartText(text.chartText, text.bpm, 10, false, chart);
    // A chart that fails to parse yields default radar values, so the info file is still written
    // rather than skipped.
    if (parsed.error != kChartParseOk) return {};
    return ComputeRadarValues(chart.notePositions, chart.notes, 10);
}

// The twelve-line cache file of one chart: song texts, the chart's level and radar values.
std::string InfoFileText(const DemoSong& song, int levelHundredths, const RadarValues& radar) {
    // "%6.2f" right-aligns in six characters, so 734 hundredths becomes "  7.34", unlike the
    // unpadded LevelText form in conf.txt.
    char lv[32];
    std::snprintf(lv, sizeof lv, "%6.2f", levelHundredths / 100.0);
    std::string text = "music = " + song.titleUtf8 + "\r\nmusich = " + song.readingUtf8 + "\r\nartist = " +
                       song.artistUtf8 + "\r\ndesigner = PlektoraVX\r\nbpm = " + song.bpmText + "\r\nlv = " + lv +
                       "\r\n";
    // One "radarN = value" line per radar value, numbered from 0 in the order ComputeRadarValues
    // returns them.
    for (size_t i = 0; i < radar.values.size(); ++i) {
        text += "radar" + std::to_string(i) + " = " + std::to_string(radar.values[i]) + "\r\n";
    }
    // The whole assembled text, CRLF line ends included, is converted from UTF-8 to CP932 in one
    // step.
    return Utf8ToCp932(text);
}

// Only a failure to make the song folder (with its music subfolder) ends the call at once; each
// later file failure is reported and folded into the result while the remaining files are still
// written.
bool WriteSong(const std::string& dataDir, const DemoSong& song) {
    const std::string dir = dataDir + "/" + song.category + "/" + song.folder;
    if (!MakeFolders(dir + "/music")) return Report(false, dir);
    const SongScore score = ComposeSong(song.plan);
    bool ok = true;

    std::string conf;
    static const ChartPart fiveParts[2] = {ChartPart::Guitar, ChartPart::Bass};
    // i runs over the eight five-button charts: difficulty is i / 2 and the part alternates
    // guitar, bass, so i = 5 gives difficulty 2, bass, stem kFiveButtonStems[5].
    for (int i = 0; i < 8; ++i) {
        const int difficulty = i / 2;
        const std::vector<ChartNote> notes = DeriveChart(score, fiveParts[i % 2], ChartStyle::FiveButton, difficulty);
        const int level = ChartLevel(score, notes, ChartStyle::FiveButton, difficulty);
        const std::string stem = kFiveButtonStems[i];
        const std::string chart = WriteChartFile(score, notes, ChartStyle::FiveButton);
        ok &= Report(WriteBytes(dir + "/" + stem + ".dat", chart), stem);
        // Each chart adds one "stem=level" line, e.g. "RegG5=3.45" for a level of 345 hundredths.
        conf += stem + "=" + LevelText(level) + "\r\n";
        if (song.infoFiles) {
            // The radar values are measured from the same chart text just written to the .dat, so
            // the info file matches it.
            ok &= Report(WriteBytes(dir + "/" + stem + ".info", InfoFileText(song, level, MeasureChart(chart))), stem);
        }
    }
    if (song.classicCharts) {
        static const ChartPart classicParts[3] = {ChartPart::Guitar, ChartPart::Bass, ChartPart::Open};
        // Nine classic charts: difficulty is i / 3 and the part cycles guitar, bass, open, so i =
        // 7 gives difficulty 2, bass.
        for (int i = 0; i < 9; ++i) {
            const int difficulty = i / 3;
            const std::vector<ChartNote> notes = DeriveChart(score, classicParts[i % 3], ChartStyle::Classic, difficulty);
            const std::string stem = kClassicStems[i];
            ok &= Report(WriteBytes(dir + "/" + stem + ".dat", WriteChartFile(score, notes, ChartStyle::Classic)), stem);
            // Classic levels go into conf.txt as plain integers via std::to_string, not through
            // LevelText.
            conf += stem + "=" + std::to_string(ChartLevel(score, notes, ChartStyle::Classic, difficulty)) + "\r\n";
        }
    }
    // conf.txt is written after all charts, listing every stem attempted even if its .dat failed
    // to write.
    ok &= Report(WriteBytes(dir + "/conf.txt", conf), dir + "/conf.txt");

    StereoBuffer music;
    std::string error;
    const std::string musicPath = dir + "/" + MusicFilePath(song.music);
    // A render failure returns false at once, so music, AdjustTimer, picture and movie are skipped
    // while the charts and conf.txt already written stay on disk.
    if (!RenderSong(score, music, error)) {
        std::fprintf(stderr, "plektora-gen: cannot make the music of %s: %s\n", song.folder.c_str(), error.c_str());
        return false;
    }
    // The song's music format picks the writer: WAV directly, anything else through the audio
    // encoder.
    ok &= Report(song.music == MusicFormat::Wav ? WriteWavFile(musicPath, music) : EncodeAudioFile(musicPath, music),
                 musicPath);
    // AdjustTimer.txt is only written for a non-zero offset; zero means the file is absent.
    if (song.adjustTimerMs != 0) {
        ok &= Report(WriteBytes(dir + "/music/AdjustTimer.txt", std::to_string(song.adjustTimerMs) + "\r\n"), "AdjustTimer");
    }
    if (song.picture) {
        // && short-circuits, so no picture is drawn if the img folder cannot be made; the artist
        // text fills the subtitle slot.
        ok &= Report(MakeFolders(dir + "/img") &&
                         WriteSongPicture(dir + "/img/main.png", song.motif, song.titleUtf8, song.artistUtf8),
                     dir + "/img/main.png");
    }
    if (song.movie) {
        // Movie length covers the lead-in, the whole score and two more seconds, e.g. 3 s + 120 s
        // + 2 s = 125 s, which gives 3000 frames at 24 fps.
        const double seconds = song.plan.leadInSeconds + TickToSeconds(score, score.TotalTicks()) + 2.0;
        const int fps = 24;
        ok &= Report(MakeFolders(dir + "/movie") &&
                         EncodeMovieFile(dir + "/movie/main.mpg", 320, 240, fps, static_cast<int>(seconds * fps),
                                         [&](int i, uint32_t* argb, int w, int h) {
                                             // Frame index i becomes time i / fps in seconds for
                                             // the lantern drawing.
                                             DrawLanternMovieFrame(static_cast<double>(i) / fps, argb, w, h);
                                         }),
                     dir + "/movie/main.mpg");
    }
    return ok;
}

bool WriteSounds(const std::string& outDir) {
    const std::string dir = outDir + "/sound";
    if (!MakeFolders(dir)) return Report(false, dir);
    bool ok = true;
    for (const EffectSound& effect : EffectSoundList()) {
        const std::string name = effect.fileName;
        const StereoBuffer sound = RenderEffectSound(name);
        const std::string path = dir + "/" + name;
        // Only names longer than ".wav" and ending in it are written as WAV; every other name
        // (e.g. "decide.mp3") goes through the audio encoder.
        const bool wav = name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
        ok &= Report(wav ? WriteWavFile(path, sound) : EncodeAudioFile(path, sound), path);
    }
    return ok;
}

// The loop is 8 s at 24 fps, i.e. 192 frames with t from 0 to 191/24; the frame at t = 8 is not
// drawn, since it would repeat frame 0 when the movie wraps.
bool WriteDefaultMovie(const std::string& outDir) {
    if (!MakeFolders(outDir + "/img")) return Report(false, outDir + "/img");
    constexpr int fps = 24;
    constexpr double loopSeconds = 8.0;
    return Report(EncodeMovieFile(outDir + "/img/default.avi", 320, 240, fps, static_cast<int>(loopSeconds * fps),
                                  [&](int i, uint32_t* argb, int w, int h) {
                                      DrawDefaultMovieFrame(static_cast<double>(i) / fps, loopSeconds, argb, w, h);
                                  }),
                  "img/default.avi");
}

}  // namespace

// The steps run in a fixed order, each even if an earlier one failed, and the result is true only
// if all of them succeeded.
bool GenerateSoundsAndSongs(const std::string& outDir) {
    bool ok = WriteSounds(outDir);
    ok &= Report(WriteBytes(outDir + "/KD.gvp", WriteCalibrationChart(520)), "KD.gvp");
    ok &= WriteDefaultMovie(outDir);
    // The songs are independent of each other: two workers (a two-core machine) each take the next
    // song as soon as they are done with one.
    const std::vector<DemoSong>& songs = DemoSongList();
    // One char per song instead of std::vector<bool>: the workers write different elements at the
    // same time, which packed bits would not allow.
    std::vector<char> results(songs.size(), 0);
    // next++ is an atomic fetch-add, so each song index goes to exactly one worker; an index at or
    // past the end stops that worker's loop.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            for (size_t i = next++; i < songs.size(); i = next++) {
                results[i] = WriteSong(outDir + "/data", songs[i]) ? 1 : 0;
            }
        });
    }
    // Joining before reading results makes every worker's writes visible to this thread.
    for (std::thread& t : workers) t.join();
    for (const char r : results) ok &= r != 0;
    return ok;
}
