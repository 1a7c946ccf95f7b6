// Community charts read for play: the five-fret rules (natural and forced HOPOs, taps, open notes,
// chord snapping, sustains with their cut-off, star power) on hand-made charts of both formats, and
// the layout into the play field's chart. Expected kinds and ticks are worked out by hand from the
// rules; times from the tempo by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/community_play.h"
#include "import/chart_text_reader.h"
#include "import/midi_reader.h"
#include "tests/import/midi_builder.h"

namespace {

constexpr int kExpertGreen = 96;   // MIDI Expert: 95 open, 96..100 frets, 101 force HOPO, 102 force strum

std::string ChartWith(const std::string& notes, int resolution = 192, const std::string& section = "ExpertSingle",
                      const std::string& sync = "  0 = TS 4\r\n  0 = B 120000\r\n", const std::string& song = "") {
    return "[Song]\r\n{\r\n  Resolution = " + std::to_string(resolution) + "\r\n" + song + "}\r\n[SyncTrack]\r\n{\r\n" +
           sync + "}\r\n[" + section + "]\r\n{\r\n" + notes + "}\r\n";
}

std::vector<CommunityPlayNote> PlayNotesOf(const std::string& chartText, const std::string& ini = "",
                                           int part = kCommunityGuitar, int difficulty = kCommunityExpert) {
    CommunityChart chart;
    EXPECT_EQ(ReadChartText(chartText, chart), "");
    const CommunityPlayRules rules =
        CommunityPlayRulesFor(CommunityChartFormat::kChartText, chart.resolution, ReadSongIni(ini));
    return BuildCommunityPlayNotes(chart.tracks[part][difficulty], rules);
}

std::vector<CommunityPlayNote> MidiPlayNotesOf(const std::string& bytes, const std::string& ini = "",
                                               int difficulty = kCommunityExpert) {
    CommunityChart chart;
    EXPECT_EQ(ReadMidiChart(bytes, {}, chart), "");
    const CommunityPlayRules rules =
        CommunityPlayRulesFor(CommunityChartFormat::kMidi, chart.resolution, ReadSongIni(ini));
    return BuildCommunityPlayNotes(chart.tracks[kCommunityGuitar][difficulty], rules);
}

struct KindCase {
    int64_t tick;
    int32_t lanes;   // R 1 G 2 B 4 Y 8 P 16, 0 open
    int32_t kind;
    const char* why;
};

void ExpectKinds(const std::vector<CommunityPlayNote>& notes, const std::vector<KindCase>& want) {
    ASSERT_EQ(notes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].why);
        EXPECT_EQ(notes[i].tick, want[i].tick);
        EXPECT_EQ(notes[i].lanes, want[i].lanes);
        EXPECT_EQ(notes[i].open, want[i].lanes == 0);
        EXPECT_EQ(notes[i].kind, want[i].kind);
    }
}

TEST(CommunityPlayRules, ChartNaturalAndForcedHoposAndTaps) {
    // Resolution 192: the natural threshold is floor(65 x 192 / 192) = 65 ticks.
    const std::string notes =
        "  0 = N 0 0\r\n"
        "  64 = N 1 0\r\n"
        "  129 = N 2 0\r\n"
        "  195 = N 3 0\r\n"
        "  240 = N 3 0\r\n"
        "  280 = N 0 0\r\n  280 = N 1 0\r\n"
        "  320 = N 1 0\r\n"
        "  360 = N 2 0\r\n"
        "  400 = N 3 0\r\n  400 = N 5 0\r\n"
        "  800 = N 4 0\r\n  800 = N 5 0\r\n"
        "  840 = N 0 0\r\n  840 = N 2 0\r\n  840 = N 5 0\r\n"
        "  900 = N 1 0\r\n  900 = N 6 0\r\n"
        "  940 = N 5 0\r\n  940 = N 1 0\r\n  940 = N 6 0\r\n"
        "  1000 = N 7 0\r\n"
        "  1050 = N 7 0\r\n"
        "  1090 = N 7 0\r\n  1090 = N 6 0\r\n";
    ExpectKinds(PlayNotesOf(ChartWith(notes)),
                {
                    {0, 1, kNoteStrum, "the first note has none before it"},
                    {64, 2, kNoteHopo, "another lane 64 ticks later"},
                    {129, 4, kNoteHopo, "exactly the threshold counts"},
                    {195, 8, kNoteStrum, "one tick past the threshold"},
                    {240, 8, kNoteStrum, "the same lane again"},
                    {280, 1 | 2, kNoteStrum, "a chord is never natural"},
                    {320, 2, kNoteStrum, "a lane the chord before it holds"},
                    {360, 4, kNoteHopo, "a lane the note before does not use"},
                    {400, 8, kNoteStrum, "forced flips a natural HOPO"},
                    {800, 16, kNoteHopo, "forced flips a far note"},
                    {840, 1 | 4, kNoteHopo, "a forced chord"},
                    {900, 2, kNoteTap, "tap"},
                    {940, 2, kNoteTap, "tap wins over forced"},
                    {1000, 0, kNoteHopo, "open after a fretted note"},
                    {1050, 0, kNoteStrum, "open after open"},
                    {1090, 0, kNoteHopo, "open under a tap mark cannot be fretted: a HOPO"},
                });
}

TEST(CommunityPlayRules, SongIniSetsTheHopoThreshold) {
    const std::string notes = "  0 = N 0 0\r\n  90 = N 1 0\r\n  190 = N 2 0\r\n";
    struct Case {
        const char* ini;
        int32_t second, third;
    } cases[] = {
        {"", kNoteStrum, kNoteStrum},                                      // 65 ticks
        {"[song]\nhopo_frequency = 100\n", kNoteHopo, kNoteHopo},          // 90 and 100 ticks
        {"[song]\nhopo_frequency = 95\n", kNoteHopo, kNoteStrum},
        {"[song]\neighthnote_hopo = True\n", kNoteHopo, kNoteStrum},       // 96 ticks
        {"[song]\neighthnote_hopo = 0\n", kNoteStrum, kNoteStrum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const auto played = PlayNotesOf(ChartWith(notes), c.ini);
        ASSERT_EQ(played.size(), 3u);
        EXPECT_EQ(played[1].kind, c.second);
        EXPECT_EQ(played[2].kind, c.third);
    }
}

TEST(CommunityPlayRules, SustainsKeepTheFormatsCutOff) {
    // .chart: no cut-off, one tick sustains; a sustain ends at the next note; an open note stays plain.
    const auto chart = PlayNotesOf(ChartWith("  0 = N 0 1\r\n  100 = N 1 500\r\n  200 = N 7 300\r\n  600 = N 2 0\r\n"));
    ASSERT_EQ(chart.size(), 4u);
    EXPECT_EQ(chart[0].longEndTick, 1);
    EXPECT_EQ(chart[1].longEndTick, 200);
    EXPECT_EQ(chart[2].longEndTick, -1);
    EXPECT_EQ(chart[3].longEndTick, -1);
    // song.ini's cut-off: that long or shorter is none, also after the next note cut it short.
    const auto cut = PlayNotesOf(ChartWith("  0 = N 0 10\r\n  100 = N 1 11\r\n  200 = N 2 50\r\n  205 = N 3 0\r\n"),
                                 "[song]\nsustain_cutoff_threshold = 10\n");
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].longEndTick, -1);
    EXPECT_EQ(cut[1].longEndTick, 111);
    EXPECT_EQ(cut[2].longEndTick, -1);
}

TEST(CommunityPlayRules, ChordSnappingOnlyWhenSongIniAsks) {
    const std::string notes = "  0 = N 0 0\r\n  5 = N 2 0\r\n  10 = N 4 40\r\n  11 = N 2 0\r\n";
    ExpectKinds(PlayNotesOf(ChartWith(notes)), {
                                                   {0, 1, kNoteStrum, "first"},
                                                   {5, 4, kNoteHopo, "5 ticks on"},
                                                   {10, 16, kNoteHopo, "10 ticks on"},
                                                   {11, 4, kNoteHopo, "11 ticks on"},
                                               });
    const auto snapped = PlayNotesOf(ChartWith(notes), "[song]\nchord_snap_threshold = 10\n");
    ExpectKinds(snapped, {
                             {0, 1 | 4 | 16, kNoteStrum, "three notes within 10 ticks of the first"},
                             {11, 4, kNoteStrum, "11 ticks from the chord's first note, on a lane of it"},
                         });
    // The snapped note keeps its sustain's end (10 + 40), cut at the next note.
    EXPECT_EQ(snapped[0].longEndTick, 11);
}

TEST(CommunityPlayRules, StarPowerMarksTheLastNoteOfEachPhrase) {
    const auto played =
        PlayNotesOf(ChartWith("  0 = N 0 0\r\n  192 = N 1 0\r\n  384 = N 2 0\r\n  0 = S 2 384\r\n  384 = S 2 0\r\n"));
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].wailing, 0);
    EXPECT_EQ(played[1].wailing, 1);
    EXPECT_EQ(played[2].wailing, 1);
}

TEST(CommunityPlayRules, MidiForcedPhrasesTapsAndCutOff) {
    // Resolution 480: natural threshold and sustain cut-off are floor(480 / 3) + 1 = 161 ticks.
    MidiBuilder midi(480);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    midi.Note(guitar, 0, 161, kExpertGreen);         // sustain at the cut-off: none
    midi.Note(guitar, 161, 162, kExpertGreen + 1);    // natural HOPO at the threshold; sustain kept
    midi.Note(guitar, 1000, 10, kExpertGreen + 2);    // far: strum ...
    midi.Note(guitar, 1000, 10, kExpertGreen + 5);    // ... forced HOPO
    midi.Note(guitar, 1100, 10, kExpertGreen + 3);    // natural HOPO ...
    midi.Note(guitar, 1100, 10, kExpertGreen + 6);    // ... forced strum
    midi.Note(guitar, 1200, 10, kExpertGreen + 4);
    midi.Note(guitar, 1200, 1, 104);                  // tap note: every difficulty
    midi.Note(guitar, 1300, 10, kExpertGreen);
    midi.Note(guitar, 1400, 10, kExpertGreen + 1);
    // Tap SysEx for Expert only, from 1300 to 1400 with its end tick included.
    midi.SysEx(guitar, 1300, std::string("\x50\x53\x00\x00\x03\x04\x01", 7));
    midi.SysEx(guitar, 1400, std::string("\x50\x53\x00\x00\x03\x04\x00", 7));
    midi.Note(guitar, 1500, 10, kExpertGreen + 2);
    const auto played = MidiPlayNotesOf(midi.Build());
    ExpectKinds(played, {
                            {0, 1, kNoteStrum, "first"},
                            {161, 2, kNoteHopo, "161 ticks"},
                            {1000, 4, kNoteHopo, "force HOPO"},
                            {1100, 8, kNoteStrum, "force strum"},
                            {1200, 16, kNoteTap, "note 104"},
                            {1300, 1, kNoteTap, "SysEx tap start"},
                            {1400, 2, kNoteTap, "SysEx tap end included"},
                            {1500, 4, kNoteHopo, "after the range: natural"},
                        });
    EXPECT_EQ(played[0].longEndTick, -1);
    EXPECT_EQ(played[1].longEndTick, 323);
    // song.ini overrides both.
    const auto ini = MidiPlayNotesOf(midi.Build(), "[song]\nhopo_frequency = 100\nsustain_cutoff_threshold = 0\n");
    EXPECT_EQ(ini[0].longEndTick, 161);
    EXPECT_EQ(ini[1].kind, kNoteStrum);
}

TEST(CommunityPlayRules, MidiOpenRangeMakesOneOpenNote) {
    MidiBuilder midi(480);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    midi.Note(guitar, 0, 10, kExpertGreen + 1);
    midi.SysEx(guitar, 100, std::string("\x50\x53\x00\x00\x03\x01\x01", 7));
    midi.Note(guitar, 100, 10, kExpertGreen);
    midi.Note(guitar, 100, 10, kExpertGreen + 2);
    midi.SysEx(guitar, 200, std::string("\x50\x53\x00\x00\x03\x01\x00", 7));
    midi.Note(guitar, 200, 10, kExpertGreen);   // the end tick is outside the open range
    ExpectKinds(MidiPlayNotesOf(midi.Build()), {
                                                   {0, 2, kNoteStrum, "first"},
                                                   {100, 0, kNoteHopo, "a chord under the open range: one open note"},
                                                   {200, 1, kNoteHopo, "after the range"},
                                               });
}

// Overlapping notes of one pitch: a late off belongs to the older note, a note-on written twice is
// one note. Before the pairing kept the older note's off, the second note of the first pair ended
// at 110 (a plain note instead of a long one).
TEST(MidiPairing, LateNoteOffAndDoubledNoteOn) {
    MidiBuilder midi(480);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    midi.Raw(guitar, 0, std::string("\x90\x60\x64", 3));
    midi.Raw(guitar, 600, std::string("\x90\x60\x64", 3));
    midi.Raw(guitar, 610, std::string("\x80\x60\x00", 3));   // the first note's late off
    midi.Raw(guitar, 1200, std::string("\x80\x60\x00", 3));
    midi.Raw(guitar, 2000, std::string("\x90\x61\x64", 3));
    midi.Raw(guitar, 2000, std::string("\x90\x61\x64", 3));   // written twice
    midi.Raw(guitar, 2600, std::string("\x80\x61\x00", 3));
    midi.Raw(guitar, 2600, std::string("\x80\x61\x00", 3));
    midi.Raw(guitar, 3000, std::string("\x90\x62\x64", 3));
    midi.Raw(guitar, 3000, std::string("\x80\x62\x00", 3));   // on and off at one tick: a zero-length note
    midi.Raw(guitar, 3500, std::string("\x80\x63\x00", 3));   // a stray off
    CommunityChart chart;
    ASSERT_EQ(ReadMidiChart(midi.Build(), {}, chart), "");
    const std::vector<CommunityNote>& notes = chart.tracks[kCommunityGuitar][kCommunityExpert].notes;
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].tick, 0);
    EXPECT_EQ(notes[0].lengthTicks, 600);
    EXPECT_EQ(notes[1].tick, 600);
    EXPECT_EQ(notes[1].lengthTicks, 600);
    EXPECT_EQ(notes[2].tick, 2000);
    EXPECT_EQ(notes[2].fret, 1);
    EXPECT_EQ(notes[2].lengthTicks, 600);
    EXPECT_EQ(notes[3].tick, 3000);
    EXPECT_EQ(notes[3].lengthTicks, 0);
}

TEST(CommunityChartLoad, LaysOutTheStemAsOurChartParserWould) {
    // 120 BPM, resolution 192: a quarter note is 0.5 s, 57 px at hi-speed 1.0; bars of 4/4 are 228 px.
    const std::string text = ChartWith(
        "  0 = N 0 0\r\n  96 = N 1 0\r\n  192 = N 2 192\r\n  768 = N 3 0\r\n  768 = S 2 0\r\n", 192, "HardDoubleBass",
        "  0 = TS 4\r\n  0 = B 120000\r\n  384 = B 60000\r\n", "  Offset = 0.25\r\n");
    const CommunityChartSource source{text, CommunityChartFormat::kChartText, ""};
    ChartContext chart;
    const CommunityChartLoad load = LoadCommunityChart(source, 14 /* ExpB5 */, 10, 0, true, chart);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_TRUE(chart.community);
    EXPECT_EQ(chart.startBpm, 120);
    ASSERT_EQ(chart.noteCount(), 4);
    // Ticks 0, 96, 192 at 120 BPM: 0, 0.25, 0.5 s; 768 = 384 at 120 (1 s) + 384 at 60 (2 s) = 3 s.
    const std::vector<double> seconds = {0.0, 0.25, 0.5, 3.0};
    const std::vector<int32_t> positions = {0, 28, 57, 342};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(chart.wailingRecords[i].timeSec, seconds[i]);
        EXPECT_EQ(chart.notePositions[i], positions[i]);
    }
    EXPECT_EQ(chart.notes[1].kind, kNoteStrum);   // 96 ticks is past 65
    EXPECT_EQ(chart.notes[2].longLength, 114 - 57);   // to tick 384: 1 s
    EXPECT_EQ(chart.notes[3].wailingType, 1);
    EXPECT_EQ(chart.wailingCount, 1);
    EXPECT_EQ(chart.notes[3].lanes[3], 1);
    // Bars of 768 ticks at 0, 768 (3 s) and 1536 (7 s), the last one closing the bar of the last note.
    EXPECT_EQ(chart.barLines, (std::vector<int32_t>{2, 344, 800}));
    EXPECT_EQ(load.musicOffsetMs, 250 - kJudgeLineLeadMs);

    // Hi-speed 2.0 doubles the pixels; the second player makes no timing records; reverse bars - 2.
    ChartContext fast;
    ASSERT_TRUE(LoadCommunityChart(source, 14, 20, 1, false, fast).ok);
    EXPECT_EQ(fast.notePositions[3], 684);
    EXPECT_TRUE(fast.wailingRecords.empty());
    EXPECT_EQ(fast.barLines, (std::vector<int32_t>{-2, 682, 1594}));
}

TEST(CommunityChartLoad, StemsAndFailures) {
    const std::string text = ChartWith("  0 = N 0 0\r\n", 192, "EasySingle") + "[MediumDoubleBass]\r\n{\r\n  0 = N 7 0\r\n}\r\n";
    const CommunityChartSource source{text, CommunityChartFormat::kChartText, ""};
    const std::array<bool, kChartCodeCount> stems = CommunityChartStems(source);
    for (int code = 0; code < kChartCodeCount; ++code) EXPECT_EQ(stems[code], code == 9 || code == 12) << code;
    ChartContext chart;
    const CommunityChartLoad missing = LoadCommunityChart(source, 15, 10, 0, true, chart);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    const CommunityChartSource broken{"[Song]\r\n{\r\n}\r\n", CommunityChartFormat::kChartText, ""};
    EXPECT_FALSE(LoadCommunityChart(broken, 9, 10, 0, true, chart).ok);
    EXPECT_FALSE(CommunityChartStems(broken)[9]);
}

TEST(CommunityChartLoad, DelayWinsOverOffset) {
    const std::string text = ChartWith("  0 = N 0 0\r\n", 192, "ExpertSingle", "  0 = B 120000\r\n", "  Offset = 0.5\r\n");
    struct Case {
        const char* ini;
        int32_t offset;
        bool both;
    } cases[] = {
        {"", 500 - kJudgeLineLeadMs, false},
        {"[song]\ndelay = 0\n", 500 - kJudgeLineLeadMs, false},
        {"[song]\ndelay = -200\n", -200 - kJudgeLineLeadMs, true},
    };
    for (const Case& c : cases) {
        ChartContext chart;
        const CommunityChartLoad load =
            LoadCommunityChart({text, CommunityChartFormat::kChartText, c.ini}, 15, 10, 0, false, chart);
        ASSERT_TRUE(load.ok);
        EXPECT_EQ(load.musicOffsetMs, c.offset) << c.ini;
        EXPECT_EQ(load.delayAndOffsetBothSet, c.both) << c.ini;
    }
}

TEST(CommunityChartFiles, FormatAndChoice) {
    EXPECT_EQ(CommunityChartFormatOf("NOTES.MID"), CommunityChartFormat::kMidi);
    EXPECT_EQ(CommunityChartFormatOf("notes.chart"), CommunityChartFormat::kChartText);
    EXPECT_EQ(ChooseCommunityChartFile({"song.ini", "b.chart", "a [Y].chart"}), "a [Y].chart");
    EXPECT_EQ(ChooseCommunityChartFile({"Notes.Chart", "notes.mid"}), "notes.mid");
}

}  // namespace
