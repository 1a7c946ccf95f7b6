// Value cycles, texts, key-repeat pause, visible rows and binding capture of the option screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "menus/option_rules.h"

namespace {

// Item indexes used by these tests; other items appear as bare numbers, and the values array
// further down is indexed the same way.
constexpr int kSpeed = 0, kMspeed = 14, kTiming = 19, kSynchroInterval = 22, kRisky = 7, kOverSec = 35;

// Returns start followed by each value one step on from the one before, steps + 1 values in all,
// so Cycle(kSpeed, 5, 21, true) yields 22 entries.
std::vector<int32_t> Cycle(int item, int32_t start, int steps, bool up) {
    std::vector<int32_t> seen{start};
    for (int i = 0; i < steps; ++i) seen.push_back(up ? OptionValueUp(item, seen.back()) : OptionValueDown(item, seen.back()));
    return seen;
}

// Going up runs from 5 to 100 in steps of 5 (20 values), then 200, then back to 5, which makes the
// 22 values of 21 steps; going down walks the same ring backwards: 200, 100 ... 5, 200.
TEST(OptionValues, SpeedHasItsOwnCycleBothWays) {
    std::vector<int32_t> expectedUp;
    for (int v = 5; v <= 100; v += 5) expectedUp.push_back(v);
    expectedUp.push_back(200);
    expectedUp.push_back(5);
    EXPECT_EQ(Cycle(kSpeed, 5, 21, true), expectedUp);

    std::vector<int32_t> expectedDown{200};
    for (int v = 100; v >= 5; v -= 5) expectedDown.push_back(v);
    expectedDown.push_back(200);
    EXPECT_EQ(Cycle(kSpeed, 200, 21, false), expectedDown);
}

// Up from the top value gives the bottom, and down from the bottom gives the top: TIMING 999 up is
// 0, and 0 down is 999. Above the range, up wraps while down only subtracts one, so MSPEED 250
// gives 1 and 249.
TEST(OptionValues, WrapAtBothEnds) {
    struct Case {
        int item;
        int32_t value;
        int32_t up;
        int32_t down;
    };
    const Case cases[] = {
        {kMspeed, 200, 1, 199},  {kMspeed, 1, 2, 200},       {kTiming, 999, 0, 998},
        {kTiming, 0, 1, 999},    {kSynchroInterval, 99, 1, 98}, {kSynchroInterval, 1, 2, 99},
        {kRisky, 9, 0, 8},       {kOverSec, 49, 0, 48},
        {kMspeed, 250, 1, 249},  // a hand-edited value above the range wraps up to the minimum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionValueUp(c.item, c.value), c.up) << OptionItemName(c.item) << " " << c.value;
        EXPECT_EQ(OptionValueDown(c.item, c.value), c.down) << OptionItemName(c.item) << " " << c.value;
    }
}

// Values without a label give an empty text: SPEED 13 falls between its steps of 5, 205 lies past
// 200, item 8 has no label for 5 and item 2 none for -1.
TEST(OptionValues, TextsAndEmptyTextForUnlabelledValues) {
    struct Case {
        int item;
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {kSpeed, 5, "0.5"},      {kSpeed, 15, "1.5"},     {kSpeed, 100, "10.0"},    {kSpeed, 200, "20.0"},
        {kSpeed, 205, ""},       {kSpeed, 13, ""},        {16, 1, "ON(全画面)"},    {18, 0, "ON(推奨)"},
        {kRisky, 0, "OFF"},      {kRisky, 9, "9"},        {kOverSec, 20, "20 ms"},  {kTiming, 12, "12"},
        {8, 4, "SRAN+"},         {8, 5, ""},              {10, 4, "WAILLING"},      {5, 0, "ON"},
        {6, 10, "100%"},         {34, 0, "--"},           {2, -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OptionValueText(c.item, c.value), c.text) << c.item << " " << c.value;
    // The stored form is the value followed by the kind digit: {16, 1} gives 161.
    EXPECT_EQ(BindingValueText({16, 1}), "161");
    EXPECT_EQ(BindingValueText({9000, 0}), "90000");
}

// The six pages hold 5, 3, 6, 2, 10 and 15 items, 41 in all; items 1 and 6 still have texts, such
// as 100% for item 6, but sit on no page.
TEST(OptionPages, EveryPageItemIsNamedAndHiddenItemsAreOnNoPage) {
    std::vector<int> onPages;
    for (int page = 0; page < kOptionPageCount; ++page) {
        for (const int item : OptionPageItems(page)) onPages.push_back(item);
    }
    // The last page also holds NAME, the player's name, and LANGUAGE after the thirteen settings.
    EXPECT_EQ(onPages.size(), 5u + 3 + 6 + 2 + 10 + 15);
    EXPECT_STREQ(OptionItemName(OptionPageItems(0)[4]), "JUDGE_AT_PRESS");
    EXPECT_STREQ(OptionItemName(OptionPageItems(1)[2]), "TIMING_DISPLAY");
    EXPECT_EQ(OptionValueText(39, 1), "ON");
    EXPECT_EQ(OptionValueText(40, 1), "FAST/SLOW");
    // Up from 2 wraps item 40 to 0, so 2 is its top value.
    EXPECT_EQ(OptionValueUp(40, 2), 0);
    for (const int hidden : {1, 6}) EXPECT_EQ(std::count(onPages.begin(), onPages.end(), hidden), 0);
    EXPECT_EQ(OptionPageItems(5).size(), 15u);
    EXPECT_STREQ(OptionItemName(OptionPageItems(5)[13]), "NAME");
    EXPECT_STREQ(OptionItemName(OptionPageItems(5)[14]), "LANGUAGE");
    EXPECT_STREQ(OptionItemName(OptionPageItems(4)[5]), "PICK(UP)");
    EXPECT_STREQ(OptionItemName(OptionPageItems(5)[10]), "DELAYCONFIG");
    EXPECT_STREQ(OptionHelpLines(8).line2, "SRAN+は補正なしSRAN仕様");
}

// The argument is the number of changes already made: 0 to 3 give 120 ms, 4 to 10 give 50, 11 to
// 50 give 20, and from 51 on there is no pause.
TEST(OptionKeyRepeat, PausesShortenWithTheLengthOfTheHold) {
    // Step n of a hold sees n - 1 changes before it.
    const struct {
        int step;
        int pauseMs;
    } cases[] = {{1, 120}, {4, 120}, {5, 50}, {11, 50}, {12, 20}, {51, 20}, {52, 0}, {200, 0}};
    for (const auto& c : cases) EXPECT_EQ(OptionRepeatPauseMs(c.step - 1), c.pauseMs) << "step " << c.step;
}

// Up to cursor 10 the page starts at row 0; the cases from 11 on fit a first row of cursor minus
// 10.
TEST(OptionRows, PageScrollsOnlyFromTheTwelfthRow) {
    EXPECT_EQ(OptionFirstShownRow(0), 0);
    EXPECT_EQ(OptionFirstShownRow(10), 0);
    EXPECT_EQ(OptionFirstShownRow(11), 1);
    EXPECT_EQ(OptionFirstShownRow(12), 2);
}

// Values copy from the settings by item index and back again; slot 36 reaches EARLY_PERFECT, slot
// 30 is dropped, and comparing the whole struct shows that no other field moved.
TEST(OptionWorkingCopy, LeavesTheCalibrationAndBindingSlotsOut) {
    Settings settings;
    settings.SPEED = 35;
    settings.TIMING = 44;
    OptionValues values = OptionValuesFromSettings(settings);
    EXPECT_EQ(values[0], 35);
    EXPECT_EQ(values[19], 44);
    values[0] = 200;
    values[36] = 1;
    values[30] = 77;   // a binding slot: never written into the settings
    Settings out = settings;
    ApplyOptionValues(values, out);
    EXPECT_EQ(out.SPEED, 200);
    EXPECT_EQ(out.EARLY_PERFECT, 1);
    Settings expected = settings;
    expected.SPEED = 200;
    expected.EARLY_PERFECT = 1;
    EXPECT_TRUE(out == expected);
}

// A zeroed key-down table of 256 entries indexed by scan code, in the form CaptureBindingStep
// reads.
struct Keys {
    uint8_t down[256] = {};
};

// The arguments after the baseline are the hat angle (-1 where no hat takes part), the pad button
// mask and the key table. Only bits missing from the baseline count, so 0x50 without 0x10 leaves
// 0x40, stored as kind 1.
TEST(OptionCapture, StoresOnlyTheAddedButtonBits) {
    CaptureBaseline baseline;
    baseline.padButtons = 0x10;               // a button already held when the capture starts
    Keys keys;
    EXPECT_EQ(CaptureBindingStep(baseline, -1, 0x10, keys.down).outcome, CaptureOutcome::kWaiting);
    const CaptureStep step = CaptureBindingStep(baseline, -1, 0x10 | 0x40, keys.down);
    ASSERT_EQ(step.outcome, CaptureOutcome::kStored);
    EXPECT_EQ(step.binding.value, 0x40);
    EXPECT_EQ(step.binding.kind, 1);
}

// Letting go of 0x20 adds nothing and waits, yet pressing it again stores 0x20, so the release
// must have taken 0x20 out of the baseline. A hat at its baseline angle waits, and a new angle is
// stored as kind 0 with that angle.
TEST(OptionCapture, ReleasingAHeldButtonOrHatStoresNothing) {
    CaptureBaseline baseline;
    baseline.padButtons = 0x30;
    baseline.hatAngle = 9000;
    Keys keys;
    EXPECT_EQ(CaptureBindingStep(baseline, -1, 0x10, keys.down).outcome, CaptureOutcome::kWaiting);
    // The released button can now be bound by pressing it again.
    const CaptureStep again = CaptureBindingStep(baseline, -1, 0x30, keys.down);
    ASSERT_EQ(again.outcome, CaptureOutcome::kStored);
    EXPECT_EQ(again.binding.value, 0x20);
    CaptureBaseline hat;
    hat.hatAngle = 9000;
    EXPECT_EQ(CaptureBindingStep(hat, 9000, 0, keys.down).outcome, CaptureOutcome::kWaiting);
    const CaptureStep moved = CaptureBindingStep(hat, 18000, 0, keys.down);
    ASSERT_EQ(moved.outcome, CaptureOutcome::kStored);
    EXPECT_EQ(moved.binding.value, 18000);
    EXPECT_EQ(moved.binding.kind, 0);
}

// A key is stored as its table index rather than its scan code, with kind 2. The Enter held in the
// baseline is ignored, and when A and B are pressed together the earlier table index wins; Esc
// cancels even with other new keys down.
TEST(OptionCapture, KeysByTableIndexEscCancelsHeldKeysWait) {
    CaptureBaseline baseline;
    Keys keys;
    keys.down[0x1C] = 1;                      // Enter that opened the capture, still held
    baseline.keysDown[0x1C] = 1;
    EXPECT_EQ(CaptureBindingStep(baseline, -1, 0, keys.down).outcome, CaptureOutcome::kWaiting);
    keys.down[0x1E] = 1;                      // A: table index 64
    keys.down[0x30] = 1;                      // B: table index 65, later in the table
    CaptureStep step = CaptureBindingStep(baseline, -1, 0, keys.down);
    ASSERT_EQ(step.outcome, CaptureOutcome::kStored);
    EXPECT_EQ(step.binding.value, 64);
    EXPECT_EQ(step.binding.kind, 2);

    keys.down[0x01] = 1;                      // Esc wins over every other key
    EXPECT_EQ(CaptureBindingStep(baseline, -1, 0, keys.down).outcome, CaptureOutcome::kCancelled);
}

}  // namespace
