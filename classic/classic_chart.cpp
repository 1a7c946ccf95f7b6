// Classic chart-text parser and the classic lane redraws. The layout arithmetic (lengths, bars,
// tempo changes banked inside a bar, the 0.1-pixel snap, numbers and truncation) is the
// five-button one, shared from play/chart_parse.h; the letters, the plain lengths and the bar-line
// table are the classic ones. No SDL here.
#include "classic/classic_chart.h"

#include <algorithm>
#include <array>
#include <limits>

#include "play/chart_parse.h"

namespace {

// The shared layout letters report their errors in the classic numbering too.
static_assert(int32_t{kClassicParseBadSignature} == int32_t{kChartParseBadSignature} &&
              int32_t{kClassicParseBadTempo} == int32_t{kChartParseBadTempo});

int32_t KindOfLetter(char c) {
    switch (c) {
        case 'r': return kClassicR;
        case 'g': return kClassicG;
        case 'b': return kClassicB;
        case 'u': return kClassicRG;
        case 'm': return kClassicRB;
        case 'j': return kClassicGB;
        case 'i': return kClassicRGB;
        case 'k': return kClassicOpen;
        default: return -1;
    }
}

// Kinds 0..5 under the six permutations of the three buttons.
constexpr int32_t kPermutations[6][6] = {
    {kClassicR, kClassicG, kClassicB, kClassicRG, kClassicRB, kClassicGB},
    {kClassicR, kClassicB, kClassicG, kClassicRB, kClassicRG, kClassicGB},
    {kClassicG, kClassicR, kClassicB, kClassicRG, kClassicGB, kClassicRB},
    {kClassicG, kClassicB, kClassicR, kClassicGB, kClassicRG, kClassicRB},
    {kClassicB, kClassicG, kClassicR, kClassicGB, kClassicRB, kClassicRG},
    {kClassicB, kClassicR, kClassicG, kClassicRB, kClassicGB, kClassicRG},
};

// HRAN weights by the note's kind, with the row total the draw is taken modulo.
struct HranRow {
    std::array<int32_t, kClassicKindCount> weights;
    int32_t total;
};
constexpr HranRow kHranOpen[kClassicKindCount] = {
    {{1, 2, 1, 2, 0, 0, 0, 4}, 10}, {{2, 1, 2, 1, 3, 0, 0, 1}, 10}, {{4, 3, 2, 2, 3, 2, 0, 4}, 20},
    {{1, 1, 1, 1, 2, 1, 1, 2}, 10}, {{0, 3, 0, 2, 0, 2, 1, 2}, 10}, {{0, 1, 2, 2, 2, 1, 2, 0}, 10},
    {{0, 0, 0, 1, 0, 2, 3, 2}, 8},  {{0, 0, 0, 1, 0, 3, 4, 2}, 10},
};
// Row R+B adds up to 10 but draws modulo 11: a draw of 10 keeps the kind.
constexpr HranRow kHranGuitarBass[kClassicKindCount] = {
    {{2, 4, 1, 2, 0, 0, 0, 0}, 9},  {{3, 1, 2, 1, 3, 0, 0, 0}, 10}, {{6, 2, 1, 1, 1, 1, 0, 0}, 12},
    {{1, 3, 1, 1, 2, 1, 1, 0}, 10}, {{0, 5, 0, 2, 0, 2, 1, 0}, 11}, {{0, 1, 2, 2, 2, 1, 2, 0}, 10},
    {{0, 3, 0, 1, 0, 3, 4, 0}, 11}, {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
};

class ClassicTextParser {
public:
    ClassicTextParser(std::string_view text, int32_t startBpm, int32_t hiSpeedTenths, bool permuteBars,
                      const ClassicRandom& random, ClassicChart& out)
        : text_(text), layout_(startBpm, hiSpeedTenths), permuteBars_(permuteBars), random_(random), out_(out) {
        // Bar lines take no characters: a signature of tiny bars must not grow the table without limit.
        maxBarLines_ = 65536 + 16 * text.size();
    }

    ClassicParseResult Run() {
        bars_.push_back(0.0);
        ClassicParseResult result;
        size_t i = 0;
        while (i < text_.size()) {
            result.error = Token(i);
            if (result.error != kClassicParseOk) break;
            EndBars();
        }
        result.stoppedAt = static_cast<int32_t>(std::min<size_t>(i, std::numeric_limits<int32_t>::max()));
        // The end of the last completed bar is not a bar line, and nothing closes the text.
        if (bars_.size() > 1) bars_.pop_back();
        out_.barLines.reserve(bars_.size());
        for (const double bar : bars_) out_.barLines.push_back(TruncateChartPosition(bar));
        return result;
    }

private:
    // A plain decimal length at text[i]; none, or 0, is the default length.
    void ReadLength(size_t& i) {
        int64_t length = ReadChartNumber(text_, i);
        layout_.Advance(length > 0 ? length : layout_.defaultLength);
    }

    void PlaceNote(int32_t kind, size_t& i) {
        if (permuteBars_ && (out_.kinds.empty() || completedBars_ != lastNoteBar_)) {
            permutation_ = random_() % 6;
            lastNoteBar_ = completedBars_;
        }
        if (permuteBars_) kind = PermuteClassicKind(kind, permutation_);
        out_.kinds.push_back(kind);
        out_.positions.push_back(TruncateChartPosition(layout_.position));
        ReadLength(i);
    }

    int32_t Token(size_t& i) {
        const char c = text_[i];
        const bool last = i + 1 == text_.size();
        ++i;
        if (c == 'l' || c == 'z' || c == 'q') return layout_.SettingLetter(c, text_, i, last, bars_.back());
        if (c == 'o') {
            ReadLength(i);
        } else if (const int32_t kind = KindOfLetter(c); kind >= 0) {
            PlaceNote(kind, i);
        }
        // Any other character, "^" included, is skipped on its own (digits after it too).
        return kClassicParseOk;
    }

    void EndBars() {
        while (layout_.BarFull()) {
            if (bars_.size() >= maxBarLines_) {
                // Table full: drop the remaining whole bars at once so the loop cannot run on.
                layout_.DropWholeBars();
                ++completedBars_;
                return;
            }
            bars_.push_back(bars_.back() + layout_.BarPixels());
            ++completedBars_;
            layout_.NextBar();
        }
    }

    std::string_view text_;
    ChartLayout layout_;
    bool permuteBars_;
    const ClassicRandom& random_;
    ClassicChart& out_;
    std::vector<double> bars_;
    size_t maxBarLines_ = 0;
    int64_t completedBars_ = 0;
    int64_t lastNoteBar_ = -1;
    int32_t permutation_ = 0;
};

}  // namespace

int32_t ClassicKindLanes(int32_t kind) {
    constexpr int32_t kLanes[kClassicKindCount] = {1, 2, 4, 3, 5, 6, 7, 0};
    return kind >= 0 && kind < kClassicKindCount ? kLanes[kind] : 0;
}

int32_t ClassicHeldKind(bool r, bool g, bool b) {
    if (r && g && b) return kClassicRGB;
    if (r && g) return kClassicRG;
    if (r && b) return kClassicRB;
    if (r) return kClassicR;
    if (g && b) return kClassicGB;
    if (g) return kClassicG;
    if (b) return kClassicB;
    return kClassicOpen;
}

ClassicParseResult ParseClassicChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                         bool permuteBars, const ClassicRandom& random, ClassicChart& out) {
    out = ClassicChart{};
    out.startBpm = startBpm;
    out.hiSpeedTenths = hiSpeedTenths;
    // Every note is one letter: their count bounds the tables, allocated once.
    size_t noteBound = 0;
    for (const char c : chartText) noteBound += KindOfLetter(c) >= 0 ? 1 : 0;
    out.kinds.reserve(noteBound);
    out.positions.reserve(noteBound);
    ClassicTextParser parser(chartText, startBpm, hiSpeedTenths, permuteBars, random, out);
    return parser.Run();
}

int32_t PermuteClassicKind(int32_t kind, int32_t permutation) {
    if (kind < 0 || kind > kClassicGB || permutation < 0 || permutation > 5) return kind;
    return kPermutations[permutation][kind];
}

void RedrawClassicKindsSran(std::vector<int32_t>& kinds, const ClassicRandom& random) {
    constexpr int32_t kTwoLane[3] = {kClassicRG, kClassicGB, kClassicRB};
    for (int32_t& kind : kinds) {
        const int32_t r = random() % 3;
        if (kind >= kClassicR && kind <= kClassicB) kind = r;
        else if (kind >= kClassicRG && kind <= kClassicGB) kind = kTwoLane[r];
    }
}

void RedrawClassicKindsHran(std::vector<int32_t>& kinds, bool openPart, const ClassicRandom& random) {
    const HranRow* table = openPart ? kHranOpen : kHranGuitarBass;
    for (int32_t& kind : kinds) {
        if (kind < 0 || kind >= kClassicKindCount) continue;
        const HranRow& row = table[kind];
        if (row.total <= 0) continue;
        const int32_t r = random() % row.total;
        int32_t sum = 0;
        for (int32_t k = 0; k < kClassicKindCount; ++k) {
            sum += row.weights[k];
            if (sum > r) {
                kind = k;
                break;
            }
        }
    }
}
