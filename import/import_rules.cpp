// Names, texts, levels and offsets of imported songs. No SDL here.
#include "import/import_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/text_encoding.h"

namespace {

// The length is measured in bytes, and the loop only ever cuts between whole characters.
constexpr size_t kFolderNameMaxBytes = 100;   // the game keeps folder names in 101 bytes

// Continuation bytes and invalid lead bytes count as length 1, so the caller always advances
// through the text.
size_t Utf8CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

int32_t LevelSteps(double level) {
    // Rounding the level times 20 and then multiplying by 5 gives hundredths in steps of 5. For
    // example, 3.14 → 62.8 → 63 → 315. The result is clamped to 100..995.
    return std::clamp(static_cast<int32_t>(std::lround(level * 20.0)) * 5, 100, 995);
}

}  // namespace

// For example, bass (part 1) at difficulty 2 gives 9 + 4 + 1 = 14.
int ImportedChartCode(int part, int difficulty) { return 9 + 2 * difficulty + part; }

std::string ImportFolderName(std::string_view utf8) {
    // Text that is not valid UTF-8 is read as CP932 and converted.
    const std::string text = IsValidUtf8(utf8) ? std::string(utf8) : Cp932ToUtf8(utf8);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A multi-byte sequence cut off at the end of the text is taken only up to the last byte.
        const size_t length = std::min(Utf8CharLength(lead), text.size() - i);
        const std::string character = text.substr(i, length);
        i += length;
        const bool control = lead < 0x20 || lead == 0x7F;
        // Only single bytes are compared with the refused characters, so bytes inside a multi-byte
        // character are never matched.
        const bool refused = length == 1 && std::string_view("/\\:*?\"<>|").find(character[0]) != std::string_view::npos;
        const std::string kept = control || refused || !FitsCp932(character) ? std::string("_") : character;
        if (out.size() + kept.size() > kFolderNameMaxBytes) break;
        out += kept;
    }
    // Spaces and dots are trimmed at both ends. A name made only of those, such as "..", trims to
    // empty and becomes "Song".
    const size_t first = out.find_first_not_of(" .");
    const size_t last = out.find_last_not_of(" .");
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    if (out.empty()) out = "Song";
    return out;
}

std::string ImportText(std::string_view utf8, size_t maxCp932Bytes) {
    std::string text = IsValidUtf8(utf8) ? std::string(utf8) : Cp932ToUtf8(utf8);
    for (char& c : text) {
        // Only bytes below 0x20 and 0x7F are replaced. Bytes of 0x80 and above are untouched, so
        // multi-byte characters stay whole.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return Utf8TruncateCp932Bytes(text, maxCp932Bytes);
}

DifficultyDensity MeasureDensity(const std::vector<ImportedNote>& notes, const std::vector<double>& noteSeconds) {
    DifficultyDensity d;
    d.present = !notes.empty();
    if (notes.size() < 2 || noteSeconds.size() != notes.size()) return d;
    // The span is at least one second, so notes packed closely together cannot blow up the rate.
    const double span = std::max(1.0, noteSeconds.back() - noteSeconds.front());
    d.notesPerSecond = static_cast<double>(notes.size()) / span;
    int chords = 0;
    // A note with more than one lane bit set counts as a chord.
    for (const ImportedNote& n : notes) chords += __builtin_popcount(static_cast<unsigned>(n.lanes)) > 1 ? 1 : 0;
    d.chordShare = static_cast<double>(chords) / static_cast<double>(notes.size());
    return d;
}

std::array<int32_t, kCommunityDifficultyCount> ImportedLevels(
    std::optional<int64_t> tier, const std::array<DifficultyDensity, kCommunityDifficultyCount>& density) {
    std::array<int32_t, kCommunityDifficultyCount> levels{};
    for (int d = 0; d < kCommunityDifficultyCount; ++d) {
        if (!density[d].present) continue;
        if (tier) {
            // Tier 0 .. 6 spreads Master over 2.0 .. 9.2; the lower difficulties take a share of it.
            const double master = 2.0 + 1.2 * static_cast<double>(std::clamp<int64_t>(*tier, 0, 6));
            // For example, tier 3 gives master 5.6. Difficulty 0 then gets 5.6 × 0.55 = 3.08 →
            // 310, and difficulty 3 gets 5.6 → 560.
            levels[d] = LevelSteps(master * (0.55 + 0.15 * d));
        } else {
            // For example, 4 notes per second, a chord share of 0.25 and d = 1 give 1.2 + 3.6 +
            // 0.5 + 0.6 = 5.9 → 590.
            levels[d] = LevelSteps(1.2 + density[d].notesPerSecond * 0.9 + density[d].chordShare * 2.0 + d * 0.6);
        }
    }
    // Novice lowest, Master highest: each present difficulty above the one below it.
    int32_t below = 0;
    for (int d = 0; d < kCommunityDifficultyCount; ++d) {
        if (levels[d] == 0) continue;
        // For example, levels 310 then 300 become 310 then 315, capped at 995.
        if (levels[d] <= below) levels[d] = std::min(995, below + 5);
        below = levels[d];
    }
    return levels;
}

std::string BpmText(double bpm) {
    char text[64];
    // The value is rounded to three decimals, then trailing zeros and a bare dot are removed. So
    // 120.0 gives "120" and 97.3333 gives "97.333".
    std::snprintf(text, sizeof text, "%.3f", bpm);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}
