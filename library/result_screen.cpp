// Result screen: panels with counts, percentages, score, rate, skill, rank picture and bars.
#include "library/result_screen.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "kit/kit.h"
#include "lang/tr.h"
#include "library/records.h"
#include "library/skill_table.h"
#include "play/result_numbers.h"
#include "screens/prompts.h"
#include "screens/waits.h"

namespace {

// Image handles of the result screen, -1 until loaded; ranks holds one handle per rank picture and
// is indexed by the rankPicture of the computed numbers.
struct ResultImages {
    bool loaded = false;
    std::array<int, 7> ranks{-1, -1, -1, -1, -1, -1, -1};
    int background = -1;
    int result2 = -1;
    int result3 = -1;
    int result4 = -1;
    int middle = -1;
};

// Loads the images on the first call only and keeps them for the rest of the run: the static is
// never reset, so every later result screen reuses the same handles. RunResultSequence calls it
// before its first frame, so the loading is not done inside a drawn frame.
ResultImages& Images() {
    static ResultImages images;
    if (!images.loaded) {
        KitSetTransColor(0, 0, 0);
        KitLoadImageCells("img/call2.png", 7, 2, 4, 176, 176, images.ranks.data());
        images.background = KitLoadImage("img/backplay.png");
        images.result2 = KitLoadImage("img/result2.png");
        images.result3 = KitLoadImage("img/result3.png");
        images.result4 = KitLoadImage("img/result4.png");
        images.middle = KitLoadImage("img/ResultMiddle.png");
        images.loaded = true;
    }
    return images;
}

// Font handles, created at the start of RunResultSequence and freed at its end.
struct ResultFonts {
    int count = -1;
    int countEdged = -1;   // the count font with a dark edge, for the texts over the light bars
    int small = -1;
    int rate = -1;
    int score = -1;
};

// The chart's plays from the history, shown beside the title: how often and the latest five.
struct HistoryCell {
    std::string text;   // "MM/DD rate%"
    bool clear = true;
};
// What DrawHistoryPanel shows, built once per result sequence from the history as it stands after
// this play is kept.
struct HistoryPanel {
    int32_t playCount = 0;
    std::vector<HistoryCell> latest;
};

// Local time as the number YYYYMMDDhhmmss. tm_year counts from 1900 and tm_mon from 0, hence the
// corrections, and the int64_t start keeps the 14-digit product from overflowing int. localtime_r
// is the POSIX reentrant form.
int64_t LocalStampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ((((int64_t{local.tm_year + 1900} * 100 + local.tm_mon + 1) * 100 + local.tm_mday) * 100 + local.tm_hour) *
                100 + local.tm_min) * 100 + local.tm_sec;
}

// Built from the folder names, so it matches the songPath KeepFinishedPlay stores and PlaysOfChart
// looks up.
std::string HistoryPathOf(const GameRecords& game, const ChartContext& chart) {
    const SongCategory& category = game.library.categories[chart.categoryIndex];
    return HistorySongPath(category.folderName, category.songs[chart.songIndex].folderName);
}

HistoryPanel MakeHistoryPanel(const GameRecords& game, const ChartContext& chart) {
    // latestCount is left at its default of five.
    const ChartPlays plays = PlaysOfChart(game.history.plays, HistoryPathOf(game, chart), chart.chartCode);
    HistoryPanel panel;
    panel.playCount = plays.playCount;
    for (const PlayRecord& p : plays.latest) {
        char text[40];
        // With stamp YYYYMMDDhhmmss, dividing by 10^8 leaves YYYYMM and by 10^6 YYYYMMDD, so % 100
        // picks month and day; the rate goes back from hundredths to per cent, e.g. 8546 is shown
        // as " 85.46%".
        std::snprintf(text, sizeof text, "%02d/%02d %6.2f%%", static_cast<int>(p.stamp / 100000000 % 100),
                      static_cast<int>(p.stamp / 1000000 % 100), p.rateHundredths / 100.0);
        panel.latest.push_back({text, p.clear != 0});
    }
    return panel;
}

// Declared ahead because RunResultSequence draws it and it is defined after DrawPanel.
void DrawHistoryPanel(const HistoryPanel& panel, const ResultFonts& fonts);

// One player's panel: counts and derived numbers fixed when prepared, the stored record of that
// player's chart, and placement offsets, which stay zero for player 1.
struct ResultPanel {
    int player = 1;
    const ChartContext* chart = nullptr;
    ResultCounts counts;
    ResultNumbers numbers;
    int autoValue = 0;
    // Points into game.library: PreparePanel and CompareWithRecord write through it before the
    // record writer runs.
    ChartRecord* record = nullptr;
    int32_t level = 0;
    std::string title;
    int rankX = 0, rankY = 0;
    int panelX = 0, panelY = 0;
    double titleScale = 1.0;
    bool newRecord = false;
};

// Padding for right-aligned numbers, clamped to 0..10 spaces whatever LeadingSpaces returns.
std::string Spaces(int32_t n) { return std::string(static_cast<size_t>(n < 0 ? 0 : (n > 10 ? 10 : n)), ' '); }

ResultPanel PreparePanel(const ChartContext& chart, int player, GameRecords& game, const ResultFonts& fonts) {
    ResultPanel panel;
    panel.player = player;
    panel.chart = &chart;
    panel.counts = {chart.perfect, chart.great, chart.good, chart.poor, chart.miss, chart.maxCombo, chart.score};
    // Player 2 is the computer-played field: it always counts as AUTO 3, which shows "AUTO"
    // instead of rate and skill and makes the record writer store nothing.
    panel.autoValue = player == 1 ? game.settings.AUTO : 3;
    SongEntry& song = game.library.categories[chart.categoryIndex].songs[chart.songIndex];
    // Player 2 reads and marks recordsSecond, so its result never touches player 1's records.
    panel.record = player == 1 ? &song.records[chart.chartCode] : &song.recordsSecond[chart.chartCode];
    panel.level = song.levels[chart.chartCode];
    panel.title = song.title;
    panel.numbers = ComputeResultNumbers(panel.counts, panel.autoValue, game.settings.MSPEED);
    // A full combo is marked in the library at once, before the fade and the file write.
    if (panel.numbers.storeFullCombo) panel.record->fullCombo = 1;
    // Player 2's panel sits in the lower half; player 1 keeps the zero offsets.
    if (player == 2) {
        panel.rankX = 424;
        panel.rankY = 270;
        panel.panelX = -200;
        panel.panelY = 270;
    }
    KitSetFontSize(20);
    if (player == 1) {
        const int width = KitTextWidthFont(panel.title.c_str(), fonts.small);
        // A title wider than 150 px is squeezed horizontally to fit: a 200 px title gets scale
        // 0.75.
        panel.titleScale = width > 150 ? 150.0 / width : 1.0;
    }
    return panel;
}

// The comparison of the last animation frame; a chart without a record counts as stored 0 from then on.
void CompareWithRecord(ResultPanel& panel) {
    // Library rates are hundredths, -1 when the chart has none; -1 compares as -0.01, below any
    // rate, so the first play of a chart is always a new record.
    panel.newRecord = panel.record->rate / 100.0 < panel.numbers.rate;
    // With 0 stored, the stored bar and the difference lines start from zero instead of -0.01; the
    // change is made in the library's record itself.
    if (panel.newRecord && panel.record->rate == -1) panel.record->rate = 0;
}

void DrawPanel(const ResultPanel& panel, int counter, const GameRecords& game, const ResultFonts& fonts) {
    const ResultImages& im = Images();
    const int px = panel.panelX, py = panel.panelY;
    const uint32_t text = KitColor(255, 255, 255);
    // Only player 1's panel draws the shared backdrop, song picture and title, so player 2's panel
    // is drawn over them in the same frame.
    if (panel.player == 1) {
        KitDrawImage(0, 0, im.background, 0);
        KitSetBlend(kKitBlendAlpha, 180);
        KitDrawBox(0, 178, 640, 269, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendAlpha, 255);
        KitDrawImageScaled(233, 188, 303, 258, game.SongPicture, 1);
        KitDrawImage(307, 188, im.middle, 1);
        KitDrawTextFontScaled(307, 236, panel.titleScale, 1.0, panel.title.c_str(), KitColor(235, 235, 235), fonts.small,
                              0);
    }
    const ResultNumbers& n = panel.numbers;
    // rankPicture picks one of the seven loaded rank cells.
    KitDrawImage(panel.rankX + 16, panel.rankY + 5, im.ranks[n.rankPicture], 1);
    KitDrawImage(px + 210, py + 8, im.result2, 0);
    const int32_t counts[6] = {panel.counts.perfect, panel.counts.great, panel.counts.good,
                               panel.counts.poor,    panel.counts.miss,  panel.counts.maxCombo};
    const int32_t percents[6] = {n.percent[0], n.percent[1], n.percent[2], n.percent[3], n.percent[4], n.comboPercent};
    // Six rows 17 px apart: the five judgement counts, then max combo, each padded to five digits
    // with its percentage padded to two.
    for (int i = 0; i < 6; ++i) {
        KitDrawTextFontFormat(px + 525, py + 35 + 17 * i, text, fonts.count, "%s%d(%s%d%%)",
                              Spaces(LeadingSpaces(counts[i], 5)).c_str(), counts[i],
                              Spaces(LeadingSpaces(percents[i], 2)).c_str(), percents[i]);
    }
    KitDrawTextFontFormat(px + 455, py + 145, text, fonts.score, "%s%d", Spaces(LeadingSpaces(n.score, 9)).c_str(),
                          n.score);
    // AUTO 3 has no rate or skill to show, so grey "AUTO" stands in both places.
    if (panel.autoValue == 3) {
        KitDrawTextFont(px + 265, py + 32, "AUTO", KitColor(150, 150, 150), fonts.rate);
        KitDrawTextFont(px + 370, py + 32, "AUTO", KitColor(150, 150, 150), fonts.small);
    } else {
        KitDrawTextFontFormat(px + 255, py + 32, text, fonts.rate, "%s%5.2f%%", Spaces(RateLeadingSpaces(n.rate)).c_str(),
                              n.rate);
        // The skill value comes in hundredths from the new rate and the chart level.
        KitDrawTextFontFormat(px + 368, py + 32, text, fonts.small, "%5.2f", ResultSkillValue(n.rate, panel.level) / 100.0);
    }
    // The chart level is kept in hundredths, e.g. 750 is shown as " 7.50".
    KitDrawTextFontFormat(px + 550, py + 15, KitColor(160, 160, 160), fonts.small, "%5.2f", panel.level / 100.0);
    const double stored = panel.record->rate / 100.0;
    // The stored-rate bar is drawn first and the new-rate bar over it; both widths grow with
    // counter up to 99.
    KitDrawImagePart(px + 222, py + 56, 0, 0, ResultBarWidth(counter, stored), 35, im.result4, 0);
    KitDrawImagePart(px + 222, py + 56, 0, 0, NewRateBarWidth(counter, n.rate), 35, im.result3, 0);
    // The verdict appears only on the last frame, after CompareWithRecord has set newRecord for
    // that frame.
    if (counter == 99) {
        if (panel.newRecord) {
            const uint32_t orange = KitColor(250, 160, 48);
            KitDrawTextFont(px + 222, py + 46, "NEW RECORD", orange, fonts.count);
            // The gain between the two skill values as the skill table counts them.
            const int32_t gain = ResultSkillValue(n.rate, panel.level) - SkillValue(panel.record->rate, panel.level);
            KitDrawTextFontFormat(px + 322, py + 47, orange, fonts.count, "NEW    %5.2fUP", gain / 100.0);
            // The rate difference uses the stored rate in per cent, e.g. stored 85.50 and new
            // 87.25 give "+  1.75%UP!".
            KitDrawTextFontFormat(px + 222, py + 58, text, fonts.countEdged, "+ %5.2f%%UP!", n.rate - stored);
        } else {
            KitDrawTextFontFormat(px + 222, py + 58, text, fonts.countEdged, "- %5.2f%%", stored - n.rate);
        }
    }
}

// In the band right of the title, under the "MUSIC" line: the count, then the latest plays in two
// columns, newest first (a failed play in red).
void DrawHistoryPanel(const HistoryPanel& panel, const ResultFonts& fonts) {
    KitDrawTextFontFormat(464, 225, KitColor(255, 220, 120), fonts.countEdged, "PLAYS %d", panel.playCount);
    for (size_t i = 0; i < panel.latest.size(); ++i) {
        // The PLAYS line takes cell 0, so plays start at cell 1, right of it on the same row (x
        // 552); cells 2 and 3 fill the next row and cells 4 and 5 the third, 14 px apart.
        const int cell = static_cast<int>(i) + 1;
        const uint32_t colour = panel.latest[i].clear ? KitColor(210, 210, 220) : KitColor(255, 110, 110);
        KitDrawTextFont(464 + 88 * (cell % 2), 225 + 14 * (cell / 2), panel.latest[i].text.c_str(), colour, fonts.count);
    }
}

// Copies the panel into what the record writer needs: rate and full combo from the computed
// numbers, counts as played.
RecordWriteInput WriteInputOf(const ResultPanel& panel, const Settings& settings) {
    RecordWriteInput in;
    in.categoryIndex = panel.chart->categoryIndex;
    in.songIndex = panel.chart->songIndex;
    in.chartCode = panel.chart->chartCode;
    in.player = panel.player;
    in.autoValue = panel.autoValue;
    in.mspeed = settings.MSPEED;
    in.rate = panel.numbers.rate;
    in.fullCombo = panel.numbers.storeFullCombo ? 1 : 0;
    in.perfect = panel.counts.perfect;
    in.great = panel.counts.great;
    in.good = panel.counts.good;
    in.poor = panel.counts.poor;
    in.miss = panel.counts.miss;
    in.maxCombo = panel.counts.maxCombo;
    return in;
}

}  // namespace

void RunResultSequence(const ChartContext& first, const ChartContext* second, GameRecords& game,
                       const ResultTiming* timing) {
    // Five font handles, all freed once the records are stored.
    ResultFonts fonts;
    fonts.count = CreateFontToHandle(nullptr, 9, 30, 2);
    fonts.countEdged = CreateFontToHandle(nullptr, 9, 30, 3);
    fonts.small = CreateFontToHandle(nullptr, 14, 30, 2);
    fonts.rate = CreateFontToHandle(nullptr, 15, 30, 2);
    fonts.score = CreateFontToHandle(nullptr, 25, 30, 2);
    Images();
    std::array<ResultPanel, 2> panels;
    const int panelCount = second != nullptr ? 2 : 1;
    panels[0] = PreparePanel(first, 1, game, fonts);
    if (second != nullptr) panels[1] = PreparePanel(*second, 2, game, fonts);
    // Kept before the history panel is made, so this play already appears in its count and latest
    // list; only the first field is kept, always with clear 1.
    KeepFinishedPlay(first, 1, game);
    const HistoryPanel historyPanel = MakeHistoryPanel(game, first);
    KitDebugPrint("history: %d plays of the chart", historyPanel.playCount);

    for (int i = 0; i < panelCount; ++i) {
        const ResultPanel& p = panels[i];
        KitDebugPrint("result: player %d auto %d score %d rate %.2f frame %lld skill %.2f", p.player, p.autoValue,
                      p.numbers.score, p.numbers.rate, static_cast<long long>(KitFrameNumber()),
                      ResultSkillValue(p.numbers.rate, p.level) / 100.0);
    }
    // Every frame that shows the panels at counter 99 compares with the record first, the fade's
    // too (Enter may already be down when the counter reaches 99).
    // The timing panel takes the lower half, which a second field's panel needs.
    TimingPanel timingPanel =
        StartTimingPanel(timing != nullptr ? *timing : ResultTiming{}, game.settings, timing != nullptr && second == nullptr);
    // Shared by the main loop and the fade, so both draw the same frame content.
    auto drawPanels = [&](int counter) {
        if (counter == 99)
            for (int i = 0; i < panelCount; ++i) CompareWithRecord(panels[i]);
        for (int i = 0; i < panelCount; ++i) DrawPanel(panels[i], counter, game, fonts);
        DrawHistoryPanel(historyPanel, fonts);
        DrawTimingPanel(timingPanel);
    };
    int counter = 0;
    // A nonzero KitPumpMessages ends this loop and the fade too; the records are still stored
    // after both.
    while (KitPumpMessages() == 0) {
        // counter climbs one step a frame and holds at 99; Enter is read only from then, so the
        // bar animation cannot be cut short.
        if (counter < 99) ++counter;
        if (counter == 99 && KitKeyDown(KitKey::Enter)) break;
        UpdateTimingPanel(timingPanel, game.settings, game.bindings);
        KitClearScreen();
        drawPanels(counter);
        if (counter == 99) DrawPromptLine(TrFormat("%s  次へ", kPromptConfirm).c_str());
        KitPresent();
    }
    // The fade darkens the last frame to black over 500 ms with alpha elapsed * 255 / 500, e.g.
    // 250 ms gives 127.
    const int32_t fadeStart = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t elapsed = KitNow() - fadeStart;
        if (elapsed > 500) break;
        KitClearScreen();
        KitSetBlend(kKitBlendAlpha, 255);
        drawPanels(counter);
        KitSetBlend(kKitBlendAlpha, elapsed * 255 / 500);
        KitDrawBox(0, 0, 640, 480, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitPresent();
    }
    // Records are written only after the fade, so the panels showed the rate stored before this
    // play; RecordWriter skips player 2.
    for (int i = 0; i < panelCount; ++i)
        StoreResultRecord(game.library, WriteInputOf(panels[i], game.settings), game.setFile.newVer);
    EndTimingPanel(timingPanel);
    KitFreeFont(fonts.count);
    KitFreeFont(fonts.countEdged);
    KitFreeFont(fonts.small);
    KitFreeFont(fonts.rate);
    KitFreeFont(fonts.score);
}

void KeepFinishedPlay(const ChartContext& chart, int32_t clear, GameRecords& game) {
    const ResultCounts counts{chart.perfect, chart.great, chart.good, chart.poor, chart.miss, chart.maxCombo, chart.score};
    // Nothing is kept when the counts total zero or less.
    if (counts.total() <= 0) return;
    const ResultNumbers numbers = ComputeResultNumbers(counts, game.settings.AUTO, game.settings.MSPEED);
    PlayRecord play;
    play.stamp = LocalStampNow();
    play.songPath = HistoryPathOf(game, chart);
    play.chartCode = chart.chartCode;
    play.score = numbers.score;
    // Rounded to the nearest hundredth: 85.456 gives 8545.6 + 0.5, which truncates to 8546.
    play.rateHundredths = static_cast<int32_t>(numbers.rate * 100.0 + 0.5);
    play.perfect = chart.perfect;
    play.great = chart.great;
    play.good = chart.good;
    play.poor = chart.poor;
    play.miss = chart.miss;
    play.maxCombo = chart.maxCombo;
    play.clear = clear;
    play.autoValue = game.settings.AUTO;
    // On failure the play stays only in game.history for this run, and the message goes to stderr.
    if (!AddPlay(game.history, play, kPlayHistoryPath))
        std::fprintf(stderr, "PlektoraVX: the play history %s could not be written\n", kPlayHistoryPath);
}
