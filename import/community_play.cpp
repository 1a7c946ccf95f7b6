// A community chart's stem laid out for play with the five-fret rules. No kit here.
#include "import/community_play.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "import/chart_text_reader.h"
#include "import/community_text.h"
#include "import/midi_reader.h"
#include "import/tempo_map.h"

namespace {

// More measures than this (a metre of tiny bars over a long chart) and the chart is refused.
constexpr size_t kMaxMeasures = 1000000;

// The size check comes first so substr never starts past the end. Only the tail of name is
// lowered, so tail must already be lower case, as ".mid" and ".midi" are.
bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && LowerAsciiText(name.substr(name.size() - tail.size())) == tail;
}

// Takes an already lowered name and gives 1 when it holds any of the four tags, else 0. Tag-less
// names rank 0, so a tagged file beats them in ChooseCommunityChartFile.
int ChartTagRank(const std::string& lowerName) {
    for (const char* tag : {"[y]", "(y)", "[f]", "(f)"})
        if (lowerName.find(tag) != std::string::npos) return 1;
    return 0;
}

// An exact match wins over a case-folded one, and within each pass the first name in list order
// wins. Only the listed names are lowered, so wanted must be given in lower case. Gives "" when
// nothing matches.
std::string FindFileIgnoringCase(const std::vector<std::string>& names, const std::string& wanted) {
    for (const std::string& n : names)
        if (n == wanted) return n;
    for (const std::string& n : names)
        if (LowerAsciiText(n) == wanted) return n;
    return "";
}

// Counts the set bits among the low kLaneCount bits. For example, 5 (lanes 0 and 2) gives 2. Bits
// above kLaneCount are not counted.
int LaneCount(int32_t lanes) {
    int count = 0;
    for (int lane = 0; lane < kLaneCount; ++lane) count += (lanes >> lane) & 1;
    return count;
}

// Walks phrases (sorted by start) alongside ticks that never go back: whether the tick lies in one.
// A phrase covers [tick, tick + length); one of length 0 covers its own tick.
class PhraseCursor {
public:
    explicit PhraseCursor(const std::vector<CommunityPhrase>& phrases) : phrases_(phrases) {}
    // Consumes every phrase starting at or before tick and keeps the largest end seen. Because
    // ticks never go back, a passed phrase matters only through that end, and any tick is covered
    // exactly when some started phrase ends past it. Example: phrases (100, length 50) and (120,
    // length 0) give 150 at tick 130, so 130 is covered.
    bool Covers(int64_t tick) {
        for (; next_ < phrases_.size() && phrases_[next_].tick <= tick; ++next_) {
            const CommunityPhrase& p = phrases_[next_];
            furthestEnd_ = std::max(furthestEnd_, p.lengthTicks > 0 ? p.tick + p.lengthTicks : p.tick + 1);
        }
        return furthestEnd_ > tick;
    }

private:
    // Held by reference, so the phrase vector must outlive the cursor.
    const std::vector<CommunityPhrase>& phrases_;
    size_t next_ = 0;
    // Starts at the lowest value so no tick counts as covered before the first phrase.
    int64_t furthestEnd_ = std::numeric_limits<int64_t>::min();
};

// A note moves to the first note of its chord when it lies at most snap ticks after it. Its
// sustain keeps its end.
std::vector<CommunityNote> SnapChords(const std::vector<CommunityNote>& notes, int64_t snapTicks) {
    // Works on a copy and expects notes sorted by tick. A chord starts at the first note more than
    // snapTicks past the current chord start.
    std::vector<CommunityNote> snapped = notes;
    if (snapTicks <= 0) return snapped;
    // The sentinel marks "no chord yet". It is tested before subtracting, so n.tick - chordTick
    // never overflows and the first note always starts a chord.
    int64_t chordTick = std::numeric_limits<int64_t>::min();
    for (CommunityNote& n : snapped) {
        // Example with snap 10: notes at 100, 105 and 112. Note 105 moves to 100 and its length
        // grows by 5, so its end stays put. Note 112 is 12 past 100, so it starts a new chord at
        // 112.
        if (chordTick != std::numeric_limits<int64_t>::min() && n.tick - chordTick <= snapTicks) {
            n.lengthTicks += n.tick - chordTick;
            n.tick = chordTick;
        } else {
            chordTick = n.tick;
        }
    }
    return snapped;
}

// The first note and any chord of two or more frets are strums. An open note follows an open note
// on the same lane, and a fretted note shares a lane with the previous note when their masks
// overlap. Example with threshold 65: G at 0 then R at 60 is a HOPO; R at 70 would be a strum.
int32_t NaturalKind(const CommunityPlayNote& note, const CommunityPlayNote* previous, int64_t thresholdTicks) {
    if (previous == nullptr || (!note.open && LaneCount(note.lanes) != 1)) return kNoteStrum;
    const bool sameLane = note.open ? previous->open : (!previous->open && (previous->lanes & note.lanes) != 0);
    if (sameLane || note.tick - previous->tick > thresholdTicks) return kNoteStrum;
    return kNoteHopo;
}

int32_t ClampPosition(double position) {
    if (!(position == position)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(position), -2147483647.0, 2147483647.0));
}

// On success the error string comes back empty, and that emptiness is the result.
bool ReadChart(const CommunityChartSource& source, const SongIni& ini, CommunityChart& chart, std::string& error) {
    if (source.format == CommunityChartFormat::kMidi) {
        MidiReadOptions midi;
        // Both keys are read in order, so star_power_note overrides multiplier_note when both are
        // set.
        for (const char* key : {"multiplier_note", "star_power_note"})
            if (const auto note = ini.Integer(key)) midi.starPowerNote = static_cast<int32_t>(*note);
        error = ReadMidiChart(source.chartBytes, midi, chart);
    } else {
        error = ReadChartText(source.chartBytes, chart);
    }
    return error.empty();
}

}  // namespace

// The comparison is by suffix only, so any name without ".mid" or ".midi" is taken as chart text.
CommunityChartFormat CommunityChartFormatOf(std::string_view fileName) {
    return EndsWithIgnoringCase(fileName, ".mid") || EndsWithIgnoringCase(fileName, ".midi")
               ? CommunityChartFormat::kMidi
               : CommunityChartFormat::kChartText;
}

std::string ChooseCommunityChartFile(const std::vector<std::string>& fileNames) {
    const std::string mid = FindFileIgnoringCase(fileNames, "notes.mid");
    if (!mid.empty()) return mid;
    const std::string chart = FindFileIgnoringCase(fileNames, "notes.chart");
    if (!chart.empty()) return chart;
    std::string best;
    int bestRank = -1;
    // Sorting makes the choice independent of listing order. The sort is by byte value, so it is
    // case-sensitive.
    std::vector<std::string> sorted = fileNames;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        if (!EndsWithIgnoringCase(name, ".chart")) continue;
        const int rank = ChartTagRank(LowerAsciiText(name));
        // The rank must be strictly greater, so among equal ranks the first in sorted order stays.
        // Example: "a.chart" (rank 0) is taken first, then "b [Y].chart" (rank 1) replaces it.
        if (rank > bestRank) {
            best = name;
            bestRank = rank;
        }
    }
    return best;
}

CommunityPlayRules CommunityPlayRulesFor(CommunityChartFormat format, int64_t resolution, const SongIni& ini) {
    const bool midi = format == CommunityChartFormat::kMidi;
    // A resolution below 1 is treated as 1, so the divisions below never divide zero or a
    // negative.
    const int64_t r = std::max<int64_t>(resolution, 1);
    CommunityPlayRules rules;
    // A negative hopo_frequency is ignored and falls through to eighthnote_hopo or the format
    // default. Example R = 480: ".chart" gives 2 x 65 + 96 x 65 / 192 = 130 + 32 = 162, and MIDI
    // gives 161. At R = 192 both give 65.
    if (const auto ticks = ini.Integer("hopo_frequency"); ticks && *ticks >= 0) {
        rules.hopoThresholdTicks = *ticks;
    } else if (ini.Boolean("eighthnote_hopo").value_or(false)) {
        rules.hopoThresholdTicks = r / 2;
    } else {
        // 65 x R / 192 computed so that it cannot overflow for any resolution the readers accept.
        rules.hopoThresholdTicks = midi ? r / 3 + 1 : r / 192 * 65 + (r % 192) * 65 / 192;
    }
    // A negative value is ignored. The MIDI default matches the MIDI HOPO default, floor(R / 3) +
    // 1.
    if (const auto ticks = ini.Integer("sustain_cutoff_threshold"); ticks && *ticks >= 0)
        rules.sustainCutoffTicks = *ticks;
    else
        rules.sustainCutoffTicks = midi ? r / 3 + 1 : 0;
    // Zero or negative keeps the default 0, which SnapChords treats as no snapping.
    if (const auto ticks = ini.Integer("chord_snap_threshold"); ticks && *ticks > 0) rules.chordSnapTicks = *ticks;
    return rules;
}

// Expects track.notes sorted by tick, because chords are formed from runs of equal ticks.
std::vector<CommunityPlayNote> BuildCommunityPlayNotes(const CommunityTrack& track, const CommunityPlayRules& rules) {
    const std::vector<CommunityNote> source = SnapChords(track.notes, rules.chordSnapTicks);
    std::vector<CommunityPlayNote> notes;
    std::vector<int64_t> sustains;
    size_t i = 0;
    while (i < source.size()) {
        const int64_t tick = source[i].tick;
        CommunityPlayNote note;
        note.tick = tick;
        bool hasOpen = false;
        int64_t sustain = 0;
        // Gathers every note at this tick into one chord mask. The longest fret sustain becomes
        // the chord's sustain.
        for (; i < source.size() && source[i].tick == tick; ++i) {
            const CommunityNote& n = source[i];
            if (n.fret == kCommunityOpenFret) {
                hasOpen = true;
                continue;
            }
            // Frets outside 0..4 are skipped. A tick holding only such frets yields no note at
            // all.
            if (n.fret < 0 || n.fret > 4) continue;
            // OR-ing means a fret listed twice sets its bit once.
            note.lanes |= 1 << n.fret;
            sustain = std::max(sustain, n.lengthTicks);
        }
        if (note.lanes == 0 && !hasOpen) continue;
        // An open marker counts only when no fret is set, so an open at a tick with frets is
        // dropped.
        note.open = note.lanes == 0;
        notes.push_back(note);
        // Kept parallel to notes, index for index. An open note gets 0, so it never becomes a long
        // note.
        sustains.push_back(note.open ? 0 : sustain);
    }

    PhraseCursor taps(track.taps);
    PhraseCursor forceHopo(track.forceHopo);
    PhraseCursor forceStrum(track.forceStrum);
    size_t flip = 0;
    for (size_t k = 0; k < notes.size(); ++k) {
        CommunityPlayNote& note = notes[k];
        // The sustain must beat the cut-off twice: as written, and again after clipping to the
        // next note. Example with cut-off 65: a note at 0 with sustain 200 and the next note at 50
        // ends at 50. Since 50 ≤ 65, it stays a plain note.
        if (sustains[k] > rules.sustainCutoffTicks) {
            int64_t end = note.tick + sustains[k];
            if (k + 1 < notes.size()) end = std::min(end, notes[k + 1].tick);
            if (end - note.tick > rules.sustainCutoffTicks) note.longEndTick = end;
        }
        // The kind is decided in steps: natural state, then a ".chart" forced flip, then
        // force-strum over force-HOPO, then taps over everything.
        int32_t kind = NaturalKind(note, k > 0 ? &notes[k - 1] : nullptr, rules.hopoThresholdTicks);
        while (flip < track.forcedFlips.size() && track.forcedFlips[flip] < note.tick) ++flip;
        if (flip < track.forcedFlips.size() && track.forcedFlips[flip] == note.tick)
            kind = kind == kNoteHopo ? kNoteStrum : kNoteHopo;
        const bool hopoForced = forceHopo.Covers(note.tick);
        if (forceStrum.Covers(note.tick)) kind = kNoteStrum;
        else if (hopoForced) kind = kNoteHopo;
        // Taps come last, so a tap mark beats both forced phrases. An open note under a tap mark
        // becomes a HOPO.
        if (taps.Covers(note.tick)) kind = note.open ? kNoteHopo : kNoteTap;
        note.kind = kind;
    }

    for (const CommunityPhrase& phrase : track.starPower) {
        // The end is exclusive, and a zero-length phrase covers only its own tick.
        const int64_t end = phrase.lengthTicks > 0 ? phrase.tick + phrase.lengthTicks : phrase.tick + 1;
        // The last note whose tick lies in [phrase.tick, end).
        auto it = std::lower_bound(notes.begin(), notes.end(), end,
                                   [](const CommunityPlayNote& n, int64_t t) { return n.tick < t; });
        // Example: phrase (100, length 50) with notes at 90, 120, 140 and 150. lower_bound finds
        // 150, stepping back gives 140, and 140 is marked. If the step lands before phrase.tick,
        // the phrase held no note and nothing is marked.
        if (it == notes.begin()) continue;
        --it;
        if (it->tick >= phrase.tick) it->wailing = 1;
    }
    return notes;
}

int32_t ImportMusicOffsetMs(std::optional<int64_t> iniDelayMs, double chartOffsetSeconds) {
    // A delay of 0 counts as unset, so the chart Offset is used instead. Both are clamped to an
    // hour, which keeps the subtraction within int32. Example: no delay and Offset 0.25 s give 250
    // - 930 = -680.
    const int64_t aheadMs = iniDelayMs && *iniDelayMs != 0
                                ? std::clamp<int64_t>(*iniDelayMs, -3600000, 3600000)
                                : std::lround(std::clamp(chartOffsetSeconds, -3600.0, 3600.0) * 1000.0);
    return static_cast<int32_t>(aheadMs - kJudgeLineLeadMs);
}

CommunityChartLoad LoadCommunityChart(const CommunityChartSource& source, int32_t chartCode, int32_t hiSpeedTenths,
                                      int32_t reverse, bool makeTimingRecords, ChartContext& out) {
    CommunityChartLoad load;
    // Errors returned up to the note-count check leave out untouched.
    if (!IsFiveButtonChart(chartCode)) {
        load.error = "not a five-button chart";
        return load;
    }
    const SongIni ini = ReadSongIni(source.songIniBytes);
    CommunityChart chart;
    if (!ReadChart(source, ini, chart, load.error)) return load;
    // Codes from kFirstFiveButtonChart alternate between the two parts, two codes per difficulty.
    // For example, kFirstFiveButtonChart + 3 reads part 1 at difficulty 1.
    const int part = (chartCode - kFirstFiveButtonChart) % 2;        // guitar, bass
    const int difficulty = (chartCode - kFirstFiveButtonChart) / 2;  // Easy (Nov) .. Expert (Mst)
    const CommunityTrack& track = chart.tracks[part][difficulty];
    const CommunityPlayRules rules = CommunityPlayRulesFor(source.format, chart.resolution, ini);
    const std::vector<CommunityPlayNote> notes = BuildCommunityPlayNotes(track, rules);
    if (notes.empty()) {
        load.error = "the chart has no notes for this part and difficulty";
        return load;
    }
    if (notes.size() > kCommunityMaxPlayNotes) {
        load.error = "more than " + std::to_string(kCommunityMaxPlayNotes) + " notes";
        return load;
    }

    const TempoMap map(chart);
    // A hi-speed below 1 is raised to 1, so positions never collapse to zero or flip sign.
    const double pixelsPerSecond = PixelsPerSecond(std::max(hiSpeedTenths, 1));
    int64_t endTick = 0;
    out.notes.clear();
    out.notePositions.clear();
    out.wailingRecords.clear();
    out.wailingCount = 0;
    out.notes.reserve(notes.size());
    out.notePositions.reserve(notes.size());
    if (makeTimingRecords) out.wailingRecords.reserve(notes.size());
    for (const CommunityPlayNote& n : notes) {
        const double seconds = map.SecondsAt(static_cast<double>(n.tick));
        const double position = seconds * pixelsPerSecond;
        const int32_t truncated = ClampPosition(position);
        NoteRecord record;
        for (int lane = 0; lane < kLaneCount; ++lane) record.lanes[lane] = (n.lanes >> lane) & 1;
        record.open = n.open ? 1 : 0;
        record.wailingType = n.wailing;
        record.kind = n.kind;
        // The long length is the end pixel minus the truncated start. It is clamped at 0 so a
        // rounding quirk cannot make it negative.
        if (n.longEndTick >= 0) {
            const int32_t end = ClampPosition(map.SecondsAt(static_cast<double>(n.longEndTick)) * pixelsPerSecond);
            record.longLength = std::max(end - truncated, 0);
        }
        out.notes.push_back(record);
        out.notePositions.push_back(truncated);
        if (makeTimingRecords) {
            WailingRecord timing;
            timing.wailingFlag = n.wailing != 0 ? 1 : 0;
            timing.timeSec = seconds;
            timing.position = truncated;
            out.wailingRecords.push_back(timing);
            out.wailingCount += timing.wailingFlag;
        }
        // A longEndTick of -1 never wins because endTick starts at 0. Bar lines therefore reach
        // past the last sustain end.
        endTick = std::max({endTick, n.tick, n.longEndTick});
    }

    std::string measureError;
    // kMaxMeasures bounds the bar list. An error here comes after out.notes and out.notePositions
    // have been filled.
    const std::vector<double> measures = MeasureStarts(chart, static_cast<double>(endTick), measureError, kMaxMeasures);
    if (!measureError.empty()) {
        load.error = measureError;
        return load;
    }
    for (const double start : measures) {
        const double position = map.SecondsAt(start) * pixelsPerSecond;
        // The comparison uses the exact positions kept so far, so closely packed bars cannot creep
        // through one pixel at a time.
        if (!load.barLinePositions.empty() && position < load.barLinePositions.back() + 1.0) continue;
        load.barLinePositions.push_back(position);
    }
    out.barLines.clear();
    out.barLines.reserve(load.barLinePositions.size());
    for (const double position : load.barLinePositions)
        out.barLines.push_back(ClampPosition(position) + (reverse != 0 ? -2 : 2));

    // Relies on chart.tempos holding at least one entry. The rounded BPM is clamped to 1..1000000.
    out.startBpm = static_cast<int32_t>(std::clamp(std::lround(chart.tempos.front().bpm), 1L, 1000000L));
    out.community = true;
    const std::optional<int64_t> delay = ini.Integer("delay");
    // True only when both are non-zero, which is the case where ImportMusicOffsetMs uses the delay
    // and drops the Offset.
    load.delayAndOffsetBothSet = delay && *delay != 0 && chart.offsetSeconds != 0.0;
    load.musicOffsetMs = ImportMusicOffsetMs(delay, chart.offsetSeconds);
    load.ok = true;
    return load;
}

std::array<bool, kChartCodeCount> CommunityChartStems(const CommunityChartSource& source) {
    std::array<bool, kChartCodeCount> stems{};
    const SongIni ini = ReadSongIni(source.songIniBytes);
    CommunityChart chart;
    std::string error;
    // Uses the same reading and rules as LoadCommunityChart. A stem is therefore true when the
    // loader would find notes, before its note-count and measure limits apply.
    if (!ReadChart(source, ini, chart, error)) return stems;
    const CommunityPlayRules rules = CommunityPlayRulesFor(source.format, chart.resolution, ini);
    // Only the five-button codes are visited, so every other entry keeps its false from
    // value-initialisation.
    for (int code = kFirstFiveButtonChart; code <= kLastFiveButtonChart; ++code) {
        const CommunityTrack& track = chart.tracks[(code - kFirstFiveButtonChart) % 2][(code - kFirstFiveButtonChart) / 2];
        stems[code] = track.present && !BuildCommunityPlayNotes(track, rules).empty();
    }
    return stems;
}
