// The demo songs: five original pieces in different styles, tempos and meters.
#include "gen/songs/demo_songs.h"

namespace {

// Builds one SectionPlan; beats defaults to 4, and density -1 gives a section without a lead
// melody, as every intro below uses.
SectionPlan Section(char name, int bars, int bpm, std::vector<int> chords, int density, int beats = 4) {
    SectionPlan s;
    s.name = name;
    s.bars = bars;
    s.bpm = bpm;
    s.beatsPerBar = beats;
    s.chords = std::move(chords);
    s.melodyDensity = density;
    return s;
}

// Each song sets its fields one by one; fields it leaves out keep DemoSong's defaults, such as no
// classic charts, no movie and no timer adjustment.
std::vector<DemoSong> BuildList() {
    std::vector<DemoSong> list;
    {
        // Dance, A minor, 138 BPM: four-on-the-floor, octave bass.
        DemoSong s;
        s.category = kNewCategory;
        s.folder = "Neon Runway";
        s.titleUtf8 = "Neon Runway";
        s.readingUtf8 = "ねおんらんうぇい";
        s.artistUtf8 = "プレクトラ・サウンドチーム";
        s.bpmText = "138";
        s.plan.seed = 1138;
        s.plan.groove = Groove::Dance;
        s.plan.minor = true;
        s.plan.keyRoot = 45;
        // In BandSound's order: bass program, keys program, drum kit.
        s.plan.sound = {35, 91, 24};  // pick bass, polysynth pad, electronic kit
        // Sections sharing a name share one melody, written at their first appearance, so both 'A'
        // and both 'B' sections here sound alike.
        s.plan.sections = {Section('I', 4, 138, {0, 5, 2, 6}, -1), Section('A', 8, 138, {0, 5, 2, 6}, 1),
                           Section('B', 8, 138, {5, 6, 0, 0}, 2),  Section('A', 8, 138, {0, 5, 2, 6}, 1),
                           Section('B', 8, 138, {5, 6, 0, 0}, 2),  Section('O', 4, 138, {0, 5, 6, 0}, 0)};
        s.music = MusicFormat::Ogg;
        s.infoFiles = true;
        s.picture = true;
        s.motif = PictureMotif::NeonGrid;
        list.push_back(s);
    }
    {
        // Rock, E major, 160 BPM speeding up to 184 for the solo; MP3 with a music offset.
        DemoSong s;
        s.category = kNewCategory;
        s.folder = "Kogane no Kaze";
        s.titleUtf8 = "黄金の風";
        s.readingUtf8 = "こがねのかぜ";
        s.artistUtf8 = "ギター特攻隊";
        s.bpmText = "160-184";
        s.plan.seed = 2160;
        s.plan.groove = Groove::Rock;
        s.plan.keyRoot = 40;
        s.plan.sound = {35, 19, 16};  // pick bass, rock organ, power kit
        // The tempo rises at 'S'; the 'B' after it replays the earlier tick-based melody faster,
        // since each bar records its own bpm for TickToSeconds.
        s.plan.sections = {Section('I', 4, 160, {0, 0, 4, 4}, -1), Section('A', 8, 160, {0, 4, 5, 3}, 1),
                           Section('B', 8, 160, {3, 4, 0, 5}, 1),  Section('A', 8, 160, {0, 4, 5, 3}, 1),
                           Section('S', 8, 184, {5, 3, 0, 4}, 2),  Section('B', 8, 184, {3, 4, 0, 5}, 1),
                           Section('O', 4, 184, {3, 4, 0, 0}, 0)};
        s.music = MusicFormat::Mp3;
        s.classicCharts = true;
        s.infoFiles = true;
        s.picture = true;
        s.motif = PictureMotif::GoldenWind;
        // Also added to the lead-in at the end of BuildList, so this song's music carries 60 ms
        // more silence before tick 0.
        s.adjustTimerMs = 60;
        list.push_back(s);
    }
    {
        // Fast rock, E minor, 176 BPM.
        DemoSong s;
        s.category = kNewCategory;
        s.folder = "Dennou Circuit";
        s.titleUtf8 = "電脳サーキット";
        s.readingUtf8 = "でんのうさーきっと";
        s.artistUtf8 = "ネオン電機";
        s.bpmText = "176";
        s.plan.seed = 5176;
        s.plan.groove = Groove::Rock;
        s.plan.minor = true;
        s.plan.keyRoot = 40;
        s.plan.sound = {35, 51, 16};  // pick bass, synth strings, power kit
        s.plan.sections = {Section('I', 4, 176, {0, 5, 6, 4}, -1), Section('A', 8, 176, {0, 5, 2, 6}, 1),
                           Section('B', 8, 176, {3, 4, 0, 0}, 2),  Section('A', 8, 176, {0, 5, 2, 6}, 1),
                           Section('C', 8, 176, {5, 6, 2, 4}, 2),  Section('B', 8, 176, {3, 4, 0, 0}, 2),
                           Section('A', 8, 176, {0, 5, 2, 6}, 1),  Section('O', 4, 176, {5, 6, 0, 0}, 0)};
        s.music = MusicFormat::Ogg;
        s.infoFiles = true;
        s.picture = true;
        s.motif = PictureMotif::Circuit;
        list.push_back(s);
    }
    {
        // Ballad, D major, 92 BPM, one bar of 3/4 before the second verse; WAV and a movie.
        DemoSong s;
        // This category differs from kNewCategory, so these songs do not count as new when the set
        // file is missing.
        s.category = "Plektora Classics";
        s.folder = "Touro no Michi";
        s.titleUtf8 = "灯籠の径";
        s.readingUtf8 = "とうろうのみち";
        s.artistUtf8 = "夜想楽団";
        s.bpmText = "92";
        s.plan.seed = 392;
        s.plan.groove = Groove::Ballad;
        s.plan.keyRoot = 38;
        s.plan.sound = {34, 1, 8};  // finger bass, grand piano, room kit
        // The one-bar 'W' section is a 3/4 bar that is also a phrase end, so its melody is one
        // 12-tick held note, and its drums take the 3/4 pattern, which skips the fill even though
        // more sections follow.
        s.plan.sections = {Section('I', 2, 92, {0, 3}, -1),       Section('A', 8, 92, {0, 4, 5, 3}, 0),
                           Section('W', 1, 92, {4}, 0, 3),         Section('B', 8, 92, {3, 4, 5, 4}, 1),
                           Section('A', 8, 92, {0, 4, 5, 3}, 0),   Section('O', 2, 92, {3, 0}, 0)};
        s.music = MusicFormat::Wav;
        s.classicCharts = true;
        s.infoFiles = true;
        s.picture = true;
        s.motif = PictureMotif::Lanterns;
        s.movie = true;
        list.push_back(s);
    }
    {
        // Funk, G minor, 112 BPM: syncopated bass and sixteenth hats; no picture (the game shows its own).
        DemoSong s;
        s.category = "Plektora Classics";
        s.folder = "Circuit Breaker";
        s.titleUtf8 = "Circuit Breaker";
        s.readingUtf8 = "Circuit Breaker";
        s.artistUtf8 = "The Plektora Rhythm Section";
        s.bpmText = "112";
        s.plan.seed = 4112;
        s.plan.groove = Groove::Funk;
        s.plan.minor = true;
        s.plan.keyRoot = 43;
        s.plan.sound = {34, 5, 0};  // finger bass, electric piano, standard kit
        s.plan.sections = {Section('I', 4, 112, {0, 3}, -1),      Section('A', 8, 112, {0, 3, 0, 4}, 1),
                           Section('B', 8, 112, {5, 4, 3, 4}, 2),  Section('A', 8, 112, {0, 3, 0, 4}, 1),
                           Section('B', 8, 112, {5, 4, 3, 4}, 2),  Section('O', 4, 112, {0, 3, 4, 0}, 0)};
        s.music = MusicFormat::Ogg;
        s.infoFiles = true;
        list.push_back(s);
    }
    // Silence before tick 0 is the chart lead plus the timer adjustment: 106 / 114 ≈ 0.930 s, or
    // about 0.990 s for the song with 60 ms.
    for (DemoSong& s : list) s.plan.leadInSeconds = kChartLeadSeconds + s.adjustTimerMs / 1000.0;
    return list;
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::vector<DemoSong>& DemoSongList() {
    static const std::vector<DemoSong> list = BuildList();
    return list;
}

// Any format other than MP3 and WAV takes the Ogg path.
std::string MusicFilePath(MusicFormat format) {
    switch (format) {
        case MusicFormat::Mp3: return "music/main.mp3";
        case MusicFormat::Wav: return "music/main.wav";
        case MusicFormat::Ogg: default: return "music/main.ogg";
    }
}
