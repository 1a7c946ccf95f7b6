// Lane shuffle of the RANDOM option. RAN permutes the lanes per bar under reach limits; SRAN and
// HRAN draw a weighted new shape per note; SRAN+ draws lanes uniformly. No SDL here.
#include "play/lane_shuffle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

void SetLanes(NoteRecord& note, int mask) {
    // Bit n of the mask becomes lane n; any bit above the lanes is dropped.
    for (int lane = 0; lane < kLaneCount; ++lane) note.lanes[lane] = (mask >> lane) & 1;
}

// ---- RAN ----

using Permutation = std::array<int, kLaneCount>;

// A note's lanes in ascending order, without allocation (RAN tests every note of a bar against up
// to 120 permutations).
struct LaneList {
    int count = 0;
    std::array<int, kLaneCount> lane{};
};

LaneList LaneListOf(const NoteRecord& note) {
    LaneList list;
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (note.lanes[lane]) list.lane[list.count++] = lane;
    return list;
}

LaneList Mapped(const LaneList& lanes, const Permutation& p) {
    LaneList out;
    int mask = 0;
    // Each lane goes through p and is read back in ascending order: lanes {0, 2} under p {4, 3, 1,
    // 0, 2} go to 4 and 1 and come out as {1, 4}.
    for (int i = 0; i < lanes.count; ++i) mask |= 1 << p[lanes.lane[i]];
    for (int lane = 0; lane < kLaneCount; ++lane)
        if ((mask >> lane) & 1) out.lane[out.count++] = lane;
    return out;
}

bool ChordIsCompact(const LaneList& lanes) {
    const int n = lanes.count;
    // An empty note, a single and all five lanes are always compact.
    if (n < 2 || n > 4) return true;
    const int spread = lanes.lane[n - 1] - lanes.lane[0];
    // A pair may span at most one lane between: lanes 0 and 2 pass, lanes 0 and 3 do not.
    if (n == 2) return spread < 3;
    return spread == n - 1;   // three or four neighbouring lanes
}

bool Reach(const LaneList& current, const LaneList& previous) {
    // S is the note with fewer lanes (the current one on a tie), T the other, so each case reads
    // as s * 10 + t: a single after a pair is case 12.
    const bool currentIsS = current.count <= previous.count;
    const LaneList& S = currentIsS ? current : previous;
    const LaneList& T = currentIsS ? previous : current;
    const int s = S.count, t = T.count;
    // An empty note on either side, or all five lanes, never limits the reach.
    if (s == 0 || t >= 5) return true;
    switch (s * 10 + t) {
        // Two singles may lie at most two lanes apart.
        case 11: return std::abs(S.lane[0] - T.lane[0]) < 3;
        case 12: return S.lane[0] - T.lane[0] <= 2 && T.lane[1] - S.lane[0] <= 2;
        case 13: return S.lane[0] - T.lane[0] < 3 && T.lane[2] - S.lane[0] < 3;
        case 14: return S.lane[0] - T.lane[0] < 4 && T.lane[3] - S.lane[0] < 4;
        case 22: return S.lane[1] - T.lane[0] <= 2 && T.lane[1] - S.lane[0] <= 2;
        case 23: return S.lane[1] - T.lane[0] <= 2 && T.lane[2] - S.lane[0] < 3;
        case 24: return S.lane[1] - T.lane[0] <= 3 && T.lane[3] - S.lane[0] < 4;
        case 33: return S.lane[2] - T.lane[0] <= 2 && T.lane[2] - S.lane[0] < 3;
        case 34: return S.lane[2] - T.lane[0] <= 3 && T.lane[3] - S.lane[0] < 4;
        // Two quads must have the same ends, which makes them the same quad.
        case 44: return S.lane[0] == T.lane[0] && S.lane[3] == T.lane[3];
        default: return true;
    }
}

bool SegmentAccepts(const std::vector<LaneList>& loaded, const std::vector<NoteRecord>& notes, size_t begin,
                    size_t end, const Permutation& p) {
    for (size_t i = begin; i < end; ++i) {
        // Index 0 has no note before it to test reach against.
        if (i == 0) continue;   // the chart's very first note is not tested
        const LaneList current = Mapped(loaded[i], p);
        if (!ChordIsCompact(current)) return false;
        // The first note of a bar is tested against the note before it as it now stands in notes,
        // already rewritten by the previous bar; the rest are tested against the same permutation.
        const LaneList previous = i == begin ? LaneListOf(notes[i - 1]) : Mapped(loaded[i - 1], p);
        if (!Reach(current, previous)) return false;
    }
    return true;
}

void ShuffleRan(ChartContext& chart, int32_t reverse, ShuffleRandom& rng) {
    std::vector<NoteRecord>& notes = chart.notes;
    std::vector<LaneList> loaded;
    loaded.reserve(notes.size());
    // The loaded lanes are kept apart because notes are rewritten bar by bar while later bars
    // still map the lanes as loaded.
    for (const NoteRecord& note : notes) loaded.push_back(LaneListOf(note));

    std::vector<Permutation> permutations;
    Permutation p{0, 1, 2, 3, 4};
    // Starting from the sorted identity, next_permutation lists all 120 orders of the five lanes.
    do permutations.push_back(p);
    while (std::next_permutation(p.begin(), p.end()));
    std::vector<int> order(permutations.size());
    std::iota(order.begin(), order.end(), 0);

    // The permutations in a uniform random order, drawn one at a time (a Fisher-Yates shuffle that
    // stops at the first permutation the bar accepts): a bar that takes the first one drawn costs
    // one random number instead of a whole shuffle.
    auto shuffleSegment = [&](size_t begin, size_t end) {
        for (size_t tried = 0; tried < order.size(); ++tried) {
            // Draws among the orders not yet tried, so each permutation is tested at most once per
            // bar.
            const size_t pick = tried + static_cast<size_t>(rng.Next()) % (order.size() - tried);
            std::swap(order[tried], order[pick]);
            const Permutation& perm = permutations[order[tried]];
            if (!SegmentAccepts(loaded, notes, begin, end, perm)) continue;
            for (size_t i = begin; i < end; ++i) {
                int mask = 0;
                for (int k = 0; k < loaded[i].count; ++k) mask |= 1 << perm[loaded[i].lane[k]];
                SetLanes(notes[i], mask);
            }
            // When no permutation passes, the loop ends and the bar's notes keep their loaded
            // lanes.
            return;
        }
    };

    // A note belongs to the bar whose line lies more than two pixels beyond it: with a bar line at
    // 1000, a note at 997 is in the bar and one at 998 starts the next; REVERSE flips the sign
    // with the negated positions.
    const int32_t shift = reverse ? -2 : 2;
    size_t handled = 0;
    for (const int32_t barLine : chart.barLines) {
        // Once every note is placed, the remaining bar lines are skipped.
        if (handled >= notes.size()) break;
        const int64_t barPosition = static_cast<int64_t>(barLine) - shift;
        size_t end = handled;
        while (end < notes.size() && chart.notePositions[end] < barPosition) ++end;
        if (end > handled) shuffleSegment(handled, end);
        handled = end;
    }
    // Notes at or after the last bar line (only possible with zero-length notes at the very end)
    // form one last segment rather than staying unshuffled.
    if (handled < notes.size()) shuffleSegment(handled, notes.size());
}

// ---- SRAN / HRAN ----

enum ShapeGroup { kSingles = 0, kPairs, kTriples, kQuads, kFive, kOpen, kGroupCount };

struct Shape {
    int mask;
    ShapeGroup group;
    double centre;
    bool spaced;   // a pair with one lane between
};

constexpr int kShapeCount = 19;
// The centre is the midpoint of the shape's lowest and highest lane: mask 5 (lanes 0 and 2) has
// centre 1.0 and is spaced.
constexpr Shape kShapes[kShapeCount] = {
    {1, kSingles, 0.0, false},  {2, kSingles, 1.0, false},  {4, kSingles, 2.0, false},  {8, kSingles, 3.0, false},
    {16, kSingles, 4.0, false}, {3, kPairs, 0.5, false},    {5, kPairs, 1.0, true},     {6, kPairs, 1.5, false},
    {10, kPairs, 2.0, true},    {12, kPairs, 2.5, false},   {20, kPairs, 3.0, true},    {24, kPairs, 3.5, false},
    {7, kTriples, 1.0, false},  {14, kTriples, 2.0, false}, {28, kTriples, 3.0, false}, {15, kQuads, 1.5, false},
    {30, kQuads, 2.5, false},   {31, kFive, 2.0, false},    {0, kOpen, 0.0, false},
};
// The open shape comes last, so the draw can leave it out of its loop and fall through to it.
constexpr int kOpenShape = kShapeCount - 1;
constexpr int kMaskRgb = 7, kMaskGby = 14, kMaskByp = 28, kMaskRgby = 15, kMaskGbyp = 30;
constexpr int kMaskRbp = 1 | 4 | 16;   // the fallback when every shape is forbidden
// The centres and distances are halves, so every comparison allows this much slack.
constexpr double kTol = 0.00001;

// HRAN group factors by loaded lane count k (rows) for singles, pairs, triples, quads, five, open.
constexpr int kHranFactors[6][kGroupCount] = {
    {0, 2, 2, 0, 0, 1}, {4, 2, 0, 0, 0, 3}, {2, 3, 1, 0, 0, 1},
    {0, 3, 3, 0, 0, 2}, {0, 0, 3, 3, 0, 2}, {0, 0, 0, 0, 5, 1},
};

struct PreviousShape {
    bool present = false;
    int count = 0;
    int mask = 0;
    double centre = 0.0;
};

double BaseWeight(const Shape& shape, double d) {
    switch (shape.group) {
        // The weight falls as the shape's centre moves away from the loaded note's: a single one
        // lane away weighs 1.0, two lanes 0.8, further 0.6.
        case kSingles: return d < 1.0 + kTol ? 1.0 : d < 2.0 + kTol ? 0.8 : 0.6;
        case kPairs:
            return d < 1.0 + kTol ? 1.0 : d < 1.5 + kTol ? 0.4 : d < 2.0 + kTol ? 0.3 : d < 3.0 + kTol ? 0.2 : 0.1;
        case kTriples: return d < kTol ? 1.0 : d < 1.0 + kTol ? 0.5 : 0.2;
        case kQuads: return d < 0.5 + kTol ? 1.0 : d < 1.5 + kTol ? 0.5 : 0.2;
        default: return 1.0;
    }
}

bool QuadForbiddenAfterChord(int mask, double p) {
    // After a chord centred right of lane 2 RGBY is out, left of it GBYP is out; centred exactly
    // on 2 both quads stay.
    if (p > 2.0 + kTol) return mask == kMaskRgby;
    if (p < 2.0 - kTol) return mask == kMaskGbyp;
    return false;
}

// True when the previous note's reach forbids this shape.
bool Forbidden(const Shape& shape, const PreviousShape& prev) {
    // With no previous note, an open one or all five lanes, nothing is forbidden; five-lane and
    // open shapes are never forbidden.
    if (!prev.present || prev.count == 0 || prev.count == 5) return false;
    if (shape.group == kFive || shape.group == kOpen) return false;
    const double p = prev.centre;
    const double d = std::fabs(p - shape.centre);
    if (prev.count == 1) {
        switch (shape.group) {
            // A single three or more lanes from the previous single is out, such as lane 3 after
            // lane 0.
            case kSingles: return d >= 3.0;
            case kPairs: return d > 1.5 + kTol;
            case kTriples: {
                // After a single only one triple remains: RGB left of the centre lane, GBY on it,
                // BYP right of it.
                const int allowed = p < 2.0 ? kMaskRgb : p == 2.0 ? kMaskGby : kMaskByp;
                return shape.mask != allowed;
            }
            case kQuads:
                if (p < 2.0) return shape.mask == kMaskGbyp;
                if (p > 2.0) return shape.mask == kMaskRgby;
                return false;
            default: return false;
        }
    }
    if (prev.count == 2) {
        switch (shape.group) {
            case kSingles: return d > 1.5 + kTol;
            // After a pair, a spaced pair may move its centre by half a lane, a plain pair by one
            // lane.
            case kPairs: return d > (shape.spaced ? 0.5 : 1.0) + kTol;
            case kTriples:
                if (shape.mask == kMaskRgb) return p > 1.5 + kTol;
                if (shape.mask == kMaskGby) return p < 1.5 - kTol || p > 2.5 + kTol;
                return p < 2.5 - kTol;
            case kQuads: return QuadForbiddenAfterChord(shape.mask, p);
            default: return false;
        }
    }
    if (prev.count == 3) {
        switch (shape.group) {
            case kSingles: return d > 1.0 + kTol;
            case kPairs: return d > 0.5 + kTol;
            // After a triple, only the same triple may follow.
            case kTriples: return shape.mask != prev.mask;
            case kQuads: return QuadForbiddenAfterChord(shape.mask, p);
            default: return false;
        }
    }
    // quad
    switch (shape.group) {
        case kSingles: return d > 1.0 + kTol;
        case kPairs: return d > 0.5 + kTol;
        case kTriples: return d > 0.5 + kTol;
        default: return false;
    }
}

PreviousShape ShapeOfMask(int mask) {
    PreviousShape s;
    s.present = true;
    s.mask = mask;
    int lo = -1, hi = -1;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (!((mask >> lane) & 1)) continue;
        if (lo < 0) lo = lane;
        hi = lane;
        ++s.count;
    }
    // Mask 0 gives a present shape with no lanes, which Forbidden treats as placing no limit.
    s.centre = s.count ? (lo + hi) / 2.0 : 0.0;
    return s;
}

void ShuffleShapes(ChartContext& chart, bool hyper, ShuffleRandom& rng) {
    int32_t previous = -1;
    for (NoteRecord& note : chart.notes) {
        // previous starts at -1, so the first note is drawn with no previous shape.
        const int32_t drawn = DrawShape(LaneMaskOf(note), hyper, previous, rng);
        SetLanes(note, drawn < 0 ? 0 : drawn);
        note.open = drawn < 0 ? 1 : 0;
        // An open result is stored as mask 0, so the next note is drawn without reach limits.
        previous = drawn < 0 ? 0 : drawn;
    }
}

// ---- SRAN+ ----

void ShuffleUniform(ChartContext& chart, ShuffleRandom& rng) {
    for (NoteRecord& note : chart.notes) {
        const int k = LaneCountOf(note);
        // Open notes and notes with all five lanes keep their lanes.
        if (k < 1 || k > 4) continue;
        // The first lane is uniform; each further lane is redrawn until it lands on a free lane.
        int mask = 1 << (rng.Next() % 5);
        for (int placed = 1; placed < k; ++placed) {
            int lane = rng.Next() % 5;
            while ((mask >> lane) & 1) lane = rng.Next() % 5;
            mask |= 1 << lane;
        }
        SetLanes(note, mask);
    }
}

}  // namespace

// Entries past five are dropped, and Reach reads the rest in the order given, taking the first as
// the lowest lane and the last as the highest.
bool LanesWithinReach(const std::vector<int>& current, const std::vector<int>& previous) {
    auto toList = [](const std::vector<int>& lanes) {
        LaneList list;
        for (const int lane : lanes)
            if (list.count < kLaneCount) list.lane[list.count++] = lane;
        return list;
    };
    return Reach(toList(current), toList(previous));
}

int32_t DrawShape(int32_t loadedMask, bool hyper, int32_t previousMask, ShuffleRandom& rng) {
    std::vector<int> lanes;
    for (int lane = 0; lane < kLaneCount; ++lane)
        if ((loadedMask >> lane) & 1) lanes.push_back(lane);
    const int k = static_cast<int>(lanes.size());
    const double centre = k ? (lanes.front() + lanes.back()) / 2.0 : 0.0;
    // A negative previousMask means no previous note.
    const PreviousShape prev = previousMask < 0 ? PreviousShape{} : ShapeOfMask(previousMask);

    std::array<double, kShapeCount> weight{};
    for (int s = 0; s < kShapeCount; ++s) {
        // A loaded open note has no centre, so every shape starts at weight 1.
        weight[s] = k == 0 ? 1.0 : BaseWeight(kShapes[s], std::fabs(kShapes[s].centre - centre));
        if (Forbidden(kShapes[s], prev)) weight[s] = 0.0;
    }
    std::array<double, kGroupCount> groupSum{};
    for (int s = 0; s < kShapeCount; ++s) groupSum[kShapes[s].group] += weight[s];
    const int ownGroup = k == 0 ? kOpen : k == 1 ? kSingles : k == 2 ? kPairs : k == 3 ? kTriples : k == 4 ? kQuads : kFive;
    double total = 0.0;
    for (int s = 0; s < kShapeCount; ++s) {
        const ShapeGroup g = kShapes[s].group;
        // Groups singles to quads are normalised so each allowed group sums to 1, keeping groups
        // of different sizes equal; five and open hold one shape each and keep their 0 or 1.
        if (g <= kQuads && groupSum[g] != 0.0) weight[s] /= groupSum[g];
        // SRAN keeps only the loaded note's own group, so an allowed draw totals 100; HRAN weighs
        // groups by row k, so a loaded single spreads 4, 2 and 3 over singles, pairs and open.
        const int factor = hyper ? kHranFactors[k][g] : (g == ownGroup ? 1 : 0);
        weight[s] *= 100.0 * factor;
        total += weight[s];
    }
    const int64_t whole = static_cast<int64_t>(total);
    // When every weight is zero or the total stays under 1, the fixed RBP chord is used.
    if (whole < 1) return kMaskRbp;
    // r is a whole number below the total; weights are taken off in table order, and the first
    // shape that carries r below zero is drawn.
    double r = static_cast<double>(rng.Next() % whole);
    for (int s = 0; s < kOpenShape; ++s) {
        r -= weight[s];
        if (r < -kTol) return kShapes[s].mask;
    }
    // r was left inside the open shape's share: -1 means an open note.
    return -1;
}

void ShuffleLanes(ChartContext& chart, int32_t random, int32_t reverse, ShuffleRandom& rng) {
    // Any other RANDOM value leaves the chart's lanes as loaded.
    switch (random) {
        case kRandomRan: ShuffleRan(chart, reverse, rng); break;
        case kRandomSran: ShuffleShapes(chart, false, rng); break;
        case kRandomHran: ShuffleShapes(chart, true, rng); break;
        case kRandomSranPlus: ShuffleUniform(chart, rng); break;
        default: break;
    }
}
