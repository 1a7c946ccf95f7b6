// The theoretical-score analysis of a chart's wailings: note values, the distinct outcomes of each
// wailing over its window (WailingOption), the groups of wailings close enough to interact, the
// search for each group's best combination, and the marks and boost flags that the delay sheet
// draws. Plain functions over the chart's WailingRecord table; no kit, no clock, no settings file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "play/chart.h"

struct Settings;

struct AnalysisSettings {
    int32_t overTheoreticalMs = 20;      // OVER_THEORETICAL_SEC
    bool earlyPerfect = true;            // EARLY_PERFECT 0
    bool delayPerfect = true;            // DELAY_PERFECT 0
    bool delayWailingNotePerfect = true; // DELAY_WAINOTE_PERFECT 0
};
AnalysisSettings AnalysisSettingsFrom(const Settings& settings);

constexpr double kBoostSec = 3.0;
constexpr int32_t kComboBonusCap = 50000;

// O (seconds a note may be early or late and stay PERFECT) and W (the wailing window).
struct AnalysisTimes {
    double overSec = 0.02;
    double windowSec = 1.02;
};
AnalysisTimes MakeAnalysisTimes(const AnalysisSettings& settings);

// The score unit of an all-PERFECT play; 0 for a chart without notes.
int32_t FundOf(int32_t noteCount);
// v(n) for every note; they add up to 1000000 (empty for no notes).
std::vector<int32_t> NoteValues(int32_t noteCount);

// Sums of note values over ranges, from prefix sums.
class ValueSums {
public:
    explicit ValueSums(const std::vector<int32_t>& values);
    // v(from) + ... + v(to); 0 when to < from.
    int64_t Sum(int32_t from, int32_t to) const {
        return to < from ? 0 : prefix_[static_cast<size_t>(to) + 1] - prefix_[static_cast<size_t>(from)];
    }

private:
    std::vector<int64_t> prefix_;
};

// Every outcome of a wailing on note `note` over its window, in list order: one block per shift
// (early, on time, late as the settings allow), then the extra early option.
std::vector<WailingOption> BuildWailingOptions(const std::vector<WailingRecord>& records, int32_t note,
                                               const ValueSums& sums, const AnalysisSettings& settings,
                                               const AnalysisTimes& times);

struct WailingEntry {
    int32_t note = 0;     // note index
    int32_t number = 0;   // 1 for the chart's first wailing note
    double timeSec = 0.0;
    bool grouped = false;
    std::vector<WailingOption> options;
};

struct WailingGroup {
    std::vector<int32_t> members;  // indices into the wailing entries, consecutive
};
// Maximal runs of two or more wailings, each less than W + 3 s after the one before; flags the members.
std::vector<WailingGroup> FindWailingGroups(std::vector<WailingEntry>& entries, const AnalysisTimes& times);

// The members of one group as the search sees them.
struct GroupMember {
    int32_t note = 0;
    double timeSec = 0.0;
    const std::vector<WailingOption>* options = nullptr;
};
std::vector<GroupMember> MembersOf(const std::vector<WailingEntry>& entries, const WailingGroup& group);

// c(0) x ... x c(M-1), saturating at the largest 64-bit value.
int64_t CombinationCount(const std::vector<GroupMember>& members);

struct GroupBest {
    int64_t total = 0;
    int32_t key = 0;
    std::vector<int32_t> options;  // the chosen option of every member
};
// The start of every search: each member's option 0 and a total of 0.
GroupBest StartingGroupBest(size_t memberCount);

// The reference: every combination in odometer order (member 0 fastest). The best is the greatest
// total, among equal totals the smallest key, among those the first combination met.
GroupBest FindGroupBestExhaustive(const std::vector<GroupMember>& members, const ValueSums& sums);

// Finds the same best as the reference without visiting every combination: a dynamic programme
// over the members whose state is the boosted range still open, then a walk back that picks the
// combination the odometer meets first. Runs in steps so a screen can show progress between them.
class GroupSearch {
public:
    GroupSearch(const std::vector<GroupMember>& members, const ValueSums& sums);
    bool Done() const { return done_; }
    void Step();                 // one member forward, or the walk back
    int32_t StepsDone() const { return stepsDone_; }
    int32_t StepCount() const { return static_cast<int32_t>(members_.size()) + 1; }
    const GroupBest& Result() const { return best_; }

private:
    struct Value {
        int64_t total = 0;
        int32_t key = 0;
    };
    // Best value of every state (the doubled range still open) after each member.
    using Stage = std::unordered_map<uint64_t, Value>;
    void Forward(size_t m);
    void WalkBack();

    std::vector<GroupMember> members_;
    const ValueSums& sums_;
    std::vector<Stage> stages_;
    GroupBest best_;
    int32_t stepsDone_ = 0;
    bool done_ = false;
};
GroupBest FindGroupBestFast(const std::vector<GroupMember>& members, const ValueSums& sums);

// Marks a group's best: boost flags, mark 2 on the chosen options, the group's total on the first
// member only, the shown windows, and the option lists copied into the records.
void ApplyGroupBest(std::vector<WailingEntry>& entries, const WailingGroup& group, const GroupBest& best,
                    std::vector<WailingRecord>& records);
// A wailing without group: marks 1 on its best options (on-time ones first), mark 2 on the widest,
// its boost flags, the shown windows, and its option list copied into its record.
void ChooseIsolatedMarks(WailingEntry& entry, std::vector<WailingRecord>& records);

// One run of the analysis, step by step: Begin (values, options, groups, report header), a best
// combination for each group in order, then the wailings without group.
struct DelayAnalysis {
    AnalysisSettings settings;
    AnalysisTimes times;
    int32_t noteCount = 0;
    std::vector<int32_t> values;
    ValueSums sums{{}};
    std::vector<WailingEntry> entries;
    std::vector<WailingGroup> groups;
    std::string report;  // UTF-8, CR LF line ends
};
// Stores v(n) in every record, clears every boost flag, builds the options and groups, writes
// the report header.
DelayAnalysis BeginDelayAnalysis(std::vector<WailingRecord>& records, const AnalysisSettings& settings);
// Applies group g's best and writes its section.
void FinishGroup(DelayAnalysis& analysis, size_t g, const GroupBest& best, std::vector<WailingRecord>& records);
// The header of the wailings without group, their marks and sections.
void FinishIsolatedWailings(DelayAnalysis& analysis, std::vector<WailingRecord>& records);
// Ends the report of an analysis stopped with Esc.
void StopDelayAnalysis(DelayAnalysis& analysis);

// The whole analysis without a screen (tests, benchmark): fills the records, returns the report
// text (UTF-8, CR LF line ends).
enum class GroupSearchMethod { kExhaustive, kFast };
std::string AnalyseDelays(std::vector<WailingRecord>& records, const AnalysisSettings& settings,
                          GroupSearchMethod method);
