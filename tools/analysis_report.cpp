// The delay report's lines, formatted as the report has always been laid out.
#include "tools/analysis_report.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Each builder appends CR LF to every line itself, so the report's pieces can be joined one after
// another as they are.
constexpr const char* kEol = "\r\n";

// printf-style formatting into a 512-byte buffer: vsnprintf cuts longer output to 511 characters
// and still terminates it. The attribute lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The option's shift (kind -1, 0 or +1) as one character for negative and one for positive.
// On-time options get an empty string, so their lines end in a space.
const char* KindText(int32_t kind) { return kind < 0 ? "早" : kind > 0 ? "遅" : ""; }

// The legend lines (4) to (9), shared by both tables.
std::string BoostLegend() {
    return std::string("(4)x2ボーナス対象の最初のノート (5)x2ボーナス対象の最終ノート") + kEol +
           "(6) (4)のワイリングノートからの秒数 (7) (5)のワイリングノートからの秒数" + kEol +
           "(8)遅延によって増えたComboボーナス対象のNote数 (9)x2倍ボーナス対象のNote数" + kEol;
}

// A rule of 59 hyphens that closes each legend.
std::string Rule() { return std::string(59, '-') + kEol; }

// t(n) - t as "%6.3f", or "-----" when note n does not exist.
std::string OffsetOrDashes(const std::vector<WailingRecord>& records, int32_t n, double t) {
    // Callers pass the first boosted note a + 1. When a is already the chart's last note, there is
    // no such note to show.
    if (n >= static_cast<int32_t>(records.size())) return "-----";
    return Format("%6.3f", records[n].timeSec - t);
}

}  // namespace

std::string DelayReportHeader(int32_t noteCount, int32_t fund, int32_t lastNoteValue, double overSec) {
    std::string s;
    s += Format("combo = %d ", noteCount) + kEol;
    s += Format("fund = %d ", fund) + kEol;
    // The last_note line is left out for a chart without notes.
    if (noteCount > 0) s += Format("last_note = %d ", lastNoteValue) + kEol;
    s += Format("over_time = %4.3fs", overSec) + kEol;
    s += kEol;
    s += kEol;
    s += std::string("------(各ワイリングノート同士が4秒以内のデータ群)------") + kEol;
    s += std::string("num = ワイリングNo ,score = Comboボーナス＋2倍ボーナスの合計値") + kEol;
    s += kEol;
    s += std::string("(1)ノートNo (2)ワイリング最速位置 (3)ワイリング最遅位置") + kEol;
    s += BoostLegend();
    s += Rule();
    return s;
}

std::string DelayReportIsolatedHeader() {
    std::string s;
    s += kEol;
    s += kEol;
    s += std::string("------(前後のワイリングノートとの間隔がが4秒以上)------") + kEol;
    s += std::string("(1)ワイリング最速位置 (2)ワイリング最遅位置 (3)Comboボーナス＋2倍ボーナスの合計値") + kEol;
    s += BoostLegend();
    s += std::string("(10)最高スコアかどうか(画像の赤い範囲=2,黄色い範囲=1") + kEol;
    s += Rule();
    return s;
}

namespace {

// The option marked 2 by ApplyGroupBest, or the first one when none is. ApplyGroupBest copies each
// member's options into its record before the section is written, and the on-time block always
// appends at least one option.
const WailingOption& ChosenOption(const WailingRecord& record) {
    for (const WailingOption& o : record.options)
        if (o.mark == 2) return o;
    return record.options.front();
}

}  // namespace

std::string DelayReportGroupSection(const std::vector<WailingEntry>& entries, const WailingGroup& group,
                                    int64_t total, const std::vector<WailingRecord>& records) {
    const int32_t n = static_cast<int32_t>(records.size());
    std::string s = kEol;
    s += "num= ";
    // All member numbers come first on one line, then the group's total, cut to 32 bits.
    for (const int32_t m : group.members) s += Format("%d ", entries[m].number);
    s += Format("score = %d", static_cast<int32_t>(total)) + kEol;
    for (size_t m = 0; m < group.members.size(); ++m) {
        const WailingEntry& entry = entries[group.members[m]];
        const int32_t i = entry.note;
        const double t = entry.timeSec;
        const WailingOption& o = ChosenOption(records[i]);
        const int32_t a = o.comboNote;
        int32_t e = o.boostEnd;
        // The shown boost end stops at the next member's combo note when this boost reaches past
        // it: boostEnd 12 and a next comboNote of 10 give 12 >= 11, so e = 10.
        if (m + 1 < group.members.size()) {
            const int32_t nextA = ChosenOption(records[entries[group.members[m + 1]].note]).comboNote;
            if (o.boostEnd >= nextA + 1) e = nextA;
        }
        // A wailing on the chart's last note has no notes after it, so only its window is shown.
        if (i == n - 1) {
            s += Format("%d %6.3f %6.3f --LastNote--", i + 1, o.earliest - t, o.latest - t) + kEol;
            continue;
        }
        // Note numbers are printed 1-based: i + 1 is the wailing note, a + 2 the first boosted
        // note (a + 1) and e + 1 the last.
        s += Format("%d %6.3f %6.3f %d %d ", i + 1, o.earliest - t, o.latest - t, a + 2, e + 1);
        s += OffsetOrDashes(records, a + 1, t);
        // (a - i) counts the notes the wailing pulled into the combo, and (e - a) the notes up to
        // the shown boost end.
        s += Format(" %6.3f (%d) (%d) %s", records[e].timeSec - t, a - i, e - a, KindText(o.kind)) + kEol;
    }
    return s;
}

std::string DelayReportIsolatedSection(const WailingEntry& entry, const std::vector<WailingRecord>& records) {
    const int32_t n = static_cast<int32_t>(records.size());
    const int32_t i = entry.note;
    const double t = entry.timeSec;
    std::string s = kEol;
    s += Format("num=%d (%d)", entry.number, i + 1) + kEol;
    const std::vector<WailingOption>& options = records[i].options;
    // On the last note there is nothing to boost, so only the first option's window and score are
    // printed.
    if (i == n - 1) {
        const WailingOption& o = options.front();
        s += Format("%6.3f %6.3f %d --LastNote--", o.earliest - t, o.latest - t, o.score) + kEol;
        return s;
    }
    for (const WailingOption& o : options) {
        // Shifted options appear only when ChooseIsolatedMarks gave them a mark; on-time options
        // are always listed.
        if (o.kind != 0 && o.mark == 0) continue;
        const int32_t a = o.comboNote;
        const int32_t b = o.boostEnd;
        s += Format("%6.3f %6.3f %d  %d %d ", o.earliest - t, o.latest - t, o.score, a + 2, b + 1);
        s += OffsetOrDashes(records, a + 1, t);
        // The bracketed column is the mark: 2 for the chosen option, 1 for another option with the
        // top score, 0 otherwise.
        s += Format(" %6.3f (%d) (%d) [%d] %s", records[b].timeSec - t, a - i, b - a, o.mark, KindText(o.kind)) + kEol;
    }
    return s;
}
