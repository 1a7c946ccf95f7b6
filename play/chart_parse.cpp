// Five-button chart text parser: lengths and ties, notes and brackets, rests, tempo and signature
// changes, wailing marks and bar lines, all laid out once in pixels of scroll. No SDL here.
#include "play/chart_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "play/text_lines.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int64_t ReadChartNumber(std::string_view text, size_t& i) {
    if (i >= text.size() || !IsDigit(text[i])) return -1;
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<int32_t>::max());
        ++i;
    }
    return value;
}

int32_t TruncateChartPosition(double position) {
    // Positions far beyond any playable chart are held at the 32-bit limit instead of overflowing.
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    if (position >= kMax) return std::numeric_limits<int32_t>::max();
    if (position <= -kMax) return -std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(position);   // truncates toward zero
}

ChartLayout::ChartLayout(int32_t startBpm, int32_t hiSpeedTenths)
    : tempo(startBpm > 0 ? startBpm : 1), hiSpeed(hiSpeedTenths > 0 ? hiSpeedTenths : 1) {}

double ChartLayout::LengthPixels(int64_t length) const {
    return 60.0 / tempo * 4.0 / static_cast<double>(length) * kChartScale * hiSpeed / 10.0;
}

double ChartLayout::BarPartPixels(double wholeNotes) const {
    return wholeNotes * 60.0 / tempo * 4.0 * kChartScale * hiSpeed / 10.0;
}

double ChartLayout::BarPixels() const { return BarPartPixels(barLength - bankedFraction) + bankedPixels; }

void ChartLayout::Advance(int64_t length) {
    if (length <= 0) return;
    position += LengthPixels(length);
    barFraction += 1.0 / static_cast<double>(length);
}

int32_t ChartLayout::SettingLetter(char letter, std::string_view text, size_t& i, bool last, double lastBar) {
    if (letter == 'l') {
        const int64_t value = ReadChartNumber(text, i);
        defaultLength = value > 0 ? value : 1;
        return kChartParseOk;
    }
    if (last) return kChartParseOk;
    if (letter == 'z') {
        const int64_t n = ReadChartNumber(text, i);
        if (i >= text.size() || text[i] != '/') return kChartParseBadSignature;
        ++i;
        const int64_t d = ReadChartNumber(text, i);
        if (n <= 0 || d <= 0) return kChartParseBadSignature;
        barLength = static_cast<double>(n) / static_cast<double>(d);
        return kChartParseOk;
    }
    const int64_t bpm = ReadChartNumber(text, i);
    if (bpm <= 0) return kChartParseBadTempo;
    // The bar so far is banked at the old tempo; a change right at a bar line starts on it.
    bankedPixels += BarPartPixels(barFraction - bankedFraction);
    bankedFraction = barFraction;
    tempo = static_cast<double>(bpm);
    if (std::fabs(position - lastBar) < kChartSnapPixels) position = lastBar;
    return kChartParseOk;
}

void ChartLayout::NextBar() {
    barFraction -= barLength;
    if (std::fabs(barFraction) < kChartBarEpsilon) barFraction = 0.0;
    bankedFraction = 0.0;
    bankedPixels = 0.0;
}

void ChartLayout::DropWholeBars() {
    barFraction = std::fmod(barFraction + kChartBarEpsilon, barLength) - kChartBarEpsilon;
    if (std::fabs(barFraction) < kChartBarEpsilon) barFraction = 0.0;
    bankedFraction = 0.0;
    bankedPixels = 0.0;
}

namespace {

// Lanes R G B Y P and the open flag for each note letter.
struct LetterLanes {
    char letter;
    uint8_t mask;   // R=1 G=2 B=4 Y=8 P=16
    uint8_t open;
};
constexpr LetterLanes kLetters[] = {
    {'r', 1, 0},  {'g', 2, 0},  {'b', 4, 0},  {'y', 8, 0},  {'p', 16, 0}, {'f', 3, 0},
    {'u', 5, 0},  {'e', 7, 0},  {'v', 6, 0},  {'j', 10, 0}, {'d', 14, 0}, {'h', 12, 0},
    {'m', 20, 0}, {'c', 28, 0}, {'n', 24, 0}, {'k', 0, 1},
};
const LetterLanes* FindLetter(char c) {
    for (const LetterLanes& l : kLetters)
        if (l.letter == c) return &l;
    return nullptr;
}

// The calibration chart reads the same grammar with two differences: a "^" that follows no length
// is skipped, and no bar lines are added after the text ends.
enum class ChartDialect { kPlay, kCalibration };

class ChartTextParser {
public:
    ChartTextParser(std::string_view text, int32_t startBpm, int32_t hiSpeedTenths, bool timing, ChartContext& out,
                    std::vector<double> barLineStorage, ChartDialect dialect = ChartDialect::kPlay)
        : text_(text), layout_(startBpm, hiSpeedTenths), timing_(timing), dialect_(dialect), out_(out) {
        // Bar lines take no characters, so their table is bounded by the text size instead: a
        // slow tempo with many bars per note cannot make the table grow without limit.
        maxBarLines_ = 65536 + 4 * text.size();
        result_.barLinePositions = std::move(barLineStorage);
        result_.barLinePositions.clear();
    }

    ChartParseResult Run() {
        result_.barLinePositions.push_back(0.0);
        size_t i = 0;
        while (i < text_.size()) {
            const int32_t error = Token(i);
            if (error != kChartParseOk) {
                result_.error = error;
                result_.stoppedAt = static_cast<int32_t>(std::min<size_t>(i, std::numeric_limits<int32_t>::max()));
                result_.finalPosition = layout_.position;
                return std::move(result_);
            }
            EndBars();
        }
        if (dialect_ == ChartDialect::kPlay) CloseBars();
        else DropLastCompletedBar();
        result_.stoppedAt = static_cast<int32_t>(std::min<size_t>(text_.size(), std::numeric_limits<int32_t>::max()));
        result_.finalPosition = layout_.position;
        return std::move(result_);
    }

private:
    // A length with its ties at text[i]; no digits and no "^" means the default length once.
    void ReadLength(size_t& i) {
        const int64_t first = ReadChartNumber(text_, i);
        if (first >= 0) {
            layout_.Advance(first);
        } else if (i >= text_.size() || text_[i] != '^') {
            layout_.Advance(layout_.defaultLength);
            return;
        }
        while (i < text_.size() && text_[i] == '^') {
            ++i;
            layout_.Advance(std::max<int64_t>(ReadChartNumber(text_, i), 0));
        }
    }

    void PlaceNote(uint8_t mask, uint8_t open, bool isLong, size_t& i) {
        NoteRecord note;
        for (int lane = 0; lane < kLaneCount; ++lane) note.lanes[lane] = (mask >> lane) & 1;
        note.open = open;
        const int32_t notePosition = TruncateChartPosition(layout_.position);
        if (timing_) {
            WailingRecord record;
            record.timeSec = layout_.position / (kChartScale * layout_.hiSpeed / 10.0);
            record.position = notePosition;
            out_.wailingRecords.push_back(record);
        }
        ReadLength(i);
        if (isLong) note.longLength = TruncateChartPosition(layout_.position) - notePosition;
        out_.notes.push_back(note);
        out_.notePositions.push_back(notePosition);
    }

    int32_t Bracket(size_t& i) {
        ++i;   // past "["
        uint8_t mask = 0;
        bool isLong = false;
        while (true) {
            if (i >= text_.size()) return kChartParseBadBrackets;
            const char c = text_[i];
            if (c == ']') break;
            if (c == '[') return kChartParseBadBrackets;
            if (c == '!') isLong = true;
            else if (c != 'k') {
                if (const LetterLanes* l = FindLetter(c)) mask |= l->mask;
            }
            ++i;
        }
        ++i;   // past "]"
        PlaceNote(mask, 0, isLong, i);
        return kChartParseOk;
    }

    int32_t Token(size_t& i) {
        const char c = text_[i];
        const bool last = i + 1 == text_.size();
        if (c == 'l' || c == 'z' || c == 'q') {
            ++i;
            return layout_.SettingLetter(c, text_, i, last, lastBar_);
        }
        if (c == '[') return Bracket(i);
        if (const LetterLanes* l = FindLetter(c)) {
            ++i;
            PlaceNote(l->mask, l->open, false, i);
            return kChartParseOk;
        }
        if (c == 'w' || c == 's' || c == 'x') {
            ++i;
            if (!out_.notes.empty()) {
                out_.notes.back().wailingType = c == 'w' ? 1 : c == 's' ? 2 : 3;
                if (timing_) {
                    out_.wailingRecords.back().wailingFlag = 1;
                    ++out_.wailingCount;
                }
            }
            return kChartParseOk;
        }
        if (c == 'o') {
            ++i;
            ReadLength(i);
            return kChartParseOk;
        }
        if (c == '^' && dialect_ == ChartDialect::kPlay) {
            ReadLength(i);   // starts at the "^": the chain of tied lengths only
            if (!out_.notes.empty() && out_.notes.back().longLength != 0)
                out_.notes.back().longLength = TruncateChartPosition(layout_.position) - out_.notePositions.back();
            return kChartParseOk;
        }
        ++i;
        return kChartParseOk;
    }

    // Every bar line continues from the exact end of the bar before it; the table keeps only the
    // ones that a player can tell apart, at least one pixel past the last one kept.
    void EndBar(double position) {
        lastBar_ = position;
        if (position - result_.barLinePositions.back() >= 1.0) result_.barLinePositions.push_back(position);
    }

    void EndBars() {
        // Only a bar that holds something ends: with a metre below the tolerance (z1/99999) an
        // empty bar would pass the test for ever.
        while (layout_.barFraction > 0.0 && layout_.BarFull()) {
            if (result_.barLinePositions.size() >= maxBarLines_) {
                layout_.DropWholeBars();
                return;
            }
            const double wholeBar = layout_.BarPartPixels(layout_.barLength);
            if (wholeBar < 1.0 && layout_.bankedFraction == 0.0 && layout_.bankedPixels == 0.0) {
                // Bars shorter than a pixel (a metre such as 1/2000000000): every whole bar of this
                // token at once instead of one by one.
                const double bars = std::max(1.0, std::floor(layout_.barFraction / layout_.barLength));
                layout_.barFraction -= bars * layout_.barLength;
                if (std::fabs(layout_.barFraction) < kChartBarEpsilon) layout_.barFraction = 0.0;
                EndBar(lastBar_ + bars * wholeBar);
                continue;
            }
            EndBar(lastBar_ + layout_.BarPixels());
            layout_.NextBar();
        }
    }

    // The calibration chart shows position 0 and the end of every completed bar but the last: no
    // bar line closes the text, also when the text ends exactly on a bar.
    void DropLastCompletedBar() {
        std::vector<double>& bars = result_.barLinePositions;
        if (bars.size() > 1 && bars.back() == lastBar_) bars.pop_back();
    }

    // The last bar line always lies at or after the end of the chart, however close it is.
    void CloseBars() {
        const double bar = layout_.BarPixels();
        if (bar > 0.0 && lastBar_ < layout_.position) {
            if (bar < 1.0) EndBar(lastBar_ + std::ceil((layout_.position - lastBar_) / bar) * bar);
            while (lastBar_ < layout_.position && result_.barLinePositions.size() < maxBarLines_)
                EndBar(lastBar_ + bar);
        }
        if (result_.barLinePositions.back() < lastBar_) result_.barLinePositions.push_back(lastBar_);
    }

    std::string_view text_;
    ChartLayout layout_;
    bool timing_;
    ChartDialect dialect_;
    ChartContext& out_;
    ChartParseResult result_;
    size_t maxBarLines_ = 0;
    double lastBar_ = 0.0;        // exact position of the last bar line, kept or not
};

}  // namespace

void AddChartFileLine(ChartFileText& file, std::string_view line) {
    if (!file.noteFound) {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "bpm") {
            size_t i = 0;
            const int64_t bpm = ReadChartNumber(value, i);
            file.bpm = bpm > 0 ? static_cast<int32_t>(bpm) : 0;
            return;
        }
        if (key != "note") return;
        file.noteFound = true;
        line = value;
    }
    const size_t end = std::min(line.find(';'), line.size());
    for (size_t i = 0; i < end; ++i)
        if (line[i] != ' ') file.chartText.push_back(line[i]);
}

ChartFileText ReadChartFileText(std::string_view bytes) {
    ChartFileText file;
    ForEachTextLine(bytes, [&file](std::string_view line) { AddChartFileLine(file, line); });
    return file;
}

size_t ChartNoteBound(std::string_view chartText) {
    size_t bound = 0;
    for (const char c : chartText) bound += (c == '[' || FindLetter(c) != nullptr) ? 1 : 0;
    return bound;
}

namespace {

ChartParseResult RunChartParser(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                bool makeTimingRecords, ChartDialect dialect, ChartContext& out,
                                std::vector<double> barLineStorage) {
    out.notes.clear();
    out.notePositions.clear();
    out.wailingRecords.clear();
    out.wailingCount = 0;
    out.startBpm = startBpm;
    out.hiSpeedTenths = hiSpeedTenths;
    out.chartTextLength = static_cast<int32_t>(std::min<size_t>(chartText.size(), std::numeric_limits<int32_t>::max()));
    // The tables are allocated once instead of growing (a no-op when the loader did it already).
    const size_t noteBound = ChartNoteBound(chartText);
    out.notes.reserve(noteBound);
    out.notePositions.reserve(noteBound);
    if (makeTimingRecords) out.wailingRecords.reserve(noteBound);
    ChartTextParser parser(chartText, startBpm, hiSpeedTenths, makeTimingRecords, out, std::move(barLineStorage),
                           dialect);
    return parser.Run();
}

}  // namespace

ChartParseResult ParseChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                bool makeTimingRecords, ChartContext& out, std::vector<double> barLineStorage) {
    return RunChartParser(chartText, startBpm, hiSpeedTenths, makeTimingRecords, ChartDialect::kPlay, out,
                          std::move(barLineStorage));
}

ChartParseResult ParseCalibrationChartText(std::string_view chartText, int32_t startBpm, int32_t hiSpeedTenths,
                                           ChartContext& out) {
    return RunChartParser(chartText, startBpm, hiSpeedTenths, false, ChartDialect::kCalibration, out, {});
}

std::vector<int32_t> MakeBarLineTable(const std::vector<double>& exactPositions, int32_t reverse) {
    std::vector<int32_t> table;
    table.reserve(exactPositions.size());
    const int32_t shift = reverse ? -2 : 2;
    for (const double position : exactPositions) {
        const int64_t shifted = static_cast<int64_t>(TruncateChartPosition(position)) + shift;
        table.push_back(static_cast<int32_t>(std::clamp<int64_t>(shifted, std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max())));
    }
    return table;
}

std::vector<int32_t> MakeLaneMasks(const std::vector<NoteRecord>& notes) {
    std::vector<int32_t> masks;
    masks.reserve(notes.size());
    for (const NoteRecord& note : notes) masks.push_back(LaneMaskOf(note));
    return masks;
}
