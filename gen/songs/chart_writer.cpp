// Chart derivation and the chart text writer.
#include "gen/songs/chart_writer.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Sixteen ticks make a whole note; a length L lasts 16 / L ticks.
constexpr int kTicksPerWhole = 16;

struct DifficultyRule {
    int minGap;     // ticks at least between two notes of the chart
    int share;      // per cent of the part's notes the chart keeps
    int lanes;      // lanes in use, from R upwards
    int chordLevel; // 0 none, 1 downbeat pairs, 2 pairs and spread pairs, 3 triads and bracket shapes
    int longMin;    // shortest held note that becomes a long note (ticks), 0 for none
    int wailing;    // 0 none, 1 on some phrase ends, 2 on every held phrase end with all three marks
    bool open;      // root notes of the bass become open notes
};

DifficultyRule RuleFor(ChartPart part, ChartStyle style, int difficulty) {
    if (style == ChartStyle::Classic) {
        static const DifficultyRule classic[3] = {
            {4, 35, 3, 0, 0, 0, false}, {2, 60, 3, 1, 0, 0, false}, {1, 85, 3, 2, 0, 0, false}};
        DifficultyRule r = classic[difficulty];
        r.open = part == ChartPart::Open;
        return r;
    }
    static const DifficultyRule guitar[4] = {
        {4, 30, 3, 0, 8, 0, false}, {2, 50, 4, 1, 8, 1, false}, {1, 75, 5, 2, 8, 2, false}, {1, 100, 5, 3, 6, 2, false}};
    static const DifficultyRule bass[4] = {
        {4, 30, 3, 0, 8, 0, false}, {2, 50, 3, 0, 8, 1, true}, {1, 75, 4, 1, 8, 2, true}, {1, 100, 5, 2, 6, 2, true}};
    return part == ChartPart::Guitar ? guitar[difficulty] : bass[difficulty];
}

int LaneBit(int lane) { return 1 << lane; }

// A chord built on `lane`: the shapes grow with the chord level; bracket-only shapes at level 3.
int ChordShape(int lane, int lanes, int level, int variant) {
    const auto clampLane = [&](int l) { return std::clamp(l, 0, lanes - 1); };
    int second = lane + 1 < lanes ? lane + 1 : lane - 1;
    if (level >= 2 && variant % 2 == 1) second = lane + 2 < lanes ? lane + 2 : lane - 2;
    int mask = LaneBit(lane) | LaneBit(clampLane(second));
    if (level >= 3 && variant % 3 == 0) {
        const int base = std::min(lane, lanes - 3);
        mask = LaneBit(base) | LaneBit(base + 1) | LaneBit(base + 2);
    }
    if (level >= 3 && variant % 5 == 2 && lanes == 5) {
        // Spread shapes that have no chord letter: R+Y, G+P, R+P.
        static const int spread[3] = {1 | 8, 2 | 16, 1 | 16};
        mask = spread[(variant / 5) % 3];
    }
    return mask;
}

// Chart letters of the five-button grammar for single lanes and letter chords.
char FiveButtonLetter(int lanes) {
    switch (lanes) {
        case 1: return 'r';
        case 2: return 'g';
        case 4: return 'b';
        case 8: return 'y';
        case 16: return 'p';
        case 1 | 2: return 'f';
        case 1 | 4: return 'u';
        case 1 | 2 | 4: return 'e';
        case 2 | 4: return 'v';
        case 2 | 8: return 'j';
        case 2 | 4 | 8: return 'd';
        case 4 | 8: return 'h';
        case 4 | 16: return 'm';
        case 4 | 8 | 16: return 'c';
        case 8 | 16: return 'n';
        default: return 0;
    }
}

char ClassicLetter(int lanes, bool open) {
    if (open) return 'k';
    switch (lanes & 7) {
        case 1: return 'r';
        case 2: return 'g';
        case 4: return 'b';
        case 3: return 'u';
        case 5: return 'm';
        case 6: return 'j';
        case 7: return 'i';
        default: return 'r';
    }
}

std::string NoteToken(const ChartNote& n, ChartStyle style) {
    if (style == ChartStyle::Classic) return std::string(1, ClassicLetter(n.lanes, n.open));
    if (n.open) return "k";
    const char letter = FiveButtonLetter(n.lanes);
    if (n.longTicks == 0 && letter != 0) return std::string(1, letter);
    std::string t = "[";
    static const char names[5] = {'r', 'g', 'b', 'y', 'p'};
    for (int lane = 0; lane < 5; ++lane) {
        if (n.lanes & LaneBit(lane)) t += names[lane];
    }
    if (n.longTicks > 0) t += '!';
    return t + "]";
}

// The largest single note value that fits in `ticks` (classic charts take no ties).
int LargestPart(int ticks) {
    for (int part : {16, 8, 4, 2, 1}) {
        if (part <= ticks) return part;
    }
    return 1;
}

std::string PlainLength(int ticks) { return std::to_string(kTicksPerWhole / ticks); }

const SongBar& BarAt(const SongScore& score, int tick) {
    for (const SongBar& bar : score.bars) {
        if (tick < bar.startTick + bar.ticks) return bar;
    }
    return score.bars.back();
}

}  // namespace

std::string LengthText(int ticks) {
    std::string text;
    while (ticks > 0) {
        const int part = LargestPart(ticks);
        if (!text.empty()) text += '^';
        text += PlainLength(part);
        ticks -= part;
    }
    return text;
}

std::vector<ChartNote> DeriveChart(const SongScore& score, ChartPart part, ChartStyle style, int difficulty) {
    const DifficultyRule rule = RuleFor(part, style, difficulty);
    const std::vector<MusicNote>& source = part == ChartPart::Guitar ? score.lead : score.bass;
    // Lanes follow the pitch: each distinct pitch gets a rank, the ranks spread over the lanes.
    std::set<int> pitches;
    for (const MusicNote& n : source) pitches.insert(n.pitch);
    const std::vector<int> ordered(pitches.begin(), pitches.end());
    const auto laneOf = [&](int pitch) {
        const int rank = static_cast<int>(std::lower_bound(ordered.begin(), ordered.end(), pitch) - ordered.begin());
        return std::min(rule.lanes - 1, rank * rule.lanes / static_cast<int>(ordered.size()));
    };

    // Each difficulty keeps the notes of the one below and adds the most important of the rest:
    // downbeats first, then beats, eighths, sixteenths; a change of pitch counts for more.
    std::vector<int> weight(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const int at = source[i].tick - BarAt(score, source[i].tick).startTick;
        const int strength = at == 0 ? 40 : at % 8 == 0 ? 30 : at % 4 == 0 ? 20 : at % 2 == 0 ? 10 : 0;
        const bool moves = i == 0 || source[i].pitch != source[i - 1].pitch;
        weight[i] = strength + (moves ? 5 : 0) + std::min(source[i].ticks, 4);
    }
    std::vector<size_t> order(source.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight[a] > weight[b]; });
    std::set<int> chosen;
    for (int level = 0; level <= difficulty; ++level) {
        const DifficultyRule step = RuleFor(part, style, level);
        const size_t target = source.size() * static_cast<size_t>(step.share) / 100;
        for (const size_t i : order) {
            if (chosen.size() >= target) break;
            const int tick = source[i].tick;
            if (chosen.count(tick)) continue;
            const auto after = chosen.lower_bound(tick);
            if (after != chosen.end() && *after - tick < step.minGap) continue;
            if (after != chosen.begin() && tick - *std::prev(after) < step.minGap) continue;
            chosen.insert(tick);
        }
    }
    std::vector<const MusicNote*> picked;
    for (const MusicNote& n : source) {
        if (chosen.count(n.tick)) picked.push_back(&n);
    }

    std::vector<ChartNote> notes;
    int variant = 0;
    int wailCount = 0;
    for (size_t i = 0; i < picked.size(); ++i) {
        const MusicNote& m = *picked[i];
        const int next = i + 1 < picked.size() ? picked[i + 1]->tick : score.TotalTicks() + 16;
        ChartNote c;
        c.tick = m.tick;
        const int lane = laneOf(m.pitch);
        c.lanes = LaneBit(lane);
        const bool isRoot = part != ChartPart::Guitar && m.pitch == score.keyRoot;
        if (rule.open && isRoot) {
            c.open = true;
            c.lanes = 0;
        }
        const SongBar& bar = BarAt(score, m.tick);
        const bool downbeat = m.tick == bar.startTick;
        const bool halfBar = (m.tick - bar.startTick) % 8 == 0;
        if (!c.open && rule.chordLevel > 0 && m.ticks >= 4 && (downbeat || (rule.chordLevel >= 2 && halfBar))) {
            c.lanes = ChordShape(lane, rule.lanes, rule.chordLevel, variant++);
        }
        const int held = std::min(m.ticks, next - m.tick);
        const bool longNote = style == ChartStyle::FiveButton && rule.longMin > 0 && !c.open && held >= rule.longMin;
        if (longNote) {
            c.longTicks = held;
            const bool phraseEnd = next - (m.tick + m.ticks) >= 0 && m.ticks >= 8;
            if (rule.wailing > 0 && phraseEnd) {
                ++wailCount;
                if (rule.wailing == 2) c.wailing = 1 + (wailCount - 1) % 3;
                else if (wailCount % 2 == 1) c.wailing = 1;
            }
        }
        if (part != ChartPart::Guitar && style == ChartStyle::FiveButton && rule.wailing == 2 && c.wailing == 0 &&
            downbeat && (m.tick / 16) % 8 == 7) {
            // Bass players wail on the last downbeat of each eight-bar group.
            ++wailCount;
            c.wailing = 1 + (wailCount - 1) % 3;
        }
        notes.push_back(c);
    }
    return notes;
}

std::string WriteChartFile(const SongScore& score, const std::vector<ChartNote>& notes, ChartStyle style) {
    const bool five = style == ChartStyle::FiveButton;
    std::string out = "bpm=" + std::to_string(score.bars.front().bpm) + "\r\n";
    // The first line of chart text sets the default length: an eighth note needs no digits.
    std::string line = "note=l8";
    int bpm = score.bars.front().bpm;
    int meterTicks = 16;
    size_t next = 0;
    int carryLong = 0;  // ticks a long note still holds into this bar
    int barNumber = 0;
    // Five-button lengths are one token with ties; classic lengths are single values, and what is
    // left of a span after a note becomes rests. An eighth (the default length) needs no digits.
    const auto noteLength = [&](int ticks) {
        if (five) {
            const std::string text = LengthText(ticks);
            line += text == "8" ? std::string() : text;
            return;
        }
        bool first = true;
        while (ticks > 0) {
            const int part = LargestPart(ticks);
            if (!first) line += 'o';
            line += part == 2 ? std::string() : PlainLength(part);
            first = false;
            ticks -= part;
        }
    };
    const auto rest = [&](int ticks) {
        if (five) {
            line += "o" + LengthText(ticks);
            return;
        }
        while (ticks > 0) {
            const int part = LargestPart(ticks);
            line += "o" + (part == 2 ? std::string() : PlainLength(part));
            ticks -= part;
        }
    };
    for (const SongBar& bar : score.bars) {
        if (bar.bpm != bpm) {
            line += "q" + std::to_string(bar.bpm);
            bpm = bar.bpm;
        }
        if (bar.ticks != meterTicks) {
            line += bar.ticks == 12 ? "z3/4" : "z4/4";
            meterTicks = bar.ticks;
        }
        const int barEnd = bar.startTick + bar.ticks;
        int cursor = bar.startTick;
        if (carryLong > 0) {
            // A long note held across the bar line goes on with a stand-alone tie.
            const int part = std::min(carryLong, bar.ticks);
            line += "^" + LengthText(part);
            carryLong -= part;
            cursor += part;
        }
        while (next < notes.size() && notes[next].tick < barEnd) {
            const ChartNote& n = notes[next];
            if (n.tick > cursor) {
                rest(n.tick - cursor);
                cursor = n.tick;
            }
            const int following = next + 1 < notes.size() ? notes[next + 1].tick : barEnd;
            int span = five && n.longTicks > 0 ? n.longTicks : std::min(following, barEnd) - n.tick;
            span = std::max(1, span);
            const int inBar = std::min(span, barEnd - n.tick);
            line += NoteToken(n, style);
            if (five && n.longTicks > 0) {
                // A long note always spells its length. With a wailing mark, the mark follows the
                // first note value and a stand-alone tie holds the note on for the rest.
                const std::string length = LengthText(inBar);
                const size_t tie = length.find('^');
                if (n.wailing > 0 && tie != std::string::npos) {
                    line += length.substr(0, tie) + " wsx"[n.wailing] + length.substr(tie);
                } else {
                    line += length;
                    if (n.wailing > 0) line += " wsx"[n.wailing];
                }
            } else if (five && n.tick == bar.startTick && barNumber % 8 == 4 && LengthText(inBar).find('^') == std::string::npos &&
                       inBar != 2) {
                // The length may also open with a tie sign ("r^4" is "r4"); one bar in eight shows it.
                line += "^" + LengthText(inBar);
                if (n.wailing > 0) line += " wsx"[n.wailing];
            } else {
                noteLength(inBar);
                if (five && n.wailing > 0) line += " wsx"[n.wailing];
            }
            if (five && n.longTicks > 0) carryLong = span - inBar;
            cursor = n.tick + inBar;
            ++next;
        }
        if (cursor < barEnd) {
            rest(barEnd - cursor);
        }
        out += line + " ;" + std::to_string(++barNumber) + "\r\n";
        line.clear();
    }
    return out;
}

std::string WriteCalibrationChart(int noteCount) {
    std::string out = "bpm=120\r\nnote=l4 o1 ;a bar of rest before the first note\r\n";
    static const char lanes[8] = {'r', 'g', 'b', 'y', 'p', 'y', 'b', 'g'};
    for (int i = 0; i < noteCount; ++i) {
        out += lanes[i % 8];
        if (i % 4 == 3) out += "\r\n";
    }
    if (noteCount % 4 != 0) out += "\r\n";
    return out;
}

int ChartLevel(const SongScore& score, const std::vector<ChartNote>& notes, ChartStyle style, int difficulty) {
    if (notes.size() < 2) return style == ChartStyle::FiveButton ? 100 : 1;
    const double seconds = TickToSeconds(score, notes.back().tick) - TickToSeconds(score, notes.front().tick);
    const double perSecond = notes.size() / std::max(1.0, seconds);
    int chords = 0;
    for (const ChartNote& n : notes) chords += (__builtin_popcount(static_cast<unsigned>(n.lanes)) > 1) ? 1 : 0;
    const double chordShare = static_cast<double>(chords) / notes.size();
    if (style == ChartStyle::Classic) {
        return std::clamp(static_cast<int>(10 + perSecond * 11 + chordShare * 30 + difficulty * 8), 5, 99);
    }
    const double level = 1.2 + perSecond * 0.9 + chordShare * 2.0 + difficulty * 0.9;
    // Levels go in steps of 0.05, between 1.00 and 9.95.
    return std::clamp(static_cast<int>(std::lround(level * 20.0)) * 5, 100, 995);
}
