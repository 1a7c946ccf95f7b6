// Wailing options, groups, the best-combination searches and the marks of the delay analysis.
#include "tools/analysis_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "menus/settings.h"
#include "tools/analysis_report.h"

// Each boolean is on when its setting is 0. overTheoreticalMs takes the setting's value unchanged,
// and MakeAnalysisTimes reads it as milliseconds.
AnalysisSettings AnalysisSettingsFrom(const Settings& s) {
    AnalysisSettings a;
    a.overTheoreticalMs = s.OVER_THEORETICAL_SEC;
    a.earlyPerfect = s.EARLY_PERFECT == 0;
    a.delayPerfect = s.DELAY_PERFECT == 0;
    a.delayWailingNotePerfect = s.DELAY_WAINOTE_PERFECT == 0;
    return a;
}

// O is the tolerance in seconds. W is one second, widened by O when a delayed wailing note still
// counts as PERFECT: the default 20 gives O = 0.02 and W = 1.02.
AnalysisTimes MakeAnalysisTimes(const AnalysisSettings& settings) {
    AnalysisTimes t;
    t.overSec = settings.overTheoreticalMs / 1000.0;
    t.windowSec = settings.delayWailingNotePerfect ? t.overSec + 1.0 : 1.0;
    return t;
}

// Integer division below 50 notes, truncation of a double from 50 on: 10 notes give 1000000 / 55 =
// 18181, and 100 notes give 20000 / 75.5 = 264.
int32_t FundOf(int32_t n) {
    if (n <= 0) return 0;
    if (n < 50) return static_cast<int32_t>(1000000 / (static_cast<int64_t>(n) * (n + 1) / 2));
    return static_cast<int32_t>(20000 / (n - 24.5));
}

// Note i is worth fund x (i + 1), capped at 50 x fund from the 50th note on, and the last note
// takes whatever is left of 1000000. For 10 notes the first nine add up to 18181 x 45 = 818145, so
// the last is worth 181855.
std::vector<int32_t> NoteValues(int32_t n) {
    std::vector<int32_t> values(static_cast<size_t>(std::max(n, 0)));
    if (n <= 0) return values;
    const int64_t fund = FundOf(n);
    for (int32_t i = 0; i + 1 < n; ++i) values[i] = static_cast<int32_t>(i < 49 ? fund * (i + 1) : 50 * fund);
    const int64_t N = n;
    // Both branches equal 1000000 minus the other notes' sum: fund x n(n - 1) / 2 below 50 notes,
    // and fund x (50n - 1275) from 50 on.
    values[n - 1] = static_cast<int32_t>(n < 50 ? N * fund - (N * (N + 1) * fund) / 2 + 1000000
                                                : 1000000 - fund * (10 * N - 255) * 5);
    return values;
}

// prefix_[i] holds v(0) + ... + v(i - 1), so prefix_ has one more entry than there are notes and
// Sum needs no special case at index 0.
ValueSums::ValueSums(const std::vector<int32_t>& values) : prefix_(values.size() + 1, 0) {
    for (size_t i = 0; i < values.size(); ++i) prefix_[i + 1] = prefix_[i] + values[i];
}

namespace {

// 100 points per note in combo up to note a: a = 9 gives 1000, and any a from 499 on gives the cap
// of 50000.
int32_t ComboBonus(int32_t a) { return static_cast<int32_t>(std::min<int64_t>(100 * (int64_t{a} + 1), kComboBonusCap)); }

// An option alone scores its combo bonus plus the values of notes a + 1 to b once more, the notes
// its boost doubles.
int32_t OptionScore(const WailingOption& o, const ValueSums& sums) {
    return static_cast<int32_t>(sums.Sum(o.comboNote + 1, o.boostEnd) + ComboBonus(o.comboNote));
}

// One block of options for the shift p: the wailing time swept from t to t + W, cut at every
// note that enters the combo (shifted by p x O) or the 3 s boost.
void AppendOptionBlock(const std::vector<WailingRecord>& r, int32_t i, int32_t j3, int32_t k, int32_t l,
                       int32_t base, int32_t p, const AnalysisTimes& times, std::vector<WailingOption>& out) {
    // The sweep starts with note i itself as the last combo note and j3 (the last note within 3 s)
    // as the boost end. Each option ends where the combo or the boost grows by one note.
    const int32_t n = static_cast<int32_t>(r.size());
    const double t = r[i].timeSec;
    int32_t a = i;
    int32_t b = j3;
    double start = t;
    // Builds base - 1 cut options here, then the closing one below. base is (k - j3) + (l - i) +
    // 1, the cuts found in the window plus one.
    for (int32_t opt = 0; opt + 1 < base; ++opt) {
        WailingOption o;
        o.earliest = start;
        o.comboNote = a;
        o.boostEnd = b;
        o.kind = p;
        const bool hasCombo = a + 1 < n;
        const bool hasBoost = b + 1 < n;
        // c is when note a + 1 enters the combo, moved by p x O for an early or late judgement. x
        // is when note b + 1 comes within 3 s of the wailing.
        const double c = hasCombo ? r[a + 1].timeSec + p * times.overSec : 0.0;
        const double x = hasBoost ? r[b + 1].timeSec - kBoostSec : 0.0;
        // The combo cut is taken when it comes no later than the boost cut (a tie goes to the
        // combo) or when no boost note is left. With c = 10.40 and x = 10.55, this option closes
        // at 10.40 and a grows.
        if ((hasCombo && hasBoost && x >= c) || (hasCombo && !hasBoost)) {
            o.latest = c;
            ++a;
        } else if (hasBoost) {
            o.latest = x;
            ++b;
        } else {
            // With no note left for either cut, the option runs to the end of the window.
            o.latest = t + times.windowSec;
        }
        start = o.latest;
        out.push_back(o);
    }
    // The last option always ends at t + W and takes l and k, the combo and boost ends counted for
    // the whole window, not the a and b the sweep reached.
    WailingOption last;
    last.earliest = start;
    last.latest = t + times.windowSec;
    last.comboNote = l;
    last.boostEnd = k;
    last.kind = p;
    out.push_back(last);
}

}  // namespace

std::vector<WailingOption> BuildWailingOptions(const std::vector<WailingRecord>& r, int32_t i, const ValueSums& sums,
                                               const AnalysisSettings& settings, const AnalysisTimes& times) {
    const int32_t n = static_cast<int32_t>(r.size());
    const double t = r[i].timeSec;
    const double w = times.windowSec;
    int32_t j3 = i;
    // j3 is the last note at most 3 s after the wailing, or the wailing note itself when there is
    // none.
    for (int32_t j = i + 1; j < n && r[j].timeSec - t <= kBoostSec; ++j) j3 = j;
    int32_t k = j3;
    // k is the last note within W + 3 s, the farthest a boost can reach from anywhere in the
    // window.
    for (int32_t j = j3; j < n && r[j].timeSec - t <= w + kBoostSec; ++j) k = j;
    int32_t l = i;
    // l is the last note within W, the farthest the combo reaches on time.
    for (int32_t j = i; j < n && r[j].timeSec - t <= w; ++j) l = j;
    // An early judgement lets note l + 1 join the combo when it lies within W + O.
    const bool next = l + 1 < n && r[l + 1].timeSec - t <= w + times.overSec;
    // For example, two boost cuts (k - j3 = 2) and one combo cut (l - i = 1) give 2 + 1 + 1 = 4
    // options per block.
    const int32_t base = (k - j3) + (l - i) + 1;

    std::vector<WailingOption> options;
    // Blocks come early, on time, late. The on-time block is always built, so every list holds at
    // least one option.
    if (settings.earlyPerfect) AppendOptionBlock(r, i, j3, k, l, base, -1, times, options);
    AppendOptionBlock(r, i, j3, k, l, base, 0, times, options);
    if (settings.delayPerfect) AppendOptionBlock(r, i, j3, k, l, base, +1, times, options);
    // The extra early option starts once note l + 1, judged O early, can enter the combo, and it
    // runs to the window's end.
    if (settings.earlyPerfect && next) {
        WailingOption extra;
        extra.earliest = r[l + 1].timeSec - times.overSec;
        extra.latest = t + w;
        extra.comboNote = l + 1;
        extra.boostEnd = k;
        extra.kind = -1;
        options.push_back(extra);
    }
    for (WailingOption& o : options) o.score = OptionScore(o, sums);
    return options;
}

std::vector<WailingGroup> FindWailingGroups(std::vector<WailingEntry>& entries, const AnalysisTimes& times) {
    std::vector<WailingGroup> groups;
    // Wailings join when each follows the previous one by less than W + 3 s. With W = 1.02,
    // wailings at 10.0 s, 13.5 s and 20.0 s give one group of the first two and leave the third
    // alone.
    const double limit = times.windowSec + kBoostSec;
    size_t first = 0;
    // i runs one past the end so that the last run is closed too; a run of one wailing stays
    // ungrouped.
    for (size_t i = 1; i <= entries.size(); ++i) {
        const bool joins = i < entries.size() && entries[i].timeSec - entries[i - 1].timeSec < limit;
        if (joins) continue;
        if (i - first >= 2) {
            WailingGroup g;
            for (size_t m = first; m < i; ++m) {
                g.members.push_back(static_cast<int32_t>(m));
                entries[m].grouped = true;
            }
            groups.push_back(std::move(g));
        }
        first = i;
    }
    return groups;
}

std::vector<GroupMember> MembersOf(const std::vector<WailingEntry>& entries, const WailingGroup& group) {
    std::vector<GroupMember> members;
    // The members point at the entries' option lists, so entries must not be resized and their
    // options not replaced while the members are in use.
    for (const int32_t m : group.members) members.push_back({entries[m].note, entries[m].timeSec, &entries[m].options});
    return members;
}

int64_t CombinationCount(const std::vector<GroupMember>& members) {
    int64_t count = 1;
    for (const GroupMember& m : members) {
        const int64_t c = static_cast<int64_t>(m.options->size());
        // The product saturates instead of overflowing, and a member without options makes it 0.
        if (c != 0 && count > std::numeric_limits<int64_t>::max() / c) return std::numeric_limits<int64_t>::max();
        count *= c;
    }
    return count;
}

GroupBest StartingGroupBest(size_t memberCount) {
    GroupBest best;
    best.options.assign(memberCount, 0);
    return best;
}

namespace {

// kind^2, plus one when the wailing lies after the first second of its window.
int32_t OptionKey(const WailingOption& o, double noteTime) {
    // Smaller keys win among equal totals, so on-time options and windows starting within the
    // first second are preferred.
    return o.kind * o.kind + (o.earliest - noteTime > 1.0 ? 1 : 0);
}

bool OptionValid(const std::vector<GroupMember>& members, size_t m, const WailingOption& o) {
    // An option is usable only if its combo stops before the next member's wailing note; the last
    // member has no such limit.
    return m + 1 == members.size() || o.comboNote < members[m + 1].note;
}

}  // namespace

GroupBest FindGroupBestExhaustive(const std::vector<GroupMember>& members, const ValueSums& sums) {
    const size_t count = members.size();
    GroupBest best = StartingGroupBest(count);
    std::vector<int32_t> current(count, 0);
    // Each pass scores current, then advances it like an odometer (member 0 fastest) until every
    // digit has wrapped. members[0] is read below, so at least one member is needed.
    while (true) {
        bool valid = true;
        int64_t bonus = 0;
        int32_t key = 0;
        for (size_t m = 0; m < count; ++m) {
            const WailingOption& o = (*members[m].options)[current[m]];
            // Invalid combinations are still summed but never compared.
            if (!OptionValid(members, m, o)) valid = false;
            bonus += ComboBonus(o.comboNote);
            key += OptionKey(o, members[m].timeSec);
        }
        // Doubled notes count once even where boosts overlap: the ranges [a + 1, b] are merged
        // while each next range starts no later than f.
        if (valid) {
            const WailingOption& o0 = (*members[0].options)[current[0]];
            int64_t g = o0.comboNote + 1;
            int64_t f = o0.boostEnd;
            int64_t doubled = 0;
            for (size_t m = 1; m < count; ++m) {
                const WailingOption& o = (*members[m].options)[current[m]];
                // Member 0 with a = 4, b = 10 opens [5, 10]. A next member with a = 8, b = 14
                // extends it to [5, 14]; one with a = 12, b = 20 instead closes [5, 10] and opens
                // [13, 20].
                if (f < o.comboNote + 1) {
                    doubled += sums.Sum(static_cast<int32_t>(g), static_cast<int32_t>(f));
                    g = o.comboNote + 1;
                    f = o.boostEnd;
                } else {
                    f = o.boostEnd;
                }
            }
            doubled += sums.Sum(static_cast<int32_t>(g), static_cast<int32_t>(f));
            const int64_t total = bonus + doubled;
            // Strict comparisons keep the first combination met among equal totals and keys.
            if (total > best.total || (total == best.total && key < best.key)) {
                best.total = total;
                best.key = key;
                best.options = current;
            }
        }
        // A digit that wraps to 0 carries into the next member; when the last member wraps, every
        // combination has been seen.
        size_t m = 0;
        while (m < count) {
            if (++current[m] < static_cast<int32_t>(members[m].options->size())) break;
            current[m] = 0;
            ++m;
        }
        if (m == count) break;
    }
    return best;
}


namespace {

// The state after a member is the doubled range still open, [g, f], where f is that member's b.
// Its points v(g) + ... + v(f_close) are counted as -P(g) when the range opens and P(f_close + 1)
// when it closes, which is exact whenever g <= f_close: always once a second wailing has joined the
// range (each wailing comes before the next wailing note is judged, and b never lies before its
// own note). So such states differ only in f. A range opened by one wailing with a >= b would
// count nothing if it closed at once; it keeps its g until the next member decides.
constexpr uint64_t kOpenedEmpty = uint64_t{1} << 63;
// A folded state is f in the low 32 bits. An empty state also sets the top bit and keeps g in bits
// 32 to 62, so the two kinds never share a key.
uint64_t FoldedState(int32_t f) { return static_cast<uint32_t>(f); }
uint64_t EmptyState(int32_t g, int32_t f) {
    return kOpenedEmpty | static_cast<uint64_t>(static_cast<uint32_t>(g)) << 32 | static_cast<uint32_t>(f);
}
bool IsEmptyState(uint64_t key) { return (key & kOpenedEmpty) != 0; }
int32_t StateG(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32) & 0x7FFFFFFF); }
int32_t StateF(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

// P(n) = v(0) + ... + v(n - 1), and P(0) is 0.
int64_t Prefix(const ValueSums& sums, int32_t n) { return sums.Sum(0, n - 1); }

// Points counted when the range of this state closes.
int64_t ClosingPoints(uint64_t state, const ValueSums& sums) {
    // An empty state subtracted nothing when it opened, so closing it adds nothing.
    return IsEmptyState(state) ? 0 : Prefix(sums, StateF(state) + 1);
}

// Greater total first, then the smaller key.
template <typename V>
bool Better(const V& x, const V& y) {
    return x.total > y.total || (x.total == y.total && x.key < y.key);
}

// Member m's option o taken in a state (none for the first member): the points it adds now and
// the state after it.
struct Transition {
    int64_t gain = 0;
    uint64_t next = 0;
};
Transition Take(const WailingOption& o, const uint64_t* state, const ValueSums& sums) {
    Transition tr;
    tr.gain = ComboBonus(o.comboNote);
    const int32_t a = o.comboNote;
    const int32_t b = o.boostEnd;
    // A new range starts for the first member, or when a + 1 lies after the open range's end f.
    // The open range is then closed, and the new one is opened by subtracting P(a + 1).
    if (state == nullptr || StateF(*state) < a + 1) {
        if (state != nullptr) tr.gain += ClosingPoints(*state, sums);
        if (a + 1 <= b) {
            tr.gain -= Prefix(sums, a + 1);
            tr.next = FoldedState(b);
        } else {
            // With a >= b nothing is subtracted yet, and g = a + 1 waits for a later member.
            tr.next = EmptyState(a + 1, b);
        }
    } else {
        // Otherwise this boost joins the open range, which now ends at b; an empty range pays its
        // deferred -P(g) here. From folded f = 10, an option with a = 8, b = 14 gives state 14,
        // and closing later adds P(15): v(5) to v(14) once member 0's -P(5) is counted.
        if (IsEmptyState(*state)) tr.gain -= Prefix(sums, StateG(*state));
        tr.next = FoldedState(b);
    }
    return tr;
}

}  // namespace

GroupSearch::GroupSearch(const std::vector<GroupMember>& members, const ValueSums& sums)
    : members_(members), sums_(sums), best_(StartingGroupBest(members.size())) {
    stages_.resize(members_.size());
    // With no members the result stays the starting best.
    done_ = members_.empty();
}

void GroupSearch::Step() {
    if (done_) return;
    // Steps 0 to M - 1 each run one member forward; step M walks back and ends the search.
    if (static_cast<size_t>(stepsDone_) < members_.size()) {
        Forward(static_cast<size_t>(stepsDone_));
    } else {
        WalkBack();
        done_ = true;
    }
    ++stepsDone_;
}

void GroupSearch::Forward(size_t m) {
    const std::vector<WailingOption>& options = *members_[m].options;
    Stage& out = stages_[m];
    // Keeps one value per state: the greater total, then the smaller key. On a full tie the first
    // value offered stays.
    auto offer = [&out](uint64_t state, const Value& v) {
        auto [it, inserted] = out.emplace(state, v);
        if (!inserted && Better(v, it->second)) it->second = v;
    };
    for (const WailingOption& o : options) {
        if (!OptionValid(members_, m, o)) continue;
        const int32_t key = OptionKey(o, members_[m].timeSec);
        if (m == 0) {
            const Transition tr = Take(o, nullptr, sums_);
            offer(tr.next, Value{tr.gain, key});
            continue;
        }
        // Each state of the previous member is extended by this option, and offer merges the
        // states reached in several ways.
        for (const auto& [state, value] : stages_[m - 1]) {
            const Transition tr = Take(o, &state, sums_);
            offer(tr.next, Value{value.total + tr.gain, value.key + key});
        }
    }
}

// Picks, from the last member down, the smallest option that still completes an optimal
// combination: the odometer meets combinations in that order, last member slowest.
void GroupSearch::WalkBack() {
    const size_t count = members_.size();
    // The optimum also counts the points of the range still open after the last member.
    Value optimum{-1, 0};
    bool any = false;
    for (const auto& [state, value] : stages_[count - 1]) {
        const Value v{value.total + ClosingPoints(state, sums_), value.key};
        if (!any || Better(v, optimum)) optimum = v;
        any = true;
    }
    // Every final state that reaches the optimum is kept, since the first combination met may end
    // in any of them.
    std::vector<uint64_t> targets;
    for (const auto& [state, value] : stages_[count - 1])
        if (value.total + ClosingPoints(state, sums_) == optimum.total && value.key == optimum.key)
            targets.push_back(state);
    std::vector<int32_t> chosen(count, 0);
    // From the last member down, each member takes the smallest option index that has a
    // predecessor state on an optimal path. For such a state, its stored value plus this option's
    // gain and key equals the value stored at a target. Those predecessors become the next
    // targets.
    for (size_t m = count; m-- > 0;) {
        const std::vector<WailingOption>& options = *members_[m].options;
        const Stage& here = stages_[m];
        // binary_search needs targets sorted.
        std::sort(targets.begin(), targets.end());
        auto isTarget = [&targets](uint64_t s) { return std::binary_search(targets.begin(), targets.end(), s); };
        for (size_t oi = 0; oi < options.size(); ++oi) {
            const WailingOption& o = options[oi];
            if (!OptionValid(members_, m, o)) continue;
            const int32_t key = OptionKey(o, members_[m].timeSec);
            std::vector<uint64_t> previous;
            if (m == 0) {
                const Transition tr = Take(o, nullptr, sums_);
                // The first member has no predecessor; pushing 0 only records that this option
                // fits.
                if (isTarget(tr.next) && here.at(tr.next).total == tr.gain && here.at(tr.next).key == key)
                    previous.push_back(0);
            } else {
                for (const auto& [state, value] : stages_[m - 1]) {
                    const Transition tr = Take(o, &state, sums_);
                    if (!isTarget(tr.next)) continue;
                    const Value& reached = here.at(tr.next);
                    if (reached.total == value.total + tr.gain && reached.key == value.key + key)
                        previous.push_back(state);
                }
            }
            if (previous.empty()) continue;
            chosen[m] = static_cast<int32_t>(oi);
            targets = std::move(previous);
            break;
        }
    }
    best_.total = optimum.total;
    best_.key = optimum.key;
    best_.options = chosen;
    // The stages are freed once the result is stored.
    stages_.clear();
}

GroupBest FindGroupBestFast(const std::vector<GroupMember>& members, const ValueSums& sums) {
    GroupSearch search(members, sums);
    while (!search.Done()) search.Step();
    return search.Result();
}

namespace {

// The shown window of an option: at most to the end of the first second.
void ClipToFirstSecond(WailingOption& o, double t) {
    // With t = 10, the window [10.6, 11.3] becomes [10.6, 11.0]; a window starting after 11.0 is
    // left as it is.
    if (o.earliest - t <= 1.0 && o.latest - t > 1.0) o.latest = t + 1.0;
}

void SetBoostFlags(std::vector<WailingRecord>& records, const WailingOption& o) {
    // Flags the notes a + 1 to b, stopping at the chart's end.
    for (int32_t n = o.comboNote + 1; n <= o.boostEnd && n < static_cast<int32_t>(records.size()); ++n)
        records[n].boostFlag = 1;
}

void CopyOptions(const WailingEntry& entry, std::vector<WailingRecord>& records) {
    WailingRecord& r = records[entry.note];
    r.options = entry.options;
    r.optionCount = static_cast<int32_t>(entry.options.size());
}

}  // namespace

void ApplyGroupBest(std::vector<WailingEntry>& entries, const WailingGroup& group, const GroupBest& best,
                    std::vector<WailingRecord>& records) {
    const int32_t n = static_cast<int32_t>(records.size());
    for (size_t m = 0; m < group.members.size(); ++m) {
        WailingEntry& entry = entries[group.members[m]];
        const int32_t chosen = best.options[m];
        SetBoostFlags(records, entry.options[chosen]);
        for (size_t oi = 0; oi < entry.options.size(); ++oi) {
            WailingOption& o = entry.options[oi];
            if (static_cast<int32_t>(oi) == chosen) {
                o.mark = 2;
                // The group's total goes on the first member only, so it is shown once; the other
                // chosen options show 0.
                o.score = m == 0 ? static_cast<int32_t>(best.total) : 0;
            } else {
                o.mark = 0;
            }
        }
        const double t = entry.timeSec;
        for (WailingOption& o : entry.options) {
            ClipToFirstSecond(o, t);
            if (o.comboNote + 1 < n) {
                const double x = records[o.comboNote + 1].timeSec;
                // A window ending within the first second and more than 10 µs before note a + 1 is
                // stretched up to that note, at most to t + 1. With t = 10 and latest 10.3, a note
                // at 10.5 gives 10.5 and a note at 11.4 gives 11.0.
                if (x - o.latest > 0.00001 && o.latest - t < 1.0) o.latest = x - t >= 1.0 ? t + 1.0 : x;
            }
        }
        // Copied last, so the record holds the marks and shown windows that the group section
        // reads.
        CopyOptions(entry, records);
    }
}

void ChooseIsolatedMarks(WailingEntry& entry, std::vector<WailingRecord>& records) {
    std::vector<WailingOption>& options = entry.options;
    if (options.empty()) return;
    int32_t top = options[0].score;
    for (const WailingOption& o : options) top = std::max(top, o.score);
    bool onTimeAmongBest = false;
    for (WailingOption& o : options) {
        o.mark = o.score == top ? 1 : 0;
        if (o.mark == 1 && o.kind == 0) onTimeAmongBest = true;
    }
    // Among options sharing the top score, on-time ones beat shifted ones: scores of 1200 on time,
    // 1200 early and 900 leave mark 1 on the on-time option only.
    if (onTimeAmongBest)
        for (WailingOption& o : options)
            if (o.mark == 1 && o.kind != 0) o.mark = 0;
    // Mark 2 goes to the first of the widest marked windows, compared within 0.0001 s and measured
    // before any clipping.
    double widest = -1e300;
    for (const WailingOption& o : options)
        if (o.mark == 1) widest = std::max(widest, o.latest - o.earliest);
    for (WailingOption& o : options) {
        if (o.mark == 1 && std::abs((o.latest - o.earliest) - widest) <= 0.0001) {
            o.mark = 2;
            SetBoostFlags(records, o);
            break;
        }
    }
    // Windows are clipped only when the wailing is not on the last note.
    if (entry.note + 1 < static_cast<int32_t>(records.size()))
        for (WailingOption& o : options) ClipToFirstSecond(o, entry.timeSec);
    CopyOptions(entry, records);
}

DelayAnalysis BeginDelayAnalysis(std::vector<WailingRecord>& records, const AnalysisSettings& settings) {
    DelayAnalysis a;
    a.settings = settings;
    a.times = MakeAnalysisTimes(settings);
    a.noteCount = static_cast<int32_t>(records.size());
    a.values = NoteValues(a.noteCount);
    a.sums = ValueSums(a.values);
    // Every record gets its value and a cleared boost flag before any option sets flags again.
    for (int32_t n = 0; n < a.noteCount; ++n) {
        records[n].value = a.values[n];
        records[n].boostFlag = 0;
    }
    a.report = DelayReportHeader(a.noteCount, FundOf(a.noteCount), a.noteCount > 0 ? a.values.back() : 0,
                                 a.times.overSec);
    int32_t number = 0;
    for (int32_t n = 0; n < a.noteCount; ++n) {
        // Only records with wailingFlag 1 become wailings, numbered from 1 in note order.
        if (records[n].wailingFlag != 1) continue;
        WailingEntry entry;
        entry.note = n;
        entry.number = ++number;
        entry.timeSec = records[n].timeSec;
        entry.options = BuildWailingOptions(records, n, a.sums, settings, a.times);
        a.entries.push_back(std::move(entry));
    }
    // Groups hold indices into entries, so entries must keep their order from here on.
    a.groups = FindWailingGroups(a.entries, a.times);
    return a;
}

void FinishGroup(DelayAnalysis& a, size_t g, const GroupBest& best, std::vector<WailingRecord>& records) {
    // Applied before the section is written, because the section finds each chosen option by its
    // mark 2 in the records that ApplyGroupBest fills.
    ApplyGroupBest(a.entries, a.groups[g], best, records);
    a.report += DelayReportGroupSection(a.entries, a.groups[g], best.total, records);
}

void FinishIsolatedWailings(DelayAnalysis& a, std::vector<WailingRecord>& records) {
    a.report += DelayReportIsolatedHeader();
    for (WailingEntry& entry : a.entries) {
        if (entry.grouped) continue;
        ChooseIsolatedMarks(entry, records);
        a.report += DelayReportIsolatedSection(entry, records);
    }
}

// The stop text is appended without a line end.
void StopDelayAnalysis(DelayAnalysis& a) { a.report += kReportStoppedText; }

std::string AnalyseDelays(std::vector<WailingRecord>& records, const AnalysisSettings& settings,
                          GroupSearchMethod method) {
    DelayAnalysis a = BeginDelayAnalysis(records, settings);
    // Groups are searched and finished in order, so their sections follow the order of their first
    // wailings.
    for (size_t g = 0; g < a.groups.size(); ++g) {
        const std::vector<GroupMember> members = MembersOf(a.entries, a.groups[g]);
        const GroupBest best = method == GroupSearchMethod::kExhaustive ? FindGroupBestExhaustive(members, a.sums)
                                                                        : FindGroupBestFast(members, a.sums);
        FinishGroup(a, g, best, records);
    }
    FinishIsolatedWailings(a, records);
    return a.report;
}
