// The one-frame classic result: counts and shares, maximum combo, rank picture, skill rate and the
// score with its completion bonuses. Nothing is stored.
#include <string>

#include "classic/classic_result.h"
#include "classic/classic_screens.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "screens/prompts.h"
#include "screens/waits.h"

namespace {

// img/call2.png holds the rank pictures in one layout, the one the five-button result cuts.
constexpr int kRankCells = 7;

struct RankImages {
    bool loaded = false;
    int cells[kRankCells] = {-1, -1, -1, -1, -1, -1, -1};
    int background = -1;
};

const RankImages& Ranks() {
    static RankImages images;
    if (!images.loaded) {
        KitLoadImageCells("img/call2.png", kRankCells, 2, 4, 176, 176, images.cells);
        images.background = KitLoadImage("img/classic_result_bg.png");
        images.loaded = true;
    }
    return images;
}

void DrawCountLine(int y, const char* label, int32_t count, int32_t share) {
    KitDrawTextFormat(80, y, KitColor(255, 255, 255), "%s%s%d(%s%d%%)", label, ClassicLeadSpaces(count, 5).c_str(),
                      count, ClassicLeadSpaces(share, 2).c_str(), share);
}

// The song and chart played, right-aligned under the screen's heading: the title squeezed to at
// most 350 pixels, then difficulty, part and level.
void DrawChartHeading(const ClassicResultChart& chart) {
    constexpr int kRight = 600, kMaxWidth = 350;
    KitSetFontSize(20);
    const int width = KitTextWidth(chart.titleUtf8.c_str());
    const double scale = width > kMaxWidth ? static_cast<double>(kMaxWidth) / width : 1.0;
    KitDrawTextScaled(kRight - static_cast<int>(width * scale), 140, scale, 1.0, chart.titleUtf8.c_str(),
                      KitColor(255, 255, 255));
    KitSetFontSize(14);
    const std::string label = ClassicChartLabel(chart.chartCode) + "   LEVEL " + std::to_string(chart.level);
    KitDrawText(kRight - KitTextWidth(label.c_str()), 168, label.c_str(), KitColor(240, 200, 160));
}

}  // namespace

void ShowClassicResult(const ClassicResultChart& chart, int32_t perfect, int32_t great, int32_t good, int32_t poor,
                       int32_t miss, int32_t maxCombo, int64_t score) {
    const RankImages& ranks = Ranks();
    KitClearScreen();
    KitDrawImage(0, 0, ranks.background, 0);
    const ClassicResultNumbers r = ComputeClassicResult(ClassicCounts{perfect, great, good, poor, miss, maxCombo, score});
    KitDrawImage(50, 50, ranks.cells[r.rankCell], 1);
    DrawChartHeading(chart);
    KitSetFontSize(20);
    DrawCountLine(240, "PERFECT ", perfect, r.shares[0]);
    DrawCountLine(262, "GREAT   ", great, r.shares[1]);
    DrawCountLine(284, "GOOD    ", good, r.shares[2]);
    DrawCountLine(306, "POOR    ", poor, r.shares[3]);
    DrawCountLine(328, "MISS    ", miss, r.shares[4]);
    DrawCountLine(350, "MAXCOMBO", maxCombo, r.comboShare);
    KitDrawTextFormat(70, 417, KitColor(255, 255, 255), "SKILL   %s%5.2f%%",
                      ClassicLeadSpaces(static_cast<int64_t>(r.skillRate), 2).c_str(), r.skillRate);
    // One prompt, naming the key and its controller stand-in.
    DrawPromptLine(TrFormat("%s  次へ", kPromptConfirm).c_str());
    KitSetFontSize(28);
    KitDrawTextFormat(70, 370, KitColor(255, 255, 255), "SCORE%s%lld", ClassicLeadSpaces(r.finalScore, 10).c_str(),
                      static_cast<long long>(r.finalScore));
    KitPresent();
}
