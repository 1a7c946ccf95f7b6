// The .dat writer. No SDL here.
#include "import/dat_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

#include "import/tempo_map.h"

namespace {

// Also the length written when a gap rounds to nothing, since LengthComponents falls back to it.
constexpr int64_t kShortestLength = 2147483647;   // the largest length the chart text reads
constexpr double kTempoMoveSec = 0.010;           // a tempo change this close to a bar line goes onto it
constexpr double kTinyMeasureSec = 0.001;         // measures shorter than this are merged
constexpr double kLengthToleranceSec = 1e-7;
constexpr double kBarToleranceSec = 1e-9;
constexpr size_t kMaxChartBytes = 1000000;        // the game refuses chart files over 1 MB
// The game puts a tempo change within 0.1 pixel of the last bar line onto it (0.1 pixel at
// hi-speed 1.0, 114 pixels per second). The writer never places one that close except on a bar line.
constexpr double kSnapSec = 0.1 / 114.0;
constexpr double kBarEpsilon = 0.0001;

// The game's chart layout, in seconds instead of pixels.
struct LayoutModel {
    // The bar and tempo state the game keeps while reading the note line. WriteDatChart drives it
    // token by token to know where the game will place each bar line.
    int64_t tempo = 120;
    // Time laid out so far, in seconds, summed from note lengths at the tempo of each note.
    double seconds = 0.0;
    // Whole notes into the current bar. barLength is the bar's size in whole notes, from the last
    // "z" metre.
    double barFraction = 0.0;
    double barLength = 1.0;
    // The part of the current bar already played at earlier tempos, in whole notes and in seconds.
    // A bar spanning a tempo change is timed piece by piece.
    double bankedFraction = 0.0;
    double bankedSeconds = 0.0;
    double lastBar = 0.0;

    double WholeSeconds() const { return 240.0 / static_cast<double>(tempo); }
    void Advance(int64_t length) {
        // A length-L note is 1/L of a whole note. Example: at 120 BPM a length 4 lasts 60/120 x
        // 4/4 = 0.5 s.
        seconds += 60.0 / static_cast<double>(tempo) * 4.0 / static_cast<double>(length);
        barFraction += 1.0 / static_cast<double>(length);
    }
    void EndBars() {
        // Closes every bar that has filled, within kBarEpsilon. Each closed bar adds its banked
        // seconds plus the rest at the current tempo. Example at 120 BPM with barLength 1 and
        // nothing banked: lastBar grows by 2 s.
        while (barFraction > 0.0 && barFraction - barLength > -kBarEpsilon) {
            lastBar += (barLength - bankedFraction) * WholeSeconds() + bankedSeconds;
            barFraction -= barLength;
            if (std::fabs(barFraction) < kBarEpsilon) barFraction = 0.0;
            bankedFraction = 0.0;
            bankedSeconds = 0.0;
        }
    }
    void Tempo(int64_t bpm) {
        // Banks the bar part played at the old tempo before switching, so the rest of the bar is
        // timed at the new one.
        bankedSeconds += (barFraction - bankedFraction) * WholeSeconds();
        bankedFraction = barFraction;
        tempo = bpm;
        if (std::fabs(seconds - lastBar) < kSnapSec) seconds = lastBar;
    }
};

// The best rational p/q (q <= maxDen) within tolerance of x, by continued fractions.
bool NearRational(double x, double tolerance, int64_t maxDen, int64_t& p, int64_t& q) {
    // With h1/k1 the previous convergent, each step gives h = a·h0 + h1 and k = a·k0 + k1.
    // Example: 0.3125 has terms 0, 3, 5, giving 0/1, 1/3 and then 5/16.
    int64_t h0 = 1, h1 = 0, k0 = 0, k1 = 1;   // h0/k0 the newest convergent
    double rest = x;
    for (int step = 0; step < 40; ++step) {
        const double a = std::floor(rest);
        // Stops when a term would not fit int64, the denominator passes maxDen, the arithmetic
        // overflows, or the remainder reaches zero without a match.
        if (a > 4e18) return false;
        const int64_t ai = static_cast<int64_t>(a);
        int64_t h = 0, k = 0;
        if (__builtin_mul_overflow(ai, h0, &h) || __builtin_add_overflow(h, h1, &h) ||
            __builtin_mul_overflow(ai, k0, &k) || __builtin_add_overflow(k, k1, &k))
            return false;
        if (k > maxDen || k <= 0) return false;
        h1 = h0;
        k1 = k0;
        h0 = h;
        k0 = k;
        if (std::fabs(static_cast<double>(h) / static_cast<double>(k) - x) <= tolerance) {
            p = h;
            q = k;
            return true;
        }
        const double frac = rest - a;
        if (frac <= 0.0) return false;
        rest = 1.0 / frac;
    }
    return false;
}

// p/q (0 < p < q) as unit fractions whose denominators divide q, largest first: 5/16 -> 4, 16.
bool DivisorComponents(int64_t p, int64_t q, std::vector<int64_t>& out) {
    std::vector<int64_t> divisors;
    // Collects all divisors of q in pairs up to sqrt(q), then sorts them for the lower_bound
    // below.
    for (int64_t d = 1; d * d <= q; ++d) {
        if (q % d != 0) continue;
        divisors.push_back(d);
        if (d != q / d) divisors.push_back(q / d);
    }
    std::sort(divisors.begin(), divisors.end());
    std::vector<int64_t> parts;
    while (p > 0) {
        if (parts.size() >= 10) return false;
        // Each step takes the smallest divisor of q at or above ceil(q/p), which is the largest
        // unit fraction not over p/q. Example with 5/16: ceil(16/5) = 4 leaves 1/16, then 16
        // leaves 0. It gives up after 10 parts, and out is appended to only on success.
        const int64_t least = (q + p - 1) / p;
        const auto it = std::lower_bound(divisors.begin(), divisors.end(), least);
        if (it == divisors.end()) return false;
        parts.push_back(*it);
        p -= q / *it;
    }
    out.insert(out.end(), parts.begin(), parts.end());
    return true;
}

char LaneLetter(int32_t lanes) {
    static constexpr std::array<std::pair<int32_t, char>, 15> kLetters = {{
        {1, 'r'}, {2, 'g'}, {4, 'b'}, {8, 'y'}, {16, 'p'}, {3, 'f'}, {5, 'u'}, {7, 'e'},
        {6, 'v'}, {10, 'j'}, {14, 'd'}, {12, 'h'}, {20, 'm'}, {28, 'c'}, {24, 'n'},
    }};
    for (const auto& [mask, letter] : kLetters)
        if (mask == lanes) return letter;
    // A 0 tells NoteToken to fall back to the bracket form.
    return 0;
}

std::string NoteToken(const ImportedNote& note) {
    // Open notes always write "k", even when they are long.
    if (note.open) return "k";
    const bool isLong = note.longEndTick >= 0;
    // Long notes always use brackets, because only the bracket form can carry '!'.
    if (!isLong) {
        if (const char letter = LaneLetter(note.lanes)) return std::string(1, letter);
    }
    std::string token = "[";
    static constexpr char kLaneLetters[] = {'r', 'g', 'b', 'y', 'p'};
    for (int lane = 0; lane < 5; ++lane)
        if (note.lanes & (1 << lane)) token += kLaneLetters[lane];
    if (isLong) token += '!';
    return token + "]";
}

// Joins parts with '^', for example {4, 16} gives "4^16".
std::string JoinLength(const std::vector<int64_t>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '^';
        text += std::to_string(parts[i]);
    }
    return text;
}

int64_t TempoMark(double bpm) { return std::clamp<int64_t>(std::llround(bpm), 1, 10000000); }

// The metre N/D of one bar: a power of two up to 64 where it is exact, else a near fraction.
std::pair<int64_t, int64_t> BarMetre(double x, double tolerance) {
    // Denominators are tried smallest first, so the simplest power of two wins. Examples: 0.75
    // gives 3/4; 1 gives 4/4; 1.5 gives 6/4.
    x = std::max(x, 1e-6);
    for (int64_t den = 1; den <= 64; den *= 2) {
        const int64_t n = std::llround(x * static_cast<double>(den));
        if (n >= 1 && std::fabs(static_cast<double>(n) / static_cast<double>(den) - x) <= tolerance) {
            // 4/4 reads better than 1/1.
            return den < 4 ? std::make_pair(n * (4 / den), int64_t{4}) : std::make_pair(n, den);
        }
    }
    int64_t p = 0, q = 0;
    // If no continued fraction fits, x is rounded to n/2^24 and reduced by the gcd. The numerator
    // stays within 1..2^31-1.
    if (NearRational(x, tolerance, int64_t{1} << 24, p, q) && p >= 1 && p <= 2147483647) return {p, q};
    const int64_t den = int64_t{1} << 24;
    const int64_t n = std::clamp<int64_t>(std::llround(x * static_cast<double>(den)), 1, 2147483647);
    const int64_t g = std::gcd(n, den);
    return {n / g, den / g};
}

}  // namespace

// Splits g whole notes into note lengths whose reciprocals add up to g. Example: 2.3125 gives 1,
// 1, 4, 16.
std::vector<int64_t> LengthComponents(double g, double tolerance) {
    std::vector<int64_t> parts;
    if (g > 0.0) {
        // The tolerance lets 1.9999999 count as two wholes rather than one whole and a tiny rest.
        const double whole = std::floor(g + tolerance);
        // The count is capped at kMaxChartBytes, so a huge gap cannot build an unbounded list; the
        // 1 MB check refuses such a chart later.
        for (double k = 0; k < whole && parts.size() < kMaxChartBytes; k += 1.0) parts.push_back(1);
        double rest = g - whole;
        if (rest > tolerance) {
            int64_t p = 0, q = 0;
            const bool nice = NearRational(rest, tolerance, 65536, p, q) && p > 0 && p < q &&
                              DivisorComponents(p, q, parts);
            if (!nice) {
                // The fallback is greedy: up to eight parts of ceil(1/rest) each. A remainder too
                // small for kShortestLength stops it.
                for (int k = 0; k < 8 && rest > tolerance; ++k) {
                    const double inverse = 1.0 / rest;
                    if (inverse >= static_cast<double>(kShortestLength)) break;
                    const int64_t length = static_cast<int64_t>(std::ceil(inverse));
                    parts.push_back(length);
                    rest -= 1.0 / static_cast<double>(length);
                }
            }
        }
    }
    if (parts.empty()) parts.push_back(kShortestLength);
    return parts;
}

DatChart WriteDatChart(const std::vector<ImportedNote>& notes, const CommunityChart& chart) {
    DatChart out;
    if (notes.empty()) {
        out.error = "no notes";
        return out;
    }
    const TempoMap map(chart);
    int64_t lastTick = 0;
    for (const ImportedNote& n : notes) lastTick = std::max({lastTick, n.tick, n.longEndTick});

    // Measures; one shorter than a millisecond is merged into the one before it.
    std::vector<double> bars = MeasureStarts(chart, static_cast<double>(lastTick), out.error);
    if (!out.error.empty()) return out;
    {
        std::vector<double> kept;
        for (size_t i = 0; i < bars.size(); ++i) {
            const bool last = i + 1 == bars.size();
            // A measure within a millisecond of the last one kept is dropped. The final bar is
            // always kept as the end, and it replaces the previous kept bar unless that is the
            // only one.
            if (!kept.empty() && map.SecondsAt(bars[i]) - map.SecondsAt(kept.back()) < kTinyMeasureSec) {
                if (!last) continue;
                if (kept.size() > 1) kept.pop_back();
            }
            kept.push_back(bars[i]);
        }
        bars = std::move(kept);
    }
    const double endTick = bars.back();

    // Where each tempo mark goes: at its tick, or on the bar line when it lies this close to one.
    int64_t startTempo = TempoMark(chart.tempos.front().bpm);
    std::map<double, int64_t> tempoMarks;
    for (size_t k = 1; k < chart.tempos.size(); ++k) {
        const double tick = static_cast<double>(chart.tempos[k].tick);
        // tick < endTick guarantees bars[j + 1] exists. upper_bound minus one is the bar at or
        // before tick, which needs bars[0] ≤ tick.
        if (tick >= endTick) break;
        const size_t j = static_cast<size_t>(std::upper_bound(bars.begin(), bars.end(), tick) - bars.begin()) - 1;
        const double at = map.SecondsAt(tick);
        double place = tick;
        if (at - map.SecondsAt(bars[j]) < kTempoMoveSec) place = bars[j];
        else if (map.SecondsAt(bars[j + 1]) - at < kTempoMoveSec) place = bars[j + 1];
        if (place >= endTick) continue;
        // A mark that lands at tick 0 becomes the starting "bpm=" value instead of a "q" mark.
        if (place == 0.0) startTempo = TempoMark(chart.tempos[k].bpm);
        else tempoMarks[place] = TempoMark(chart.tempos[k].bpm);
    }

    // Every bar start, note, long-note end and tempo mark is an event. Each gap between
    // neighbouring events becomes exactly one token.
    std::vector<double> events(bars.begin(), bars.end());
    for (const ImportedNote& n : notes) {
        events.push_back(static_cast<double>(n.tick));
        if (n.longEndTick >= 0) events.push_back(static_cast<double>(n.longEndTick));
    }
    for (const auto& [tick, bpm] : tempoMarks) events.push_back(tick);
    std::sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());

    LayoutModel layout;
    layout.tempo = startTempo;
    out.startBpm = static_cast<int32_t>(std::min<int64_t>(startTempo, 2147483647));
    std::string text = "bpm=" + std::to_string(startTempo) + "\r\nnote=";
    size_t lineStart = text.size();
    std::pair<int64_t, int64_t> metre{1, 1};   // the game's metre before any "z"
    size_t barIndex = 0;
    size_t noteIndex = 0;
    int64_t longEnd = -1;

    // The last event is the end bar and writes no token of its own.
    for (size_t e = 0; e + 1 < events.size(); ++e) {
        const double tick = events[e];
        const bool barStart = barIndex < bars.size() && bars[barIndex] == tick;
        const auto mark = tempoMarks.find(tick);
        const int64_t newTempo = mark != tempoMarks.end() ? mark->second : layout.tempo;
        if (barStart) {
            if (text.size() > lineStart) {
                text += "\r\n";
                lineStart = text.size();
            }
            ++barIndex;
            // The metre of this bar: the bar line after it must fall on the next measure start,
            // given every tempo mark inside the bar (each part of a bar counts at its own tempo).
            double fraction = layout.barFraction;
            double bankedFraction = layout.bankedFraction;
            double bankedSeconds = layout.bankedSeconds;
            int64_t tempo = layout.tempo;
            // Works on copies of the layout state, so the metre is found without moving the model.
            if (newTempo != tempo) {
                bankedSeconds += (fraction - bankedFraction) * 240.0 / tempo;
                bankedFraction = fraction;
                tempo = newTempo;
            }
            const double barEnd = bars[barIndex];
            double from = tick;
            for (auto it = tempoMarks.upper_bound(tick); it != tempoMarks.end() && it->first < barEnd; ++it) {
                if (it->second == tempo) continue;
                fraction += (map.SecondsAt(it->first) - map.SecondsAt(from)) * tempo / 240.0;
                bankedSeconds += (fraction - bankedFraction) * 240.0 / tempo;
                bankedFraction = fraction;
                tempo = it->second;
                from = it->first;
            }
            // needed is the time from the last bar line the game placed to the next measure start.
            // length turns it into whole notes, counting the banked part at earlier tempos and the
            // rest at the final tempo.
            const double needed = map.SecondsAt(barEnd) - layout.lastBar;
            const double length = bankedFraction + (needed - bankedSeconds) * tempo / 240.0;
            const std::pair<int64_t, int64_t> barMetre = BarMetre(length, kBarToleranceSec * tempo / 240.0);
            // A "z" is written only when the metre changes. EndBars runs after it because a
            // smaller bar length can already be full.
            if (barMetre != metre) {
                metre = barMetre;
                text += "z" + std::to_string(metre.first) + "/" + std::to_string(metre.second);
                layout.barLength = static_cast<double>(metre.first) / static_cast<double>(metre.second);
                layout.EndBars();
            }
        }
        if (newTempo != layout.tempo) {
            text += "q" + std::to_string(newTempo);
            layout.Tempo(newTempo);
            layout.EndBars();
        }

        std::string token;
        bool wailing = false;
        // A note at this event writes its token. A held note crossing this event writes "^".
        // Otherwise the gap is a rest "o".
        if (noteIndex < notes.size() && static_cast<double>(notes[noteIndex].tick) == tick) {
            const ImportedNote& note = notes[noteIndex++];
            token = NoteToken(note);
            longEnd = note.longEndTick;
            wailing = note.wailing != 0;
        } else if (static_cast<double>(longEnd) > tick) {
            token = "^";   // a held note goes on over a bar line or a tempo mark
        } else {
            token = "o";
        }
        const double tempo = static_cast<double>(layout.tempo);
        // Measured from where the model stands, not from the event's own time, so rounding in
        // earlier lengths does not pile up.
        const double wholeNotes = (map.SecondsAt(events[e + 1]) - layout.seconds) * tempo / 240.0;
        const std::vector<int64_t> parts = LengthComponents(wholeNotes, kLengthToleranceSec * tempo / 240.0);
        for (const int64_t part : parts) layout.Advance(part);
        text += token == "^" ? "^" + JoinLength(parts) : token + JoinLength(parts);
        if (wailing) text += 'w';
        layout.EndBars();
        // Line breaks every 200 characters or so keep lines short; a break between tokens does not
        // change the layout.
        if (text.size() - lineStart > 200) {
            text += "\r\n";
            lineStart = text.size();
        }
        if (text.size() > kMaxChartBytes) {
            out.error = "chart text over 1 MB";
            return out;
        }
    }
    // The file ends with a line break after the last token.
    out.file = text + "\r\n";
    return out;
}
