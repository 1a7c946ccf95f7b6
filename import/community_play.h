// A community song folder's chart read for play: one of our stems (NovG5 .. MstB5) of a ".chart" or
// "notes.mid" file laid out into the in-memory chart that the play screen, the chart statistics and
// the exports use, with the community's five-fret rules: hammer-ons and pull-offs (natural and
// forced), taps, open notes, chord snapping, sustains with their cut-off, and star power as our
// wailing mark. The same function serves play, --chart-info and the song library, so a chart
// plays, shows and counts alike everywhere.
//
// Plain functions over bytes: the caller reads the chart file and song.ini. No kit here (the text
// decoding of the readers is the kit's pure text module). Stems follow our names: Expert -> Mst,
// Hard -> Exp, Medium -> Reg, Easy -> Nov; [<Diff>Single] / PART GUITAR -> G5, [<Diff>DoubleBass] /
// PART BASS -> B5.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/community_chart.h"
#include "import/song_ini.h"
#include "play/chart.h"

enum class CommunityChartFormat : int32_t { kChartText = 0, kMidi = 1 };
// ".mid" or ".midi" (any case) is MIDI; anything else is read as ".chart" text.
CommunityChartFormat CommunityChartFormatOf(std::string_view fileName);

// The chart file of a community song folder, by the naming rules: notes.mid, else notes.chart,
// else another .chart ranked by its [Y]/[F] tag (any case, square or round brackets); "" when the
// folder holds none. Names compared without regard to ASCII case.
std::string ChooseCommunityChartFile(const std::vector<std::string>& fileNames);

// A chart file's bytes with its format, and the folder's song.ini (empty when it has none).
struct CommunityChartSource {
    std::string_view chartBytes;
    CommunityChartFormat format = CommunityChartFormat::kChartText;
    std::string_view songIniBytes;
};

// The rules a chart is played by, in its ticks, from song.ini and the format's defaults.
struct CommunityPlayRules {
    // A single note on another lane at most this many ticks after the previous note is a natural
    // HOPO: hopo_frequency, else eighthnote_hopo (an eighth note), else floor(65 x R / 192) for
    // ".chart" and floor(R / 3) + 1 for MIDI.
    int64_t hopoThresholdTicks = 0;
    // A sustain this long or shorter is no sustain: sustain_cutoff_threshold, else 0 for ".chart"
    // (one tick is a sustain) and floor(R / 3) + 1 for MIDI (a twelfth note and a tick).
    int64_t sustainCutoffTicks = 0;
    // Notes at most this many ticks after the first note of a chord join the chord:
    // chord_snap_threshold, else 0 (no snapping).
    int64_t chordSnapTicks = 0;
};
CommunityPlayRules CommunityPlayRulesFor(CommunityChartFormat format, int64_t resolution, const SongIni& ini);

// One note of play in ticks, before it is laid out in pixels.
struct CommunityPlayNote {
    int64_t tick = 0;
    int32_t lanes = 0;          // R 1, G 2, B 4, Y 8, P 16 (green .. orange)
    bool open = false;          // no lane
    int32_t kind = kNoteStrum;  // kNoteStrum, kNoteHopo or kNoteTap
    int64_t longEndTick = -1;   // a long note ends here; -1 for a plain note
    int32_t wailing = 0;        // 1 on the last note of a star-power phrase
};
// The play rules over one track:
// - Chords: notes at one tick (after snapping) are one note; a fret twice counts once; an open note
//   at a tick with frets is dropped.
// - Sustains: the chord's longest sustain counts; one within the cut-off is none; a long note ends
//   at its sustain's end or at the next note, whichever comes first; an open note stays plain.
// - Kinds: a natural HOPO is a single note (or open note) on a lane the previous note does not use,
//   within the threshold after it; chords never are. A ".chart" forced mark flips the natural
//   state; MIDI force-strum and force-HOPO phrases set it. A tap mark makes the note a tap; an
//   open note cannot be fretted, so under a tap mark it is a HOPO.
// - Star power: the last note inside each phrase gets wailing type 1.
std::vector<CommunityPlayNote> BuildCommunityPlayNotes(const CommunityTrack& track, const CommunityPlayRules& rules);

// Read whole, a chart has no more notes than this for one stem (real charts have a few thousand).
constexpr size_t kCommunityMaxPlayNotes = 200000;

struct CommunityChartLoad {
    bool ok = false;
    std::string error;                      // why the stem cannot be played ("" when ok), English
    std::vector<double> barLinePositions;   // exact bar-line positions (pixels), before truncation
    // The song's music offset for the play screen (as music/AdjustTimer.txt gives it for our own
    // songs): song.ini delay (ms) when not 0, else the .chart Offset (s), less the 930 ms the
    // field takes to bring chart time 0 to the judge line.
    int32_t musicOffsetMs = 0;
    bool delayAndOffsetBothSet = false;     // song.ini delay was used, the chart's Offset ignored
};

// Lays out stem chartCode (9..16) of the chart at hiSpeedTenths into out, as the chart parser does
// for our own charts: out.notes (with each note's kind), out.notePositions (pixels, truncated),
// out.wailingRecords and out.wailingCount when makeTimingRecords, out.startBpm (the first tempo,
// rounded), out.community (true), out.barLines (truncated position + 2, or - 2 with reverse). Lane masks and the lane
// shuffle are the loader's, as for our charts. A bar line is kept only when it lies at least one
// pixel past the last one kept. Every other field of out is left as it was.
CommunityChartLoad LoadCommunityChart(const CommunityChartSource& source, int32_t chartCode, int32_t hiSpeedTenths,
                                      int32_t reverse, bool makeTimingRecords, ChartContext& out);

// Which of our stems the chart has notes for, indexed by ChartCode (only 9..16 can be true); all
// false when the file cannot be read.
std::array<bool, kChartCodeCount> CommunityChartStems(const CommunityChartSource& source);

// The play field shows a note 106 pixels of scroll (at 114 pixels per second) before it reaches the
// judge line: chart time 0 meets the line 930 ms after the play clock starts.
constexpr int32_t kJudgeLineLeadMs = 930;

// The music offset in milliseconds for the play screen. The community's delay (song.ini, ms) and
// Offset (.chart [Song], seconds) both say how far the audio runs ahead of the chart's time: audio
// time = chart time + delay. delay counts when it is not 0, else Offset. Our play screen plays
// music position clock + offset, and the chart's time t meets the judge line at clock
// t + kJudgeLineLeadMs, so the offset is delay - kJudgeLineLeadMs (negative: the music starts that
// much after the clock).
int32_t ImportMusicOffsetMs(std::optional<int64_t> iniDelayMs, double chartOffsetSeconds);
