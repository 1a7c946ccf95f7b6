// The editor's fields: which frame a click hits and how typed text is stored.
#include <gtest/gtest.h>

#include <string>

#include "kit/text_encoding.h"
#include "menus/song_info_editor.h"

namespace {

// Each case is a pointer position and the field EditorFieldAt should give, with 0 for no field:
// (582, 133) still hits field 1, while (583, 125) is already outside it.
TEST(SongInfoEditor, ClicksSelectTheFieldUnderThePointer) {
    const struct {
        int x, y, field;
    } cases[] = {{60, 125, 1}, {582, 133, 1}, {583, 125, 0}, {60, 170, 2}, {100, 300, 5}, {150, 340, 6},
                 {150, 360, 7}, {150, 380, 8}, {300, 340, 9}, {300, 360, 10}, {300, 380, 11}, {200, 360, 0},
                 {30, 5, 0}};
    for (const auto& c : cases) EXPECT_EQ(EditorFieldAt(c.x, c.y), c.field) << c.x << "," << c.y;
}

TEST(SongInfoEditor, StoresTextsCutToTheBufferAndRadarValuesClamped) {
    SongEntry song;
    // Field 7 writes radar slot 1 of chart 13 (and field 11 slot 5), so "5000" reads back clamped
    // to 1000.
    StoreEditorField(song, 13, 7, "5000");
    EXPECT_EQ(RadarOf(song, 13).values[1], 1000);
    StoreEditorField(song, 13, 11, "");
    EXPECT_EQ(RadarOf(song, 13).values[5], 0);
    EXPECT_EQ(RadarOf(song, 9).values[1], 0) << "only the current chart's radar changes";

    // 200 double-byte characters: 400 Shift_JIS bytes, cut to whole characters within 255 bytes.
    std::string longTitle;
    for (int i = 0; i < 200; ++i) longTitle += "曲";
    StoreEditorField(song, 13, 1, longTitle);
    // 254 bytes is 127 two-byte characters; a 128th would need 256, over the 255 limit.
    EXPECT_EQ(Utf8ToCp932(song.title).size(), 254u);
    StoreEditorField(song, 13, 3, "150-180");
    EXPECT_EQ(song.bpmText, "150-180");
    // The field shows the clamped value, not the typed "5000".
    EXPECT_EQ(EditorFieldText(song, 13, 7), "1000");
    EXPECT_EQ(EditorFieldText(song, 13, 3), "150-180");
}

}  // namespace
