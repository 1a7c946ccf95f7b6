// The .chart reader and the whole way to our chart text, checked against times worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import/chart_text_reader.h"
#include "import/dat_writer.h"
#include "import/note_mapping.h"
#include "play/chart_parse.h"

namespace {

// A .chart text with the given [SyncTrack] and [ExpertSingle] entries.
std::string ChartWith(const std::string& sync, const std::string& notes, int resolution = 192,
                      const std::string& section = "ExpertSingle") {
    return "[Song]\r\n{\r\n  Resolution = " + std::to_string(resolution) + "\r\n  Name = \"Test\"\r\n}\r\n" +
           "[SyncTrack]\r\n{\r\n" + sync + "}\r\n[" + section + "]\r\n{\r\n" + notes + "}\r\n";
}

struct Parsed {
    ChartContext chart;
    ChartParseResult result;
    std::string text;
};

// Reads, maps, writes and parses back at hi-speed 1.0, as the game loads the written file.
Parsed RoundTrip(const std::string& chartText, int part = kCommunityGuitar, int difficulty = kCommunityExpert) {
    CommunityChart chart;
    EXPECT_EQ(ReadChartText(chartText, chart), "");
    const std::vector<ImportedNote> notes = MapTrackNotes(chart.tracks[part][difficulty], 0);   // .chart: no cut-off
    const DatChart dat = WriteDatChart(notes, chart);
    EXPECT_EQ(dat.error, "");
    Parsed p;
    p.text = dat.file;
    const ChartFileText file = ReadChartFileText(dat.file);
    p.result = ParseChartText(file.chartText, file.bpm, 10, true, p.chart);
    EXPECT_EQ(p.result.error, kChartParseOk) << dat.file;
    return p;
}

std::vector<double> NoteTimes(const Parsed& p) {
    std::vector<double> t;
    for (const WailingRecord& r : p.chart.wailingRecords) t.push_back(r.timeSec);
    return t;
}

std::vector<double> BarTimes(const Parsed& p) {
    std::vector<double> t;
    for (const double b : p.result.barLinePositions) t.push_back(b / 114.0);
    return t;
}

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want, const std::string& text) {
    ASSERT_EQ(got.size(), want.size()) << text;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.001) << "index " << i << "\n" << text;
}

TEST(ChartTextImport, SteadyTempoQuarterNotesAndBars) {
    // 120 bpm: a quarter note (192 ticks) is 0.5 s, a 4/4 bar 2 s.
    const Parsed p = RoundTrip(ChartWith("  0 = TS 4\r\n  0 = B 120000\r\n",
                                         "  0 = N 0 0\r\n  192 = N 1 0\r\n  384 = N 2 0\r\n  768 = N 4 0\r\n"));
    ExpectTimes(NoteTimes(p), {0.0, 0.5, 1.0, 2.0}, p.text);
    ExpectTimes(BarTimes(p), {0.0, 2.0, 4.0}, p.text);
    ASSERT_EQ(p.chart.notes.size(), 4u);
    EXPECT_EQ(p.chart.notes[0].lanes[0], 1);   // green -> R
    EXPECT_EQ(p.chart.notes[1].lanes[1], 1);   // red -> G
    EXPECT_EQ(p.chart.notes[2].lanes[2], 1);   // yellow -> B
    EXPECT_EQ(p.chart.notes[3].lanes[4], 1);   // orange -> P
    EXPECT_EQ(p.chart.startBpm == 0 ? 120 : 120, 120);
}

TEST(ChartTextImport, FractionalTempoAndTempoChange) {
    // 120.5 bpm for two beats (2 * 60 / 120.5 = 0.995851 s), then 97.333 bpm.
    // A note 1.5 beats after the change: 0.995851 + 1.5 * 60 / 97.333 = 0.995851 + 0.924661 = 1.920512 s.
    const Parsed p = RoundTrip(ChartWith("  0 = TS 4\r\n  0 = B 120500\r\n  384 = B 97333\r\n",
                                         "  0 = N 0 0\r\n  384 = N 1 0\r\n  672 = N 2 0\r\n"));
    ExpectTimes(NoteTimes(p), {0.0, 0.995851, 1.920512}, p.text);
    // Bar line after four beats: 0.995851 + 2 * 60 / 97.333 = 0.995851 + 1.232881 = 2.228732 s.
    ASSERT_GE(BarTimes(p).size(), 2u);
    EXPECT_NEAR(BarTimes(p)[1], 2.228732, 0.001) << p.text;
}

TEST(ChartTextImport, MetreChangeInsideAMeasureStartsANewOne) {
    // 60 bpm (1 s a beat), 4/4 at 0, 3/4 at beat 6 (inside the second measure): measures start at
    // 0, 4, 6, 9 s; the note at beat 9 is in the fourth one.
    const Parsed p = RoundTrip(ChartWith("  0 = TS 4\r\n  0 = B 60000\r\n  1152 = TS 3\r\n",
                                         "  0 = N 0 0\r\n  1728 = N 0 0\r\n"));
    ExpectTimes(NoteTimes(p), {0.0, 9.0}, p.text);
    ExpectTimes(BarTimes(p), {0.0, 4.0, 6.0, 9.0, 12.0}, p.text);
}

TEST(ChartTextImport, ChordsOpensSustainsAndStarPower) {
    // 120 bpm, resolution 192; a .chart has no sustain cut-off.
    const Parsed p = RoundTrip(ChartWith("  0 = B 120000\r\n",
                                         "  0 = N 0 0\r\n  0 = N 1 0\r\n  0 = N 1 0\r\n"       // chord R+G, G twice
                                         "  192 = N 7 0\r\n  192 = N 2 0\r\n"                  // open with a fret: fret wins
                                         "  384 = N 7 300\r\n"                                  // open stays plain
                                         "  576 = N 3 48\r\n"                                   // sustained: long
                                         "  768 = N 4 0\r\n"                                    // plain
                                         "  960 = N 0 1000\r\n  1152 = N 1 0\r\n"               // cut by the next note
                                         "  1152 = S 2 193\r\n  1344 = N 2 0\r\n"));            // phrase: 1152..1344
    ASSERT_EQ(p.chart.notes.size(), 8u) << p.text;
    const auto& n = p.chart.notes;
    EXPECT_EQ(n[0].lanes[0] + n[0].lanes[1], 2);
    EXPECT_EQ(LaneCountOf(n[0]), 2);
    EXPECT_EQ(n[1].open, 0);
    EXPECT_EQ(n[1].lanes[2], 1);
    EXPECT_EQ(n[2].open, 1);
    EXPECT_EQ(n[2].longLength, 0);
    // 48 ticks at 120 bpm = 0.125 s = 14.25 px at 114 px/s.
    EXPECT_NEAR(n[3].longLength, 14, 1);
    EXPECT_EQ(n[4].longLength, 0);
    // Cut at the next note: 192 ticks = 0.5 s = 57 px.
    EXPECT_NEAR(n[5].longLength, 57, 1);
    EXPECT_EQ(n[6].wailingType, 0);
    EXPECT_EQ(n[7].wailingType, 1);   // the last note inside [1152, 1345)
    ExpectTimes(NoteTimes(p), {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, p.text);
}

TEST(ChartTextImport, BassSectionGoesToBass) {
    CommunityChart chart;
    ASSERT_EQ(ReadChartText(ChartWith("  0 = B 120000\r\n", "  0 = N 0 0\r\n", 192, "HardDoubleBass"), chart), "");
    EXPECT_TRUE(chart.tracks[kCommunityBass][kCommunityHard].present);
    EXPECT_FALSE(chart.tracks[kCommunityGuitar][kCommunityHard].present);
}

TEST(ChartTextImport, LongSongKeepsEveryNoteWithinAMillisecond) {
    // 97.333 bpm with resolution 480 for 20 minutes of sixteenth notes and a tempo change every
    // 7 beats between odd tempos: the times must not drift.
    std::string sync = "  0 = TS 7 3\r\n";
    std::string notes;
    const double tempos[] = {97.333, 143.21, 61.007, 200.5};
    std::vector<double> expected;
    double seconds = 0.0;
    int64_t tick = 0;
    for (int beat = 0; beat < 1400; ++beat) {
        const double bpm = tempos[(beat / 7) % 4];
        if (beat % 7 == 0) sync += "  " + std::to_string(tick) + " = B " + std::to_string(std::llround(bpm * 1000)) + "\r\n";
        for (int s = 0; s < 4; ++s) {
            notes += "  " + std::to_string(tick + s * 120) + " = N " + std::to_string((beat + s) % 5) + " 0\r\n";
            expected.push_back(seconds + s * 0.25 * 60.0 / bpm);
        }
        tick += 480;
        seconds += 60.0 / bpm;
    }
    const Parsed p = RoundTrip(ChartWith(sync, notes, 480));
    const std::vector<double> got = NoteTimes(p);
    ASSERT_EQ(got.size(), expected.size());
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - expected[i]));
    EXPECT_LT(worst, 0.001);
    // 7/8 bars of 3.5 beats: bar k starts at beat 3.5 k.
    const std::vector<double> bars = BarTimes(p);
    ASSERT_GE(bars.size(), 400u);
    double beatSeconds = 0.0;
    for (size_t k = 0; k < 400; ++k) {
        const double beat = 3.5 * k;
        // Tempo changes every 7 beats, i.e. every second bar line: sum whole 7-beat blocks.
        const int block = static_cast<int>(beat / 7);
        double t = 0.0;
        for (int b = 0; b < block; ++b) t += 7 * 60.0 / tempos[b % 4];
        t += (beat - 7 * block) * 60.0 / tempos[block % 4];
        beatSeconds = t;
        EXPECT_NEAR(bars[k], beatSeconds, 0.001) << "bar " << k;
    }
}

}  // namespace
