// Chart loader over real song folders: failure texts, song files, offsets, bar-line shift, shuffle.
#include <gtest/gtest.h>

#include <string>

#include "play/chart_load.h"
#include "play/chart_parse.h"
#include "temp_folder.h"

namespace {

struct Loaded {
    ChartLoadResult result;
    ChartContext chart;
};

Loaded Load(const TempFolder& temp, int chartCode, int player = 1, int reverse = 0, int random = 0,
            const ChartParsedHook& hook = {}) {
    ChartLoadRequest request;
    request.songFolder = temp.path() + "/data/c/s/";
    request.chartCode = chartCode;
    request.player = player;
    request.reverse = reverse;
    request.random = random;
    ShuffleRandom rng(3);
    Loaded loaded;
    loaded.result = LoadChart(request, loaded.chart, rng, hook);
    return loaded;
}

TEST(ChartLoad, FailureTexts) {
    struct Case {
        const char* name;
        const char* file;   // nullptr: no chart file
        int player;
        std::string expected;   // "{path}" stands for the chart's path
    };
    const Case cases[] = {
        {"missing", nullptr, 1, "{path}が存在しないか開けません。\n"},
        {"no bpm", "note=r4\r\n", 1, "ファイル内にBPMの表記がありません。"},
        {"bpm after note", "note=r4\r\nbpm=120\r\n", 1, "ファイル内にBPMの表記がありません。"},
        {"bpm letters", "bpm=fast\r\nnote=r4\r\n", 1, "ファイル内にBPMの表記がありません。"},
        {"no note line", "bpm=120\r\n", 1, "ファイル内に譜面データがありません"},
        {"empty chart text", "bpm=120\r\nnote=  ;r4\r\n", 1, "ファイル内に譜面データがありません"},
        {"z form", "bpm=120\r\nnote=z3 r4\r\n", 1,
         "Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"},
        {"q form", "bpm=120\r\nnote=q0\r\n", 1, "Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"},
        {"brackets", "bpm=120\r\nnote=[rg\r\n", 1,
         "Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
        {"second missing", nullptr, 2, "{path}が存在しないか開けません。\n"},
        {"second no bpm", "note=r4\r\n", 2, "{path}ファイル内にBPMの表記がありません。\n"},
        {"second empty", "bpm=120\r\nnote=\r\n", 2, "{path}ファイル内に譜面データがありません\n"},
        {"second z form", "bpm=120\r\nnote=z/4\r\n", 2,
         "Error:2Pデータファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"},
        {"second q form", "bpm=120\r\nnote=q\r\nr4", 2,
         "Error:2Pデータファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"},
        {"second brackets", "bpm=120\r\nnote=[r[g]\r\n", 2,
         "Error:2Pデータファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        temp.MakeFolder("data/c/s");
        // The second player always loads ExpG5, whatever chart the player chose.
        if (c.file) temp.Write(std::string("data/c/s/") + (c.player == 2 ? "ExpG5" : "RegB5") + ".dat", c.file);
        const Loaded loaded = Load(temp, 12, c.player);
        std::string expected = c.expected;
        const size_t at = expected.find("{path}");
        if (at != std::string::npos)
            expected.replace(at, 6, temp.path() + "/data/c/s/" + (c.player == 2 ? "ExpG5" : "RegB5") + ".dat");
        EXPECT_FALSE(loaded.result.ok) << c.name;
        EXPECT_EQ(loaded.result.message, expected) << c.name;
    }
}

TEST(ChartLoad, SongFilesOffsetsAndTables) {
    TempFolder temp;
    temp.Write("data/c/s/NovG5.dat", "#title=x\r\nbpm=120\r\nnote=r4g4;first\r\n[by!]4 y4\r\n");
    temp.Write("data/c/s/Music/main.mp3", "mp3");
    temp.Write("data/c/s/Music/main.ogg", "ogg");
    temp.Write("data/c/s/Music/AdjustTimer.txt", "-300\r\n999\r\n");
    temp.Write("data/c/s/movie/main.avi", "avi");
    const Loaded loaded = Load(temp, 9);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;
    EXPECT_EQ(loaded.result.musicPath, temp.path() + "/data/c/s/Music/main.mp3");   // mp3 before ogg
    EXPECT_EQ(loaded.result.musicOffsetMs, -300);
    EXPECT_EQ(loaded.result.moviePath, temp.path() + "/data/c/s/movie/main.avi");
    EXPECT_EQ(loaded.result.movieOffsetMs, 0);
    const ChartContext& chart = loaded.chart;
    EXPECT_EQ(chart.startBpm, 120);
    EXPECT_EQ(chart.notePositions, (std::vector<int32_t>{0, 57, 114, 171}));
    EXPECT_EQ(chart.barLines, (std::vector<int32_t>{2, 230}));
    EXPECT_EQ(chart.laneMasks, (std::vector<int32_t>{1, 2, 12, 8}));
    EXPECT_EQ(chart.notes[2].longLength, 57);
    EXPECT_EQ(chart.wailingRecords.size(), 4u);
    EXPECT_EQ(chart.chartCode, 9);

    EXPECT_EQ(Load(temp, 9, 1, 1).chart.barLines, (std::vector<int32_t>{-2, 226}));
}

TEST(ChartLoad, SecondPlayerLoadsExpertGuitarWithoutTimingOrShuffle) {
    TempFolder temp;
    temp.Write("data/c/s/ExpG5.dat", "bpm=120\r\nnote=l8rgbyprgbyp\r\n");
    const Loaded loaded = Load(temp, 16, 2, 0, 4);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;
    EXPECT_EQ(loaded.chart.chartCode, 13);
    EXPECT_TRUE(loaded.chart.wailingRecords.empty());
    EXPECT_EQ(loaded.chart.laneMasks, (std::vector<int32_t>{1, 2, 4, 8, 16, 1, 2, 4, 8, 16}));
    EXPECT_TRUE(loaded.result.musicPath.empty());
}

TEST(ChartLoad, StatisticsHookSeesTheChartBeforeTheShuffle) {
    TempFolder temp;
    std::string text = "bpm=120\r\nnote=l8";
    for (int i = 0; i < 64; ++i) text += "r";
    temp.Write("data/c/s/MstB5.dat", text);
    std::vector<int32_t> seen;
    const Loaded loaded = Load(temp, 16, 1, 0, 4, [&](const ChartContext& c) { seen = MakeLaneMasks(c.notes); });
    ASSERT_TRUE(loaded.result.ok);
    EXPECT_EQ(seen, std::vector<int32_t>(64, 1));
    EXPECT_NE(loaded.chart.laneMasks, seen);   // SRAN+ moved some of the R notes
}

TEST(ChartLoad, AdjustTimerLine) {
    struct Case {
        const char* line;
        int32_t ms;
    };
    const Case cases[] = {{"500", 500}, {"-300", -300}, {"", 0}, {"0", 0}, {"99999999999999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(ParseAdjustTimerLine(c.line), c.ms) << c.line;
}

TEST(ChartLoad, GarbageChartFilesLoadOrSayWhy) {
    TempFolder temp;
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    const std::string inputs[] = {noise, "bpm=120\r\nnote=" + noise, "bpm=120\r\nnote=" + std::string(100000, '['),
                                  "bpm=120\r\nnote=" + std::string(100000, 'r')};
    for (const std::string& input : inputs) {
        temp.Write("data/c/s/NovG5.dat", input);
        const Loaded loaded = Load(temp, 9, 1, 0, 1);
        if (loaded.result.ok) {
            EXPECT_EQ(loaded.chart.laneMasks.size(), loaded.chart.notes.size());
            EXPECT_EQ(loaded.chart.notePositions.size(), loaded.chart.notes.size());
        } else {
            // A chart that cannot be played says why.
            EXPECT_FALSE(loaded.result.message.empty());
        }
    }
}

}  // namespace
