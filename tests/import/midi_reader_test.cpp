// The notes.mid reader and the way to our chart, against times worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/dat_writer.h"
#include "import/midi_reader.h"
#include "import/note_mapping.h"
#include "play/chart_parse.h"
#include "tests/import/midi_builder.h"

namespace {

constexpr int kExpert = 96;   // green of Expert; 95 open, 116 star power

struct Parsed {
    ChartContext chart;
    ChartParseResult result;
    std::string text;
};

Parsed ToOurChart(const CommunityChart& chart, int part, int difficulty) {
    // MIDI: a sustain of a twelfth note and a tick or less is none.
    const std::vector<ImportedNote> notes = MapTrackNotes(chart.tracks[part][difficulty], chart.resolution / 3 + 1);
    const DatChart dat = WriteDatChart(notes, chart);
    EXPECT_EQ(dat.error, "");
    Parsed p;
    p.text = dat.file;
    const ChartFileText file = ReadChartFileText(dat.file);
    p.result = ParseChartText(file.chartText, file.bpm, 10, true, p.chart);
    EXPECT_EQ(p.result.error, kChartParseOk);
    return p;
}

TEST(MidiImport, TempoMapNotesChordsSustainsAndStarPower) {
    MidiBuilder midi(480);
    const int tempo = midi.Track("");
    midi.Tempo(tempo, 0, 500000);       // 120 bpm: a beat is 0.5 s
    midi.Metre(tempo, 0, 3, 2);         // 3/4: bars of 1.5 s
    midi.Tempo(tempo, 1440, 400000);    // 150 bpm from the second bar: a beat is 0.4 s
    const int guitar = midi.Track("PART GUITAR");
    midi.Note(guitar, 0, 161, kExpert);           // R, 161 ticks, a twelfth note and a tick: plain
    midi.Note(guitar, 480, 162, kExpert + 1);     // G+B chord, sustained one tick longer: long
    midi.Note(guitar, 480, 162, kExpert + 2);
    midi.Note(guitar, 1440, 2000, kExpert + 4);   // P, long, cut by the next note at 1920
    midi.Note(guitar, 1920, 10, kExpert + 3);     // Y, inside the star-power phrase
    midi.Note(guitar, 1800, 300, 116);            // phrase 1800..2100
    midi.Note(guitar, 2400, 10, 84);              // a Hard note: not Expert
    const int bass = midi.Track("PART BASS");
    midi.Note(bass, 0, 10, 60 + 2);               // Easy bass, yellow -> B
    CommunityChart chart;
    ASSERT_EQ(ReadMidiChart(midi.Build(), {}, chart), "");
    EXPECT_EQ(chart.resolution, 480);
    EXPECT_TRUE(chart.tracks[kCommunityGuitar][kCommunityHard].present);
    EXPECT_TRUE(chart.tracks[kCommunityBass][kCommunityEasy].present);
    EXPECT_FALSE(chart.tracks[kCommunityBass][kCommunityExpert].present);

    const Parsed p = ToOurChart(chart, kCommunityGuitar, kCommunityExpert);
    ASSERT_EQ(p.chart.notes.size(), 4u) << p.text;
    const std::vector<double> times = {0.0, 0.5, 1.5, 1.5 + 0.4};
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(p.chart.wailingRecords[i].timeSec, times[i], 0.001) << i;
    const auto& n = p.chart.notes;
    EXPECT_EQ(n[0].longLength, 0);
    EXPECT_EQ(n[1].lanes[1] + n[1].lanes[2], 2);
    EXPECT_NEAR(n[1].longLength, 162 / 960.0 * 114, 1);   // 162 ticks at 120 bpm (960 ticks a second)
    EXPECT_NEAR(n[2].longLength, 0.4 * 114, 1);       // to the next note, one beat at 150 bpm
    EXPECT_EQ(n[3].wailingType, 1);
    EXPECT_EQ(n[2].wailingType, 0);
    // Bars of 3 beats: 0, 1.5 s, then 3 * 0.4 = 1.2 s each.
    ASSERT_GE(p.result.barLinePositions.size(), 3u);
    EXPECT_NEAR(p.result.barLinePositions[1] / 114.0, 1.5, 0.001);
    EXPECT_NEAR(p.result.barLinePositions[2] / 114.0, 2.7, 0.001);

    const Parsed b = ToOurChart(chart, kCommunityBass, kCommunityEasy);
    ASSERT_EQ(b.chart.notes.size(), 1u);
    EXPECT_EQ(b.chart.notes[0].lanes[2], 1);
}

TEST(MidiImport, OpenNotesNeedEnhancedOpensOrTheSysExRange) {
    struct Case {
        const char* name;
        bool enhanced;
        bool sysex;
        int wantNotes;
        int wantOpen;   // open notes among them
    };
    const Case cases[] = {
        {"note 95 without the flag is an animation", false, false, 1, 0},
        {"note 95 with [ENHANCED_OPENS] is an open note", true, false, 2, 1},
        {"a chord inside a SysEx open range is one open note", false, true, 2, 1},
    };
    for (const Case& c : cases) {
        MidiBuilder midi(192);
        midi.Track("");
        const int guitar = midi.Track("PART GUITAR");
        if (c.enhanced) midi.Meta(guitar, 0, 0x01, "[ENHANCED_OPENS]");
        midi.Note(guitar, 0, 10, kExpert);
        midi.Note(guitar, 192, 10, kExpert - 1);
        if (c.sysex) {
            midi.SysEx(guitar, 384, std::string("\x50\x53\x00\x00\x03\x01\x01", 7));
            midi.Note(guitar, 384, 10, kExpert);
            midi.Note(guitar, 384, 10, kExpert + 2);
            midi.SysEx(guitar, 395, std::string("\x50\x53\x00\x00\x03\x01\x00", 7));
        }
        CommunityChart chart;
        ASSERT_EQ(ReadMidiChart(midi.Build(), {}, chart), "") << c.name;
        const std::vector<ImportedNote> notes = MapTrackNotes(chart.tracks[kCommunityGuitar][kCommunityExpert], 65);
        EXPECT_EQ(static_cast<int>(notes.size()), c.wantNotes) << c.name;
        int open = 0;
        for (const ImportedNote& n : notes) open += n.open ? 1 : 0;
        EXPECT_EQ(open, c.wantOpen) << c.name;
    }
}

TEST(MidiImport, StarPowerFallsBackToNote103) {
    MidiBuilder midi(192);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    midi.Note(guitar, 0, 10, kExpert);
    midi.Note(guitar, 192, 10, kExpert);
    midi.Note(guitar, 0, 100, 103);
    CommunityChart chart;
    ASSERT_EQ(ReadMidiChart(midi.Build(), {}, chart), "");
    const std::vector<ImportedNote> notes = MapTrackNotes(chart.tracks[kCommunityGuitar][kCommunityExpert], 65);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].wailing, 1);
    EXPECT_EQ(notes[1].wailing, 0);
}

TEST(MidiImport, RunningStatusAcrossMetaEventsAndOverlappingNotes) {
    MidiBuilder midi(192);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    // Note-on of 96, a text event, then a note-on of 97 in running status (no status byte).
    midi.Raw(guitar, 0, std::string("\x90\x60\x64", 3));
    midi.Meta(guitar, 0, 0x01, "text");
    midi.Raw(guitar, 0, std::string("\x61\x64", 2));
    // Note-on of 96 again while held closes the first at 96 ticks; the off at 96 is still the
    // first's, the off at 200 ends the second.
    midi.Raw(guitar, 96, std::string("\x90\x60\x64", 3));
    midi.Raw(guitar, 96, std::string("\x80\x60\x00", 3));
    midi.Raw(guitar, 100, std::string("\x80\x61\x00", 3));
    midi.Raw(guitar, 200, std::string("\x80\x60\x00", 3));
    midi.Raw(guitar, 300, std::string("\x80\x62\x00", 3));   // a stray off: ignored
    CommunityChart chart;
    ASSERT_EQ(ReadMidiChart(midi.Build(), {}, chart), "");
    const CommunityTrack& t = chart.tracks[kCommunityGuitar][kCommunityExpert];
    ASSERT_EQ(t.notes.size(), 3u);
    EXPECT_EQ(t.notes[0].tick, 0);
    EXPECT_EQ(t.notes[0].fret, 0);
    EXPECT_EQ(t.notes[0].lengthTicks, 96);
    EXPECT_EQ(t.notes[1].fret, 1);
    EXPECT_EQ(t.notes[1].lengthTicks, 100);
    EXPECT_EQ(t.notes[2].tick, 96);
    EXPECT_EQ(t.notes[2].lengthTicks, 104);
}

TEST(MidiImport, FilesThatAreNotReadGiveTheirReason) {
    MidiBuilder midi(192);
    midi.Track("");
    const int guitar = midi.Track("PART GUITAR");
    midi.Note(guitar, 0, 10, kExpert);
    const std::string good = midi.Build();
    struct Case {
        const char* name;
        std::string bytes;
        const char* reasonPart;
    };
    std::string smpte = good;
    smpte[12] = '\xE7';
    const Case cases[] = {
        {"format 0", midi.Build(0), "format 0"},
        {"SMPTE time", smpte, "SMPTE"},
        {"not MIDI", "RIFF....", "not a MIDI"},
        {"empty", "", "not a MIDI"},
    };
    for (const Case& c : cases) {
        CommunityChart chart;
        const std::string reason = ReadMidiChart(c.bytes, {}, chart);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    }
    // Every cut of a good file either reads or gives a reason; none crashes.
    for (size_t n = 0; n < good.size(); ++n) {
        CommunityChart chart;
        ReadMidiChart(good.substr(0, n), {}, chart);
    }
}

}  // namespace
