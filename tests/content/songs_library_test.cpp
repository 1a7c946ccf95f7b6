// The generated sounds, calibration chart and demo song library, read back from the folder the
// generator wrote (PLEKTORA_SONGS_CONTENT, made by the test fixture that runs the generator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "gen/songs/chart_writer.h"
#include "gen/songs/demo_songs.h"
#include "gen/songs/media_encode.h"
#include "gen/songs/sound_effects.h"
#include "kit/files.h"
#include "kit/text_encoding.h"
#include "library/chart_statistics.h"
#include "play/chart_parse.h"

namespace fs = std::filesystem;

namespace {

// Stems ordered so that index d * 2 + part picks difficulty step d (0 to 3) and part 0 or 1; even
// indices end in G5 and odd in B5, and the tests below expect levels and note counts to rise along
// each part.
constexpr const char* kFiveButtonStems[8] = {"NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5"};
// Checked only for songs that have BscG3.dat; each of these nine needs its file and a positive
// level in conf.txt.
constexpr const char* kClassicStems[9] = {"BscG3", "BscB3", "BscO3", "AdvG3", "AdvB3", "AdvO3", "ExtG3", "ExtB3", "ExtO3"};

// An unset variable gives an empty string, which the SongContent fixture turns into a skip, so the
// tests never build paths from a missing folder.
std::string ContentDir() {
    const char* dir = std::getenv("PLEKTORA_SONGS_CONTENT");
    return dir ? dir : "";
}

std::string SongDir(const DemoSong& song) { return ContentDir() + "/data/" + song.category + "/" + song.folder; }

// Largest absolute sample over all channels together; empty audio gives 0.
float PeakOf(const DecodedAudio& a) {
    float peak = 0.0f;
    for (const float v : a.interleaved) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Splits at '\n', drops one trailing '\r' and splits each line at its first '='; keys keep their
// spaces, so "lv = 5" gives key "lv " and value " 5", hence the keys with a trailing space below.
// Lines without '=' are ignored, a later duplicate key overwrites an earlier one, and an
// unreadable file gives an empty map.
std::map<std::string, std::string> ReadKeyValues(const std::string& path) {
    std::map<std::string, std::string> values;
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return values;
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

// The five-button level reader: digits and "." taken, "." skipped.
int LevelOf(const std::string& value) {
    // Traced: "5.20" gives 520, "12a" gives 12, and "" or " 5" give 0, since a space stops the
    // loop before any digit.
    int v = 0;
    for (const char c : value) {
        if (c == '.') continue;
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Keeps the chart text beside the parse so grammar checks can scan its raw characters.
struct ParsedChart {
    ChartParseResult result;
    ChartContext chart;
    std::string text;
};

// An unreadable file sets error to -1 and leaves the chart empty; hi-speed 10 here matches the
// PixelsPerSecond(10) and radar calls that read these positions.
ParsedChart ParseChartFile(const std::string& path) {
    ParsedChart p;
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        p.result.error = -1;
        return p;
    }
    const ChartFileText text = ReadChartFileText(*bytes);
    p.text = text.chartText;
    p.result = ParseChartText(text.chartText, text.bpm, 10, true, p.chart);
    return p;
}

// Every test in this fixture reads the generated folder, so SetUp skips them all when it is not
// configured.
class SongContent : public ::testing::Test {
protected:
    void SetUp() override {
        if (ContentDir().empty()) GTEST_SKIP() << "PLEKTORA_SONGS_CONTENT is not set";
    }
};

}  // namespace

// Each listed effect is decoded from the sound folder and must be stereo at 44100 Hz, within its
// own length range and with a peak between 0.3 and 0.95.
TEST_F(SongContent, EffectSoundsAreCleanAndOfTheirLength) {
    for (const EffectSound& effect : EffectSoundList()) {
        SCOPED_TRACE(effect.fileName);
        const DecodedAudio a = DecodeAudioFile(ContentDir() + "/sound/" + effect.fileName);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.sampleRate, 44100);
        EXPECT_EQ(a.channels, 2);
        // MP3 adds up to about 50 ms of encoder padding; the ranges allow for it.
        EXPECT_GE(a.Seconds(), effect.minSeconds);
        EXPECT_LE(a.Seconds(), effect.maxSeconds);
        const float peak = PeakOf(a);
        EXPECT_LT(peak, 0.95f) << "no clipping";
        EXPECT_GT(peak, 0.3f) << "loud enough to hear";
    }
}

// Every folder under data counts as a category and every entry in it as a song, so a stray folder
// makes the song count differ from DemoSongList.
TEST_F(SongContent, LibraryHasNewAndOldCategoriesAndNoRecords) {
    std::set<std::string> categories;
    int songs = 0;
    for (const auto& category : fs::directory_iterator(ContentDir() + "/data")) {
        ASSERT_TRUE(category.is_directory());
        categories.insert(category.path().filename().string());
        for (const auto& song : fs::directory_iterator(category.path())) {
            ++songs;
            for (const auto& file : fs::recursive_directory_iterator(song.path())) {
                EXPECT_NE(file.path().extension(), ".ski") << "record files are the player's";
            }
        }
    }
    EXPECT_GE(categories.size(), 2u);
    EXPECT_EQ(categories.count(kNewCategory), 1u);
    EXPECT_GE(songs, 4);
    EXPECT_EQ(songs, static_cast<int>(DemoSongList().size()));
}

// Counters tally the optional files across all songs and are checked against minimums only after
// the loop.
TEST_F(SongContent, EverySongHasItsFilesAndRisingLevels) {
    int wav = 0, compressed = 0, movies = 0, adjust = 0, classic = 0, infos = 0, pictures = 0;
    for (const DemoSong& song : DemoSongList()) {
        SCOPED_TRACE(song.folder);
        const std::string dir = SongDir(song);
        const auto conf = ReadKeyValues(dir + "/conf.txt");
        for (int part = 0; part < 2; ++part) {
            // Starting at 0 also requires the lowest difficulty's level to be positive.
            int previous = 0;
            for (int d = 0; d < 4; ++d) {
                const std::string stem = kFiveButtonStems[d * 2 + part];
                ASSERT_EQ(conf.count(stem), 1u) << stem;
                const int level = LevelOf(conf.at(stem));
                EXPECT_GT(level, previous) << stem << " must be harder than the difficulty below";
                previous = level;
                EXPECT_TRUE(PathExists(dir + "/" + stem + ".dat")) << stem;
            }
        }
        // A song is treated as having classic charts only when BscG3.dat exists.
        if (PathExists(dir + "/BscG3.dat")) {
            ++classic;
            for (const char* stem : kClassicStems) {
                EXPECT_TRUE(PathExists(dir + "/" + stem + ".dat")) << stem;
                // The count check keeps at() from throwing; a missing stem reads as level 0 and
                // fails the check.
                EXPECT_GT(LevelOf(conf.count(stem) ? conf.at(stem) : ""), 0) << stem;
            }
            // Classic play reads only WAV or MP3 music.
            EXPECT_NE(song.music, MusicFormat::Ogg);
        }
        const DecodedAudio music = DecodeAudioFile(dir + "/" + MusicFilePath(song.music));
        ASSERT_TRUE(music.ok);
        EXPECT_GE(music.Seconds(), 60.0);
        EXPECT_LE(music.Seconds(), 120.0);
        EXPECT_LT(PeakOf(music), 0.95f);
        // The lead-in before the first beat is silence.
        const size_t leadFrames = static_cast<size_t>(kChartLeadSeconds * 0.95 * music.sampleRate);
        float leadPeak = 0.0f;
        for (size_t i = 0; i < leadFrames * music.channels && i < music.interleaved.size(); ++i) {
            leadPeak = std::max(leadPeak, std::fabs(music.interleaved[i]));
        }
        EXPECT_LT(leadPeak, 0.01f);
        // The first beat sounds where the charts put it: no encoder delay may shift the music.
        size_t firstLoud = 0;
        while (firstLoud < music.interleaved.size() && std::fabs(music.interleaved[firstLoud]) < 0.05f) ++firstLoud;
        // firstLoud counts interleaved samples, so integer division by channels gives the frame:
        // stereo sample 88201 is frame 44100, which is 1.0 s at 44100 Hz, and it must lie within
        // 10 ms of the planned lead-in.
        const double onset = static_cast<double>(firstLoud / music.channels) / music.sampleRate;
        EXPECT_NEAR(onset, song.plan.leadInSeconds, 0.010);
        (song.music == MusicFormat::Wav ? wav : compressed) += 1;
        // A movie must be MPEG-1 video with more than 720 frames (24 * 30).
        if (PathExists(dir + "/movie/main.mpg")) {
            ++movies;
            const MovieInfo movie = ProbeMovieFile(dir + "/movie/main.mpg");
            EXPECT_TRUE(movie.ok);
            EXPECT_EQ(movie.codec, "mpeg1video");
            EXPECT_GT(movie.frames, 24 * 30);
        }
        if (PathExists(dir + "/music/AdjustTimer.txt")) {
            ++adjust;
            const auto text = ReadWholeFile(dir + "/music/AdjustTimer.txt");
            ASSERT_TRUE(text.has_value());
            // atoi reads only the leading number of the file, so the first line must equal the
            // song's timer value.
            EXPECT_EQ(std::atoi(text->c_str()), song.adjustTimerMs);
        }
        if (PathExists(dir + "/img/main.png")) ++pictures;
        // Info files are checked only when NovG5.info exists, and then all eight five-button stems
        // must have one.
        if (PathExists(dir + "/NovG5.info")) {
            ++infos;
            for (const char* stem : kFiveButtonStems) {
                const auto bytes = ReadWholeFile(dir + "/" + stem + ".info");
                ASSERT_TRUE(bytes.has_value()) << stem;
                // The info bytes are CP932 and are converted before matching the UTF-8 title and
                // artist, each line ending in CRLF.
                const std::string utf8 = Cp932ToUtf8(*bytes);
                EXPECT_NE(utf8.find("music = " + song.titleUtf8 + "\r\n"), std::string::npos) << stem;
                EXPECT_NE(utf8.find("artist = " + song.artistUtf8 + "\r\n"), std::string::npos) << stem;
                const auto values = ReadKeyValues(dir + "/" + stem + ".info");
                // The value after "lv " starts with spaces, which LevelOf would stop at, so they
                // are cut before comparing with conf.txt.
                EXPECT_EQ(LevelOf(values.count("lv ") ? values.at("lv ").substr(values.at("lv ").find_first_not_of(' ')) : ""),
                          LevelOf(conf.at(stem)))
                    << stem;
                // A non-zero radar0 stops the game from ever measuring the chart itself, so the
                // stored values must be the ones it would measure.
                const ParsedChart chart = ParseChartFile(dir + "/" + stem + ".dat");
                // Measured from the same hi-speed 10 parse, so the stored radar values must equal
                // what the game computes from these tables.
                const RadarValues measured = ComputeRadarValues(chart.chart.notePositions, chart.chart.notes, 10);
                EXPECT_GT(measured.values[0], 0) << stem;
                // Six radar keys, "radar0 " to "radar5 ", each present once and equal to its
                // measured value.
                for (int r = 0; r < 6; ++r) {
                    const std::string key = "radar" + std::to_string(r) + " ";
                    ASSERT_EQ(values.count(key), 1u) << stem << " " << key;
                    EXPECT_EQ(std::atoi(values.at(key).c_str()), measured.values[r]) << stem << " " << key;
                }
            }
        }
    }
    EXPECT_GE(wav, 1);
    EXPECT_GE(compressed, 3);
    EXPECT_GE(movies, 1);
    EXPECT_GE(adjust, 1);
    EXPECT_GE(classic, 2);
    EXPECT_GE(infos, 2);
    // More than half of the songs need a picture: with 5 songs, 5 / 2 + 1 = 3.
    EXPECT_GE(pictures, static_cast<int>(DemoSongList().size()) / 2 + 1);
}

// The score is composed again from each song's plan; every chart note must match a lead onset
// (even stems) or a bass onset (odd stems).
TEST_F(SongContent, ChartsParseAndFallOnTheNotesOfTheMusic) {
    for (const DemoSong& song : DemoSongList()) {
        const SongScore score = ComposeSong(song.plan);
        std::set<long> leadOnsets, bassOnsets;
        // Onsets are keyed in whole milliseconds, rounded, and a note matches an onset 1 ms either
        // side.
        const auto key = [](double seconds) { return std::lround(seconds * 1000.0); };
        for (const MusicNote& n : score.lead) leadOnsets.insert(key(TickToSeconds(score, n.tick)));
        for (const MusicNote& n : score.bass) bassOnsets.insert(key(TickToSeconds(score, n.tick)));
        const DecodedAudio music = DecodeAudioFile(SongDir(song) + "/" + MusicFilePath(song.music));
        ASSERT_TRUE(music.ok);
        // One running count per part, indexed by i % 2, so each difficulty must have more notes
        // than the one below in the same part.
        size_t previousCount[2] = {0, 0};
        for (int i = 0; i < 8; ++i) {
            const std::string stem = kFiveButtonStems[i];
            SCOPED_TRACE(song.folder + "/" + stem);
            const ParsedChart p = ParseChartFile(SongDir(song) + "/" + stem + ".dat");
            ASSERT_EQ(p.result.error, kChartParseOk);
            const size_t count = p.chart.notes.size();
            EXPECT_GT(count, previousCount[i % 2]) << "denser than the difficulty below";
            previousCount[i % 2] = count;
            const std::set<long>& onsets = i % 2 == 0 ? leadOnsets : bassOnsets;
            for (size_t k = 0; k < count; ++k) {
                const long at = key(p.chart.wailingRecords[k].timeSec);
                const bool heard = onsets.count(at) || onsets.count(at - 1) || onsets.count(at + 1);
                EXPECT_TRUE(heard) << "note " << k << " at " << at << " ms has no note in the music";
                // Stops at the first unmatched note so a shifted chart reports one failure, not
                // one per note.
                if (!heard) break;
            }
            // The last note (with its hold) ends while the music still plays.
            const NoteRecord& last = p.chart.notes.back();
            // The last note's position plus its hold, in pixels, divided by pixels per second at
            // hi-speed 10; adding the lead-in, it must end at least a second before the music
            // does.
            const double endSeconds = (p.chart.notePositions.back() + last.longLength) / PixelsPerSecond(10);
            EXPECT_LT(song.plan.leadInSeconds + endSeconds, music.Seconds() - 1.0);
        }
    }
}

// Each flag needs only one occurrence anywhere among all songs and stems for the grammar to count
// as used.
TEST_F(SongContent, ChartsUseTheWholeGrammar) {
    bool open = false, longNote = false, bracketChord = false, letterChord = false, l = false, z = false, q = false,
         rest = false, tie = false, standAloneTie = false, leadingTie = false;
    std::set<int> wailings;
    for (const DemoSong& song : DemoSongList()) {
        for (const char* stem : kFiveButtonStems) {
            const ParsedChart p = ParseChartFile(SongDir(song) + "/" + stem + ".dat");
            ASSERT_EQ(p.result.error, kChartParseOk) << stem;
            for (const NoteRecord& n : p.chart.notes) {
                open |= n.open == 1;
                longNote |= n.longLength > 0;
                if (n.wailingType > 0) wailings.insert(n.wailingType);
            }
            const std::string& t = p.text;
            l |= t.find('l') != std::string::npos;
            z |= t.find("z3/4") != std::string::npos;
            q |= t.find('q') != std::string::npos;
            rest |= t.find('o') != std::string::npos;
            // Each '^' is classed by the character before it: a digit is a tie after a length, w,
            // s or x a tie after a wailing mark, a note letter or ']' a tie right after a note.
            for (size_t i = 1; i < t.size(); ++i) {
                if (t[i] != '^') continue;
                const char before = t[i - 1];
                if (before >= '0' && before <= '9') tie = true;
                if (before == 'w' || before == 's' || before == 'x') standAloneTie = true;
                if (before == ']' || std::string("rgbypfuevjdhmcnk").find(before) != std::string::npos) leadingTie = true;
            }
            for (const char c : std::string("fuevjdhmcn")) letterChord |= t.find(c) != std::string::npos;
            // Counts rgbyp letters between each '[' and the next ']'; a bracket with two or more
            // is a bracket chord. The loop variable hides the bool flag of the same name.
            for (size_t open = t.find('['); open != std::string::npos; open = t.find('[', open + 1)) {
                const size_t close = t.find(']', open);
                int letters = 0;
                for (size_t i = open + 1; i < close; ++i) letters += std::string("rgbyp").find(t[i]) != std::string::npos;
                bracketChord |= letters >= 2;
            }
        }
    }
    EXPECT_TRUE(open);
    EXPECT_TRUE(longNote);
    EXPECT_TRUE(bracketChord);
    EXPECT_TRUE(letterChord);
    EXPECT_TRUE(l);
    EXPECT_TRUE(z);
    EXPECT_TRUE(q);
    EXPECT_TRUE(rest);
    EXPECT_TRUE(tie);
    EXPECT_TRUE(standAloneTie);
    EXPECT_TRUE(leadingTie);
    // Exactly wailing types 1, 2 and 3 must appear across the library, no other positive type.
    EXPECT_EQ(wailings, (std::set<int>{1, 2, 3}));
}

// The calibration chart is read from the root of the folder, and the default movie must be 320 by
// 240 with at least 96 frames.
TEST_F(SongContent, CalibrationChartAndDefaultMovie) {
    const ParsedChart p = ParseChartFile(ContentDir() + "/KD.gvp");
    ASSERT_EQ(p.result.error, kChartParseOk);
    EXPECT_GE(p.chart.notes.size(), 500u);
    const MovieInfo movie = ProbeMovieFile(ContentDir() + "/img/default.avi");
    ASSERT_TRUE(movie.ok);
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 240);
    EXPECT_GE(movie.frames, 24 * 4);
}
