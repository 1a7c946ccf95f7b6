// Chart choice, list orders, cursor pace, marquee, preview fade, radar and number layouts of the
// song select, and the editor's radar clamp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/song_select_rules.h"

namespace {

enum { NovG = 9, NovB, RegG, RegB, ExpG, ExpB, MstG, MstB };

ChartLevels Levels(std::initializer_list<int> charts) {
    ChartLevels levels{};
    for (const int c : charts) levels[c] = 500 + c;
    return levels;
}

TEST(ChartChoice, FollowsThePreferredChartOrTheNearestExisting) {
    struct Case {
        const char* what;
        ChartLevels levels;
        int preferred;
        int shown;
    };
    const Case cases[] = {
        {"preferred chart exists", Levels({NovG, ExpG, ExpB}), ExpG, ExpG},
        {"bass only, same difficulty", Levels({NovB, ExpB}), ExpG, ExpB},
        {"bass only, next existing bass difficulty", Levels({NovB, ExpB}), RegG, ExpB},
        {"guitar preferred, next guitar difficulty wraps", Levels({NovG, RegG}), MstG, NovG},
        {"only Master bass", Levels({MstB}), NovG, MstB},
        {"bass preferred, guitar only", Levels({RegG}), NovB, RegG},
    };
    for (const Case& c : cases) EXPECT_EQ(FollowPreferredChart(c.levels, c.preferred), c.shown) << c.what;
}

TEST(ChartChoice, NextDifficultySkipsMissingCharts) {
    const ChartLevels novMst = Levels({NovG, MstG});
    EXPECT_EQ(NextDifficultyChart(novMst, NovG), MstG);
    EXPECT_EQ(NextDifficultyChart(novMst, MstG), NovG);
    EXPECT_EQ(NextDifficultyChart(Levels({RegB}), RegB), RegB);   // the only chart stays
    EXPECT_EQ(NextDifficultyChart(Levels({NovB, RegB, ExpB, MstB}), MstB), NovB);
}

TEST(ChartChoice, SwitchPartKeepsTheChartWhenTheOtherPartIsMissing) {
    EXPECT_EQ(SwitchGuitarBassChart(Levels({NovG, RegG}), RegG), RegG);
    EXPECT_EQ(SwitchGuitarBassChart(Levels({RegG, RegB}), RegG), RegB);
    EXPECT_EQ(SwitchGuitarBassChart(Levels({ExpG, NovB}), ExpG), NovB);   // same difficulty missing: next bass
    EXPECT_EQ(SwitchGuitarBassChart(Levels({ExpG, NovB}), NovB), ExpG);
}

TEST(SelectList, LibraryOrderWalksCategoriesBackwards) {
    const std::vector<std::vector<SelectSource>> library = {
        {{0, 0, true}, {0, 1, false}, {0, 2, true}},
        {},
        {{2, 0, true}, {2, 1, true}},
    };
    const std::vector<SelectEntry> list = BuildSelectListInLibraryOrder(library);
    ASSERT_EQ(list.size(), 4u);
    const int expected[4][2] = {{2, 0}, {2, 1}, {0, 0}, {0, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].categoryIndex, expected[i][0]);
        EXPECT_EQ(list[i].songIndex, expected[i][1]);
    }
}

TEST(SelectList, TitleOrderComparesUnsignedShiftJisBytes) {
    // Titles as Shift_JIS bytes: upper case sorts before lower case, ASCII before double-byte
    // characters (0x82...), full-width A (82 60) before hiragana a (82 A0).
    const std::vector<std::string> titles = {"b", "\x82\xA0", "B", "z", "\x82\x60", "a", "Ab"};
    std::vector<SelectEntry> list;
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) list.push_back({0, i});
    SortSelectListByTitleBytes(list, [&](const SelectEntry& e) { return titles[e.songIndex]; });
    std::vector<std::string> sorted;
    for (const SelectEntry& e : list) sorted.push_back(titles[e.songIndex]);
    const std::vector<std::string> expected = {"Ab", "B", "a", "b", "z", "\x82\x60", "\x82\xA0"};
    EXPECT_EQ(sorted, expected);
}

// Frames of the virtual clock: 1000/60 ms each.
int32_t FrameTime(int frame) { return static_cast<int32_t>(frame * 1000LL / 60); }

TEST(ListMotion, HeldButtonMovesSlowlyThenFastWithTheLongSound) {
    ListMotion motion;
    int cursor = 0;
    std::vector<int> moveFrames;
    std::vector<bool> longSounds;
    for (int frame = 1; frame <= 60; ++frame) {
        const MoveResult r = UpdateListMotion(motion, false, frame >= 1, FrameTime(frame), 100, cursor);
        if (r.moved) {
            moveFrames.push_back(frame);
            longSounds.push_back(r.longSound);
        }
        SettleListScroll(motion);
    }
    // Slow: one song per 11 frames; from 300 ms of holding: one song per 3 frames.
    ASSERT_GE(moveFrames.size(), 5u);
    EXPECT_EQ(moveFrames[0], 1);
    EXPECT_EQ(moveFrames[1], 12);
    EXPECT_EQ(moveFrames[2], 23);
    EXPECT_EQ(moveFrames[3], 26);
    EXPECT_EQ(moveFrames[4], 29);
    EXPECT_FALSE(longSounds[0]);
    EXPECT_FALSE(longSounds[1]);
    EXPECT_TRUE(longSounds[2]);
    EXPECT_EQ(cursor, static_cast<int>(moveFrames.size()));

    // Releasing and pressing again starts slowly again.
    for (int frame = 61; frame <= 70; ++frame) {
        UpdateListMotion(motion, false, false, FrameTime(frame), 100, cursor);
        SettleListScroll(motion);
    }
    EXPECT_TRUE(motion.atRest);
    const MoveResult again = UpdateListMotion(motion, false, true, FrameTime(71), 100, cursor);
    EXPECT_TRUE(again.moved);
    EXPECT_FALSE(again.longSound);
}

TEST(ListMotion, PreviousSongWrapsAndASingleSongScrollsOntoItself) {
    ListMotion motion;
    int cursor = 0;
    const MoveResult r = UpdateListMotion(motion, true, false, 100, 5, cursor);
    EXPECT_TRUE(r.moved);
    EXPECT_EQ(r.direction, -1);
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(motion.scrollOffset, -33);

    ListMotion single;
    int only = 0;
    EXPECT_TRUE(UpdateListMotion(single, false, true, 100, 1, only).moved);
    EXPECT_EQ(only, 0);
    EXPECT_EQ(single.scrollOffset, 33);
}

int TenPixelsPerByte(std::string_view text) { return static_cast<int>(text.size()) * 10; }

// P = offset x 15 / 33: the current row moves right by |P|; towards the previous song (offset < 0)
// the row below moves by P itself, towards the next song the row above moves left by P.
TEST(ListMotion, RowShiftsWhileScrolling) {
    const struct {
        int row;
        int offset;
        int shift;
    } cases[] = {
        {0, -33, 15}, {0, 33, 15}, {0, -10, 4}, {0, 0, 0},
        {1, -33, -15}, {1, -10, -4}, {1, 33, 0},
        {-1, 33, -15}, {-1, 10, -4}, {-1, -33, 0},
        {2, -33, 0}, {-2, 33, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListRowShiftX(c.row, c.offset), c.shift) << "row " << c.row << " offset " << c.offset;
    }
}

TEST(Marquee, StartsAfter800MsAndStopsWithTheEndInView) {
    const std::string title(40, 'x');   // 400 px wide, 230 px shown
    int skip = 0;
    std::vector<int> seen;
    for (int frame = 0; frame < 600; ++frame) {
        skip = MarqueeSkipBytes(title, skip, FrameTime(frame), 230, TenPixelsPerByte);
        if (seen.empty() || seen.back() != skip) seen.push_back(skip);
    }
    EXPECT_EQ(MarqueeSkipBytes(title, 0, 800, 230, TenPixelsPerByte), 0);
    EXPECT_EQ(MarqueeSkipBytes(title, 0, 900, 230, TenPixelsPerByte), 2);
    EXPECT_EQ(seen.back(), 17);   // 23 bytes left = 230 px: the end is in view
    EXPECT_EQ(seen.size(), 18u);  // one byte at a time
}

TEST(Marquee, NeverStartsInsideADoubleByteCharacter) {
    // Hiragana small a (82 9F) has a trail byte that looks like a lead byte.
    std::string title;
    for (int i = 0; i < 30; ++i) title += "\x82\x9F";
    int skip = 0;
    for (int frame = 0; frame < 600; ++frame) {
        skip = MarqueeSkipBytes(title, skip, FrameTime(frame), 230, TenPixelsPerByte);
        EXPECT_EQ(skip % 2, 0) << "frame " << frame;
    }
    EXPECT_EQ(Cp932BoundaryAtOrAfter("\x82\x9F" "a", 1), 2u);
    EXPECT_EQ(Cp932BoundaryAtOrAfter("\x82\x9F" "a", 2), 2u);
    EXPECT_EQ(Cp932BoundaryAtOrAfter("a\x82\x9F", 2), 3u);
}

TEST(Marquee, CutKeepsWholeCharacters) {
    const std::string text = "abc\x82\xA0\x82\xA2";   // abc + two hiragana, 70 px
    EXPECT_EQ(CutToWidth(text, 70, TenPixelsPerByte), 7u);
    EXPECT_EQ(CutToWidth(text, 55, TenPixelsPerByte), 5u);
    EXPECT_EQ(CutToWidth(text, 45, TenPixelsPerByte), 3u);
    EXPECT_EQ(CutToWidth(text, 5, TenPixelsPerByte), 0u);
}

TEST(Preview, FadesInToSixty) {
    const int cases[][2] = {{0, 0}, {1999, 19}, {2000, 20}, {2500, 40}, {2999, 59}, {3000, 60}, {60000, 60}};
    for (const auto& c : cases) EXPECT_EQ(PreviewVolume(c[0]), c[1]) << c[0];
}

// The preview is decoded while the list rests and starts once its start point is decoded; the
// fade-in counts from that start, not from the request.
TEST(Preview, StepsFromRestRequestAndDecoding) {
    using S = PreviewStep;
    const struct {
        int32_t rest;
        bool requested, same, started;
        int status;
        int32_t decoded;
        S want;
    } cases[] = {
        {0, false, false, false, 0, 0, S::kNone},         // moving: nothing asked yet
        {300, false, false, false, 0, 0, S::kNone},
        {301, false, false, false, 0, 0, S::kRequest},    // resting: decoding starts early
        {800, true, true, false, 0, 0, S::kNone},         // decoding in the background
        {800, true, false, false, 0, 0, S::kDrop},        // the cursor went to another song
        {1500, true, true, false, 1, 60000, S::kNone},    // not due before the 1.5 s rest
        {1501, true, true, false, 0, 5499, S::kNone},     // due, start point not decoded far enough
        {1501, true, true, false, 0, 5500, S::kStart},
        {1501, true, true, false, 1, 3000, S::kStart},    // a song shorter than its start point
        {1501, true, true, false, -1, 0, S::kStart},      // nothing to play: tried once
        {1501, false, false, false, 0, 0, S::kRequest},   // back from the option screen at once
        {2000, true, true, true, 1, 60000, S::kNone},     // playing
        {0, true, true, true, 1, 60000, S::kStop},        // moved: stopped, the decoding kept
        {100, true, true, false, 1, 60000, S::kNone},
        {2000, true, false, true, 1, 60000, S::kDrop},
    };
    for (const auto& c : cases) {
        PreviewFacts f;
        f.restMs = c.rest;
        f.requested = c.requested;
        f.sameSong = c.same;
        f.started = c.started;
        f.loadStatus = c.status;
        f.decodedMs = c.decoded;
        f.startMs = 5000;
        EXPECT_EQ(NextPreviewStep(f), c.want) << "rest " << c.rest << " requested " << c.requested << " same "
                                              << c.same << " started " << c.started << " status " << c.status;
    }
}

TEST(Preview, StartPointFromACommunitySongIni) {
    const struct {
        const char* ini;
        int32_t startMs;
    } cases[] = {
        {"[song]\r\nname = X\r\npreview_start_time = 61250\r\n", 61250},
        {"[Song]\nPREVIEW_START_TIME=0\n", 0},
        {"[song]\npreview_start_time = -1\n", 5000},    // unset
        {"[song]\npreview_start_time = soon\n", 5000},
        {"[song]\nname = X\n", 5000},
        {"[other]\npreview_start_time = 1000\n", 5000}, // not the song section
        {"", 5000},
    };
    for (const auto& c : cases) EXPECT_EQ(PreviewStartFromSongIni(c.ini), c.startMs) << c.ini;
}

TEST(Radar, AxisPointsAndGrowth) {
    const struct {
        int axis, value, x, y;
    } cases[] = {{0, 100, 85, 73}, {1, 100, 121, 94}, {2, 100, 121, 136}, {3, 100, 85, 157},
                 {4, 100, 49, 136}, {5, 100, 49, 94}, {0, 0, 85, 115},    {1, 1000, 448, -95}};
    for (const auto& c : cases) {
        const RadarPoint p = RadarAxisPoint(c.axis, c.value);
        EXPECT_EQ(p.x, c.x) << c.axis << " " << c.value;
        EXPECT_EQ(p.y, c.y) << c.axis << " " << c.value;
    }
    EXPECT_EQ(RadarGrownValue(200, 0), 0);
    EXPECT_EQ(RadarGrownValue(200, 250), 100);
    EXPECT_EQ(RadarGrownValue(200, 500), 200);
}

std::string Render(const std::vector<DigitCell>& cells) {
    std::string out;
    for (const DigitCell& d : cells) {
        out += d.cell <= 9 ? std::string(1, static_cast<char>('0' + d.cell)) : d.cell == 10 ? "-" : d.cell == 11 ? "." : "%";
        out += "@" + std::to_string(d.x) + " ";
    }
    return out;
}

TEST(NumberPainter, AtLeastThreeDigitsWithThePointBeforeTheLastTwo) {
    EXPECT_EQ(Render(LevelDigitCells(5)), "5@48 0@38 .@32 0@24 ");
    EXPECT_EQ(Render(LevelDigitCells(1234)), "4@48 3@38 .@32 2@24 1@14 ");
    EXPECT_EQ(Render(LevelDigitCells(-1)), "-@48 -@38 .@32 -@24 ");
    EXPECT_EQ(Render(RateDigitCells(8523)), "%@32 3@24 2@19 .@15 5@11 8@6 ");
}

TEST(Editor, RadarTextIsClampedToZeroToThousand) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"5000", 1000}, {"", 0}, {"0042", 42}, {"1000", 1000}, {"1001", 1000},
                 {"99999999999999999999999", 1000}};
    for (const auto& c : cases) EXPECT_EQ(ClampRadarText(c.text), c.value) << c.text;
}

}  // namespace
