// Chart loader over real song folders: failure texts, song files, offsets, bar-line shift, shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kit/files.h"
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

TEST(ChartLoad, GarbageChartFilesFailWithTheirTextOrLoadWhole) {
    TempFolder temp;
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    const std::string zForm = ChartParseErrorMessage(1, 1);
    const std::string qForm = ChartParseErrorMessage(2, 1);
    const std::string brackets = ChartParseErrorMessage(3, 1);

    // Noise has no "bpm" line.
    temp.Write("data/c/s/NovG5.dat", noise);
    EXPECT_EQ(Load(temp, 9).result.message, "ファイル内にBPMの表記がありません。");

    // Noise as chart text: it fails with one of the parser's texts, or loads with tables that
    // agree with each other.
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=" + noise);
    const Loaded garbage = Load(temp, 9);
    if (garbage.result.ok) {
        EXPECT_EQ(garbage.chart.laneMasks.size(), garbage.chart.notes.size());
        EXPECT_EQ(garbage.chart.notePositions.size(), garbage.chart.notes.size());
        EXPECT_TRUE(std::is_sorted(garbage.chart.barLines.begin(), garbage.chart.barLines.end()));
    } else {
        EXPECT_TRUE(garbage.result.message == zForm || garbage.result.message == qForm ||
                    garbage.result.message == brackets)
            << garbage.result.message;
    }

    // A "[" inside brackets is the bracket error.
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=" + std::string(100000, '['));
    EXPECT_EQ(Load(temp, 9).result.message, brackets);

    // 100000 whole notes at 120 bpm: 228 pixels apart, one bar line each and one after the last.
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=" + std::string(100000, 'r'));
    const Loaded whole = Load(temp, 9);
    ASSERT_TRUE(whole.result.ok) << whole.result.message;
    ASSERT_EQ(whole.chart.noteCount(), 100000);
    EXPECT_EQ(whole.chart.notePositions[99999], 99999 * 228);
    ASSERT_EQ(whole.chart.barLineCount(), 100001);
    EXPECT_EQ(whole.chart.barLines[100000], 100000 * 228 + 2);
}

// A chart file over the size limit (1 MiB) or over what the line reader reads at all says that it
// is too large, not that it is missing.
TEST(ChartLoad, TooLargeChartFilesHaveTheirOwnText) {
    TempFolder temp;
    const std::string path = temp.path() + "/data/c/s/NovG5.dat";
    const std::string head = "bpm=120\r\nnote=r4;";
    std::string atLimit = head + std::string(kChartFileMaxBytes - head.size(), '-');
    ASSERT_EQ(atLimit.size(), 1048576u);
    temp.Write("data/c/s/NovG5.dat", atLimit);
    EXPECT_TRUE(Load(temp, 9).result.ok);
    temp.Write("data/c/s/NovG5.dat", atLimit + "-");
    EXPECT_EQ(Load(temp, 9).result.message, path + "は大きすぎて読み込めません。(譜面ファイルは1MBまでです)\n");
    // Beyond the line reader's own limit (a sparse file, nothing is written).
    std::filesystem::resize_file(path, kFileReadMaxBytes + 1);
    EXPECT_EQ(Load(temp, 9).result.message, path + "は大きすぎて読み込めません。(譜面ファイルは1MBまでです)\n");
    // The second player's chart the same.
    const std::string second = temp.path() + "/data/c/s/ExpG5.dat";
    temp.Write("data/c/s/ExpG5.dat", atLimit + "-");
    EXPECT_EQ(Load(temp, 9, 2).result.message, second + "は大きすぎて読み込めません。(譜面ファイルは1MBまでです)\n");
}

// A metre of tiny bars keeps only the bar lines that lie a pixel or more apart: with z1/1000 at
// 120 bpm a bar is 0.228 pixels, so each whole note (228 pixels) ends on one bar line.
TEST(ChartLoad, BarsShorterThanAPixelKeepOneBarLinePerPixel) {
    TempFolder temp;
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=z1/1000 r1 g1\r\n");
    const Loaded tiny = Load(temp, 9);
    ASSERT_TRUE(tiny.result.ok) << tiny.result.message;
    EXPECT_EQ(tiny.chart.notePositions, (std::vector<int32_t>{0, 228}));
    EXPECT_EQ(tiny.chart.barLines, (std::vector<int32_t>{2, 230, 458}));

    // A metre below the bar-end tolerance of 0.0001 whole notes ends only bars that hold something.
    temp.Write("data/c/s/NovG5.dat", "bpm=999999999999\r\nnote=z1/99999 l0 r0 ^ r\r\n");
    EXPECT_TRUE(Load(temp, 9).result.ok);

    // The metre of the issue with a long filler: the table stays at one bar line per pixel at most.
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=z1/2000000000 l64" + std::string(200000, 'o') + "r\r\n");
    const Loaded huge = Load(temp, 9);
    ASSERT_TRUE(huge.result.ok) << huge.result.message;
    ASSERT_EQ(huge.chart.noteCount(), 1);
    const int32_t end = huge.chart.notePositions[0];
    EXPECT_EQ(end, 200000 * 228 / 64);
    EXPECT_LE(huge.chart.barLineCount(), end + 2);
    // A pixel or more apart, but for the closing one, which only has to lie at or after the end.
    for (int b = 1; b + 1 < huge.chart.barLineCount(); ++b)
        ASSERT_GE(huge.chart.barLines[b] - huge.chart.barLines[b - 1], 1) << b;
    EXPECT_GE(huge.chart.barLines.back() - 2, end);
}

// Songs packed on Windows: a category ソング (83 5C 83 93 83 4F) and a song 表示 (95 5C 8E A6). The
// chart, the music, the movie and both offset files are found in it.
TEST(ChartLoad, ShiftJisFolderNamesWithTheByte5C) {
    TempFolder temp;
    const std::string folder = "data/\x83\x5c\x83\x93\x83\x4f/\x95\x5c\x8e\xa6/";
    temp.Write(folder + "RegG5.dat", "bpm=120\r\nnote=r4g4\r\n");
    temp.Write(folder + "Music/main.ogg", "ogg");
    temp.Write(folder + "Music/AdjustTimer.txt", "-120\r\n");
    temp.Write(folder + "movie/main.mpg", "mpg");
    temp.Write(folder + "movie/ADJUSTTIMER.TXT", "40\r\n");
    ChartLoadRequest request;
    request.songFolder = temp.path() + "/" + folder;
    request.chartCode = 11;
    ShuffleRandom rng(3);
    ChartContext chart;
    const ChartLoadResult loaded = LoadChart(request, chart, rng);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(chart.notePositions, (std::vector<int32_t>{0, 57}));
    EXPECT_EQ(loaded.musicPath, temp.path() + "/" + folder + "Music/main.ogg");
    EXPECT_EQ(loaded.musicOffsetMs, -120);
    EXPECT_EQ(loaded.moviePath, temp.path() + "/" + folder + "movie/main.mpg");
    EXPECT_EQ(loaded.movieOffsetMs, 40);
}

// Each table that cannot be allocated shows its own text, the second player's tables their "2P"
// texts.
TEST(ChartLoad, EachFailedTableShowsItsOwnText) {
    struct Case {
        ChartTable table;
        int player;
        const char* expected;
    };
    const Case cases[] = {
        {ChartTable::kChartText, 1, "hDATAのメモリ領域確保に失敗"},
        {ChartTable::kChartTextGrowth, 1, "譜面データ読み込み時にメモリが確保できません。"},
        {ChartTable::kNotePositions, 1, "yDataのメモリ領域確保に失敗"},
        {ChartTable::kNoteTable, 1, "NoteDataのメモリ領域確保に失敗"},
        {ChartTable::kBarLinePositions, 1, "yBarLineDmyのメモリ領域確保に失敗"},
        {ChartTable::kTimingRecords, 1, "Wdataのメモリ領域確保に失敗"},
        {ChartTable::kBarLineTable, 1, "yBarLineのメモリ領域確保に失敗"},
        {ChartTable::kLaneMasks, 1, "NoteData2bitのメモリ領域確保に失敗"},
        {ChartTable::kChartTextGrowth, 2, "譜面データ読み込み時にメモリが確保できません。"},
        {ChartTable::kNotePositions, 2, "yData2Pのメモリ領域確保に失敗"},
        {ChartTable::kNoteTable, 2, "NoteData2Pのメモリ領域確保に失敗"},
        {ChartTable::kBarLinePositions, 2, "yBarLineDmy2Pのメモリ領域確保に失敗"},
        {ChartTable::kBarLineTable, 2, "yBarLineのメモリ領域確保に失敗"},
        {ChartTable::kLaneMasks, 2, "NoteData2bit2Pのメモリ領域確保に失敗"},
    };
    TempFolder temp;
    temp.Write("data/c/s/NovG5.dat", "bpm=120\r\nnote=r4g4\r\nb4y4\r\n");
    temp.Write("data/c/s/ExpG5.dat", "bpm=120\r\nnote=r4g4\r\nb4y4\r\n");
    for (const Case& c : cases) {
        ChartLoadRequest request;
        request.songFolder = temp.path() + "/data/c/s/";
        request.chartCode = 9;
        request.player = c.player;
        ShuffleRandom rng(3);
        ChartContext chart;
        const ChartLoadResult loaded = LoadChart(request, chart, rng, {}, ChartTableFault{true, c.table});
        EXPECT_FALSE(loaded.ok) << c.expected;
        EXPECT_EQ(loaded.message, c.expected) << "player " << c.player;
    }
    // The second player makes no timing records, so that table cannot fail.
    ChartLoadRequest request;
    request.songFolder = temp.path() + "/data/c/s/";
    request.player = 2;
    ShuffleRandom rng(3);
    ChartContext chart;
    EXPECT_TRUE(LoadChart(request, chart, rng, {}, ChartTableFault{true, ChartTable::kTimingRecords}).ok);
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

namespace {

const char* const kCommunityChart =
    "[Song]\r\n{\r\n  Resolution = 192\r\n  Offset = 0.1\r\n}\r\n[SyncTrack]\r\n{\r\n  0 = B 120000\r\n}\r\n"
    "[ExpertSingle]\r\n{\r\n  0 = N 0 0\r\n  48 = N 1 0\r\n  96 = N 2 0\r\n  96 = N 6 0\r\n}\r\n";

}  // namespace

// A song folder with a community chart and none of ours plays from that chart: the stem's notes
// with their kinds, the music offset from song.ini, the lane masks after the shuffle.
TEST(ChartLoad, CommunityFolderPlaysItsChart) {
    TempFolder temp;
    temp.Write("data/c/s/Notes.chart", kCommunityChart);
    temp.Write("data/c/s/song.ini", "[Song]\r\ndelay = 40\r\n");
    const Loaded loaded = Load(temp, 15);
    ASSERT_TRUE(loaded.result.ok) << loaded.result.message;
    ASSERT_EQ(loaded.chart.noteCount(), 3);
    EXPECT_TRUE(loaded.chart.community);
    EXPECT_EQ(loaded.chart.notePositions, (std::vector<int32_t>{0, 14, 28}));   // 0, 0.125, 0.25 s
    EXPECT_EQ(loaded.chart.notes[1].kind, kNoteHopo);
    EXPECT_EQ(loaded.chart.notes[2].kind, kNoteTap);
    EXPECT_EQ(loaded.chart.laneMasks, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(loaded.chart.wailingRecords.size(), 3u);
    EXPECT_EQ(loaded.result.musicOffsetMs, 40 - 930);
    // The ADJUST mode's saved offset wins over song.ini.
    temp.Write("data/c/s/music/AdjustTimer.txt", "-500\r\n");
    EXPECT_EQ(Load(temp, 15).result.musicOffsetMs, -500);
    // A stem the chart does not have fails with the file and the stem named.
    const Loaded missing = Load(temp, 16);
    EXPECT_FALSE(missing.result.ok);
    EXPECT_NE(missing.result.message.find("Notes.chart"), std::string::npos) << missing.result.message;
    EXPECT_NE(missing.result.message.find("MstB5"), std::string::npos) << missing.result.message;
    // A chart an earlier conversion wrote beside it does not count: the community chart plays.
    temp.Write("data/c/s/MstG5.dat", "bpm=120\r\nnote=r4\r\n");
    const Loaded converted = Load(temp, 15);
    ASSERT_TRUE(converted.result.ok);
    EXPECT_TRUE(converted.chart.community);
    EXPECT_EQ(converted.chart.noteCount(), 3);
}
