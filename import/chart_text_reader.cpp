// The ".chart" reader. Sections are "[Name]", "{", entries, "}"; track entries are
// "<tick> = <code> <values>". Only five-fret guitar ([<Difficulty>Single]) and bass
// ([<Difficulty>DoubleBass]) are read. No SDL here.
#include "import/chart_text_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "import/community_text.h"

namespace {

// Ticks and lengths beyond this are refused: sums of two stay far inside 64 bits and every tick
// is exact as a double.
constexpr int64_t kMaxTick = int64_t{1} << 50;

// After trimming, takes an optional sign and then digits only; an empty text, a lone sign or any
// other character fails and leaves out untouched.
bool ParseInt(std::string_view text, int64_t& out) {
    text = TrimBlanks(text);
    if (text.empty()) return false;
    bool negative = false;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        // Stops before value * 10 + digit could pass the int64 maximum.
        if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) return false;
        value = value * 10 + (c - '0');
    }
    out = negative ? -value : value;
    return true;
}

bool ParseDecimal(std::string_view text, double& out) {
    // A copy is needed because strtod reads a NUL-terminated string.
    const std::string copy(TrimBlanks(text));
    if (copy.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole trimmed text must be consumed, and value == value rejects NaN.
    if (end == copy.c_str() || *end != '\0' || !(value == value)) return false;
    out = value;
    return true;
}

// Splits at blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    // Runs of spaces and tabs separate words and produce no empty words, e.g. "N  3\t0" gives N,
    // 3, 0.
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A quoted value loses only its outer pair of quotes (inner quotes occur and stay).
std::string Unquote(std::string_view value) {
    value = TrimBlanks(value);
    // "abc" with both quotes becomes abc, a lone opening quote is dropped ("abc becomes abc), and
    // a"b" is kept as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    else if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    return std::string(value);
}

struct TrackSection {
    int part = -1;
    int difficulty = -1;
};

// Matches the difficulty prefix, then the exact rest: "HardDoubleBass" gives bass at difficulty 2,
// while "ExpertDrums" gives part −1, which ReadChartText treats as a skipped section.
TrackSection TrackOf(std::string_view name) {
    static constexpr std::string_view kDifficulties[] = {"Easy", "Medium", "Hard", "Expert"};
    for (int d = 0; d < kCommunityDifficultyCount; ++d) {
        if (name.substr(0, kDifficulties[d].size()) != kDifficulties[d]) continue;
        const std::string_view instrument = name.substr(kDifficulties[d].size());
        if (instrument == "Single") return {kCommunityGuitar, d};
        if (instrument == "DoubleBass") return {kCommunityBass, d};
        return {};
    }
    return {};
}

enum class SectionKind { None, Song, Sync, Track, Other };

}  // namespace

void FinishTimingMaps(CommunityChart& chart) {
    // Stable sorting keeps file order among entries at one tick, which the merge loops below rely
    // on so that the last one written replaces the earlier ones.
    std::stable_sort(chart.tempos.begin(), chart.tempos.end(),
                     [](const CommunityTempo& a, const CommunityTempo& b) { return a.tick < b.tick; });
    std::stable_sort(chart.metres.begin(), chart.metres.end(),
                     [](const CommunityMetre& a, const CommunityMetre& b) { return a.tick < b.tick; });
    // Of several changes at one tick the last one written counts.
    std::vector<CommunityTempo> tempos;
    for (const CommunityTempo& t : chart.tempos) {
        if (!tempos.empty() && tempos.back().tick == t.tick) tempos.back() = t;
        else tempos.push_back(t);
    }
    // Without a change at tick 0 the map starts at 120 bpm.
    if (tempos.empty() || tempos.front().tick != 0) tempos.insert(tempos.begin(), CommunityTempo{0, 120.0});
    std::vector<CommunityMetre> metres;
    for (const CommunityMetre& m : chart.metres) {
        if (!metres.empty() && metres.back().tick == m.tick) metres.back() = m;
        else metres.push_back(m);
    }
    // The default metre is 4 over 2^2, i.e. 4/4.
    if (metres.empty() || metres.front().tick != 0) metres.insert(metres.begin(), CommunityMetre{0, 4, 2});
    chart.tempos = std::move(tempos);
    chart.metres = std::move(metres);
}

std::string ReadChartText(std::string_view bytes, CommunityChart& out) {
    // out is reset first; when an error is returned it may still hold the records read before the
    // error.
    out = CommunityChart{};
    const std::string text = CommunityTextToUtf8(bytes);
    SectionKind kind = SectionKind::None;
    TrackSection track;
    bool resolutionSeen = false;
    std::string error;

    size_t pos = 0;
    while (pos < text.size() && error.empty()) {
        // Either \r or \n ends a line, so a CRLF pair leaves an empty line that the check below
        // skips.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line == "{") continue;
        // A closing brace ends the section; entries after it are ignored until the next header.
        if (line == "}") {
            kind = SectionKind::None;
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = line.substr(1, line.size() - 2);
            track = TrackOf(name);
            // Song and SyncTrack are matched by exact name; other headers are tracks only if
            // TrackOf recognised them.
            kind = name == "Song"        ? SectionKind::Song
                   : name == "SyncTrack" ? SectionKind::Sync
                   : track.part >= 0     ? SectionKind::Track
                                         : SectionKind::Other;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || kind == SectionKind::None || kind == SectionKind::Other) continue;
        const std::string_view key = TrimBlanks(line.substr(0, eq));
        const std::string_view value = TrimBlanks(line.substr(eq + 1));

        if (kind == SectionKind::Song) {
            if (key == "Resolution") {
                int64_t r = 0;
                // Setting error ends the line loop before the next line is read, so this error is
                // reported.
                if (!ParseInt(Unquote(value), r) || r <= 0 || r > kMaxTick) error = "bad resolution";
                out.resolution = r;
                resolutionSeen = true;
            } else if (key == "Offset") {
                double s = 0.0;
                // An Offset that does not parse or lies outside ±3600 s keeps the previous value
                // (0 by default).
                if (ParseDecimal(Unquote(value), s) && s > -3600.0 && s < 3600.0) out.offsetSeconds = s;
            } else {
                std::string v = Unquote(value);
                if (key == "Year") {
                    // Leading commas and spaces are cut from Year, e.g. ", X" becomes "X"; an
                    // all-comma value becomes empty.
                    const size_t start = v.find_first_not_of(", ");
                    v = start == std::string::npos ? std::string() : v.substr(start);
                }
                // A key given twice keeps its last value.
                out.songTexts[std::string(key)] = v;
            }
            continue;
        }

        int64_t tick = 0;
        // Lines with a bad or out-of-range tick are skipped silently, unlike a bad tempo.
        if (!ParseInt(key, tick) || tick < 0 || tick > kMaxTick) continue;
        const std::vector<std::string_view> words = Words(value);
        if (words.empty()) continue;
        const std::string_view code = words[0];
        int64_t a = 0;
        int64_t b = 0;
        // hasA and hasB are false when the word is missing or not an integer.
        const bool hasA = words.size() > 1 && ParseInt(words[1], a);
        const bool hasB = words.size() > 2 && ParseInt(words[2], b);

        if (kind == SectionKind::Sync) {
            // B holds bpm × 1000, so 120000 gives 120.0; a tempo of 0 or less ends the whole read
            // with an error.
            if (code == "B" && hasA) {
                if (a <= 0) {
                    error = "tempo of 0 or less at tick " + std::to_string(tick);
                    break;
                }
                out.tempos.push_back({tick, static_cast<double>(a) / 1000.0});
            } else if (code == "TS" && hasA && a > 0 && a <= 1024) {
                const int64_t power = hasB ? b : 2;
                if (power >= 0 && power <= 16) {
                    out.metres.push_back({tick, static_cast<int32_t>(a), static_cast<int32_t>(power)});
                }
            }
            continue;
        }

        // An instrument section.
        CommunityTrack& t = out.tracks[track.part][track.difficulty];
        if (code == "N" && hasA) {
            // A missing sustain is 0; given ones are clamped to 0..kMaxTick.
            const int64_t length = hasB ? std::clamp<int64_t>(b, 0, kMaxTick) : 0;
            // 5 forced and 6 tap mark every note at their tick, they are no frets; 8 and up are other
            // games' notes.
            if ((a >= 0 && a <= 4) || a == kCommunityOpenFret) {
                t.notes.push_back({tick, static_cast<int32_t>(a), length});
            } else if (a == 5) {
                t.forcedFlips.push_back(tick);
            } else if (a == 6) {
                t.taps.push_back({tick, 0});
            }
        } else if (code == "S" && hasA && a == 2) {
            // Only S entries with type 2 become star-power phrases.
            t.starPower.push_back({tick, hasB ? std::clamp<int64_t>(b, 0, kMaxTick) : 0});
        }
    }
    if (!error.empty()) return error;
    if (!resolutionSeen) return "no resolution in [Song]";

    for (auto& part : out.tracks) {
        for (CommunityTrack& t : part) {
            // Stable sorting keeps notes at one tick (chords) in file order.
            std::stable_sort(t.notes.begin(), t.notes.end(),
                             [](const CommunityNote& x, const CommunityNote& y) { return x.tick < y.tick; });
            std::stable_sort(t.starPower.begin(), t.starPower.end(),
                             [](const CommunityPhrase& x, const CommunityPhrase& y) { return x.tick < y.tick; });
            std::sort(t.forcedFlips.begin(), t.forcedFlips.end());
            // A flip written twice at one tick flips once.
            t.forcedFlips.erase(std::unique(t.forcedFlips.begin(), t.forcedFlips.end()), t.forcedFlips.end());
            std::stable_sort(t.taps.begin(), t.taps.end(),
                             [](const CommunityPhrase& x, const CommunityPhrase& y) { return x.tick < y.tick; });
            // present depends on notes alone; a section with only flips, taps or star power counts
            // as absent.
            t.present = !t.notes.empty();
        }
    }
    // The timing maps are only finished on success, so an error return leaves them unsorted and
    // without defaults.
    FinishTimingMaps(out);
    return "";
}
