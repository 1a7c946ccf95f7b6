// Text drawing and measuring with the installed Japanese fonts, and text entry with its byte limits
// measured on the Shift_JIS form.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "kit/text_encoding.h"
#include "tests/kit/frame_test_util.h"

namespace {

using frame_test::HeadlessKit;
using frame_test::Rgb;
using frame_test::ScreenPixel;

// Opening the file for reading serves as the existence check, so an unreadable file counts as
// missing.
bool PathExistsForTest(const std::string& path) { return std::ifstream(path).good(); }

// Each test starts with a headless kit whose back buffer is the draw target and has been cleared.
class TextTest : public HeadlessKit {};

// The minimums start far above any screen coordinate and the maximums at -1, so when nothing
// matches, maxX stays below minX.
struct Ink {
    int pixels = 0;
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

// Scans the half-open rectangle [x1, x2) by [y1, y2) and counts only exact RGB matches.
// ScreenPixel drops the top byte, and blended edge pixels of another shade are not counted.
Ink InkIn(int x1, int y1, int x2, int y2, uint32_t colour) {
    Ink ink;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (ScreenPixel(x, y) == colour) {
                ++ink.pixels;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

// The ink must start at or after the draw point (100, 50), stay within the measured width plus one
// pixel, and fit in 16 rows, which the default size of 12 allows.
TEST_F(TextTest, DefaultFontDrawsAtItsPointAndMeasuresItsWidth) {
    const int width = KitTextWidth("Please Hit Any Key");
    EXPECT_GT(width, 60);
    EXPECT_GT(KitTextWidth("Please Hit Any Key!!"), width);
    EXPECT_EQ(KitTextWidth(""), 0);
    KitDrawText(100, 50, "Please Hit Any Key", KitColor(255, 0, 0));
    const Ink ink = InkIn(0, 0, 640, 480, Rgb(255, 0, 0));
    EXPECT_GT(ink.pixels, 50);
    EXPECT_GE(ink.minX, 100);
    EXPECT_LE(ink.maxX, 100 + width + 1);
    EXPECT_GE(ink.minY, 50);
    EXPECT_LT(ink.maxY, 50 + 16) << "size 12 by default";
}

// The scan starts at x = 10 plus the width of "A", so only ink from the "_" is counted. Thickness
// -1 is passed for each of the three types.
TEST_F(TextTest, LowLinesShowInEveryFontType) {
    // The Japanese faces place "_" below their descent; it must still be drawn ("OVER_THEORETICAL_SEC").
    for (const int type : {0, 2, 3}) {
        KitClearScreen();
        const int font = CreateFontToHandle(nullptr, 14, -1, type);
        KitDrawTextFont(10, 10, "A_", KitColor(255, 255, 255), font);
        const int underscoreX = 10 + KitTextWidthFont("A", font);
        const Ink ink = InkIn(underscoreX, 0, 80, 60, Rgb(255, 255, 255));
        EXPECT_GT(ink.pixels, 3) << "font type " << type;
        KitFreeFont(font);
    }
}

// Setting size 12 again must restore the exact first width, so the size applies to every later
// call rather than being fixed when the font is first used.
TEST_F(TextTest, FontSizeChangesTheDefaultFont) {
    const int small = KitTextWidth("ABCDEF");
    KitSetFontSize(28);
    const int large = KitTextWidth("ABCDEF");
    KitSetFontSize(12);
    EXPECT_GT(large, small * 2);
    EXPECT_EQ(KitTextWidth("ABCDEF"), small);
}

// The empty face name is checked alongside the four named faces. Each must yield a handle and draw
// more than 80 white pixels for four characters at size 20.
TEST_F(TextTest, JapaneseFacesRenderJapaneseText) {
    for (const char* face : {"", "HG創英角ｺﾞｼｯｸUB", "HGSｺﾞｼｯｸM", "ＭＳ ゴシック", "ＭＳ 明朝"}) {
        SCOPED_TRACE(face);
        KitClearScreen();
        const int font = CreateFontToHandle(face, 20, 9, 2);
        ASSERT_NE(font, -1);
        EXPECT_GT(KitTextWidthFont("平均密度", font), 60);
        KitDrawTextFont(10, 10, "平均密度", KitColor(255, 255, 255), font);
        EXPECT_GT(InkIn(0, 0, 200, 60, Rgb(255, 255, 255)).pixels, 80);
        KitFreeFont(font);
    }
}

// The same edge colour is passed to both handles. The type 0 font must draw no blue at all, while
// the type 1 font with edge 2 draws blue around the text and still shows white glyph pixels.
TEST_F(TextTest, EdgedFontsDrawTheEdgeColourAroundTheText) {
    const int plain = CreateFontToHandle(nullptr, 20, 6, 0);
    const int edged = CreateFontToHandle(nullptr, 20, 6, 1, 2);
    KitDrawTextFont(10, 10, "EDGE", KitColor(255, 255, 255), plain, KitColor(0, 0, 255));
    KitDrawTextFont(10, 60, "EDGE", KitColor(255, 255, 255), edged, KitColor(0, 0, 255));
    EXPECT_EQ(InkIn(0, 0, 200, 50, Rgb(0, 0, 255)).pixels, 0);
    EXPECT_GT(InkIn(0, 50, 200, 110, Rgb(0, 0, 255)).pixels, 50);
    EXPECT_GT(InkIn(0, 50, 200, 110, Rgb(255, 255, 255)).pixels, 30);
}

// The wide line is scaled 2.0 across and 1.0 down. The two lines are split at y = 35, and their
// inked spans must differ by a factor of two within 4 pixels.
TEST_F(TextTest, ScaledTextIsScaled) {
    KitDrawTextScaled(10, 10, 2.0, 1.0, "WWWW", KitColor(255, 255, 255));
    KitDrawText(10, 40, "WWWW", KitColor(255, 255, 255));
    const Ink wide = InkIn(0, 0, 640, 35, Rgb(255, 255, 255));
    const Ink normal = InkIn(0, 35, 640, 80, Rgb(255, 255, 255));
    const int wideWidth = wide.maxX - wide.minX, normalWidth = normal.maxX - normal.minX;
    EXPECT_NEAR(wideWidth, 2 * normalWidth, 4);
}

// The game registers its own font file; its family name then selects it instead of the fallback face.
TEST_F(TextTest, RegisteredFontFileServesItsFamilyName) {
    // The handle is created before the file is registered. Its width changing after registration
    // and returning after unregistration shows that the face is resolved when the text is
    // measured, not when the handle is made.
    const std::string source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!PathExistsForTest(source)) GTEST_SKIP() << "no second font family installed";
    const std::string dir = frame_test::MakeTempFolder("font");
    const std::string file = dir + "/cinecaption227.ttf";
    ASSERT_EQ(std::system(("cp '" + source + "' '" + file + "'").c_str()), 0);
    const int font = CreateFontToHandle("DejaVu Sans", 20, 6, 2);
    const int fallbackWidth = KitTextWidthFont("WWWWiiii", font);
    EXPECT_FALSE(KitRegisterFontFile((dir + "/missing.ttf").c_str()));
    ASSERT_TRUE(KitRegisterFontFile(file.c_str()));
    const int ownWidth = KitTextWidthFont("WWWWiiii", font);
    EXPECT_NE(ownWidth, fallbackWidth);
    KitUnregisterFontFile(file.c_str());
    EXPECT_EQ(KitTextWidthFont("WWWWiiii", font), fallbackWidth);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The rows SDL_ttf itself inks for the text, from its own picture of the line: the first and the
// last, counted from the top of that picture (where the kit draws at y).
struct InkRows {
    int first = -1;
    int last = -1;
};
// Draws the text with SDL_ttf directly as a reference. Blended (smooth) output counts any alpha
// above zero, while Solid output counts alpha from 128 up. On any failure it returns both rows as
// -1.
InkRows RowsInkedBySdlTtf(const std::string& path, int size, bool bold, bool smooth, const char* text) {
    InkRows rows;
    // SDL_ttf is started and stopped here only if it was not already running, so the kit's own
    // SDL_ttf state is left as it was.
    const bool started = TTF_WasInit() != 0;
    if (!started && TTF_Init() != 0) return rows;
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (font != nullptr) {
        if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = smooth ? TTF_RenderUTF8_Blended(font, text, white) : TTF_RenderUTF8_Solid(font, text, white);
        // Converting to ARGB8888 puts alpha in the top byte whatever format the renderer returned,
        // including the palette surface from Solid.
        SDL_Surface* argb = s != nullptr ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        for (int y = 0; argb != nullptr && y < argb->h; ++y) {
            // Rows are addressed by pitch because a row can be wider in bytes than width times
            // four.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                const uint32_t alpha = row[x] >> 24;
                if (smooth ? alpha > 0 : alpha >= 128) {
                    if (rows.first < 0) rows.first = y;
                    rows.last = y;
                    // One inked pixel is enough to mark the row, so the scan moves to the next
                    // row.
                    break;
                }
            }
        }
        if (argb != nullptr) SDL_FreeSurface(argb);
        if (s != nullptr) SDL_FreeSurface(s);
        TTF_CloseFont(font);
    }
    if (!started) TTF_Quit();
    return rows;
}

// Every font and size the screens use, with the file its face is drawn from: the default face and
// "ＭＳ ゴシック" from fixed-pitch IPA Gothic, the HG faces from the proportional one (bold from
// thickness 7 or the "UB" weight), the private caption face from its registered file.
TEST_F(TextTest, DescendersKeepEveryInkedRowInEveryFontTheGameUses) {
    const std::string gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    const std::string pgothic = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
    if (!PathExistsForTest(gothic) || !PathExistsForTest(pgothic)) GTEST_SKIP() << "IPA Gothic is not installed";
    const std::string dir = frame_test::MakeTempFolder("descenders");
    const std::string caption = dir + "/cinecaption227.ttf";
    // The caption face is a copy of proportional IPA Gothic under its own name, so its reference
    // rows come from that same copy.
    ASSERT_EQ(std::system(("cp '" + pgothic + "' '" + caption + "'").c_str()), 0);
    ASSERT_TRUE(KitRegisterFontFile(caption.c_str()));
    struct FontUse {
        const char* face;   // nullptr: the default font set to this face
        bool handle;
        std::vector<int> sizes;
        int thickness, type, edge;
        std::string file;
        bool bold;
    };
    // Each entry holds the face, the handle or default-font path, the sizes, thickness, type,
    // edge, reference file and the bold flag. Types 2 and up are compared against the blended
    // rendering, and lower types against the thresholded one.
    const std::vector<FontUse> uses = {
        {"", false, {6, 10, 12, 13, 14, 16, 18, 20, 24, 26, 28}, 6, 0, 1, gothic, false},
        {"HG創英角ｺﾞｼｯｸUB", false, {10, 12}, 9, 2, 1, pgothic, true},
        {"", true, {9, 13, 14, 15, 17, 20, 25, 28, 56}, 6, 2, 1, gothic, false},
        {"", true, {9, 13, 14}, 30, 3, 1, gothic, true},
        {"HGSｺﾞｼｯｸM", true, {13, 16}, 9, 3, 1, pgothic, true},
        {"HG創英角ｺﾞｼｯｸUB", true, {16, 17, 20}, 9, 3, 1, pgothic, true},
        {"しねきゃぷしょん", true, {35}, 9, 3, 1, caption, true},
    };
    constexpr int kX = 20, kY = 100;
    for (const FontUse& use : uses) {
        for (const int size : use.sizes) {
            SCOPED_TRACE(std::string(use.face) + (use.handle ? " handle" : " default font") + " size " +
                         std::to_string(size) + " type " + std::to_string(use.type));
            KitClearScreen();
            int font = -1;
            if (use.handle) {
                font = CreateFontToHandle(use.face, size, use.thickness, use.type, use.edge);
                // The edge is drawn black, which the nonzero scan below does not count, so only
                // glyph rows are compared.
                KitDrawTextFont(kX, kY, "gjpqy", KitColor(255, 255, 255), font, KitColor(0, 0, 0));
            } else {
                KitSetFontFace(use.face);
                KitSetFontSize(size);
                KitSetFontThickness(use.thickness);
                KitSetFontType(use.type);
                KitDrawText(kX, kY, "gjpqy", KitColor(255, 255, 255));
            }
            int first = -1, last = -1;
            // Finds the first and last screen rows holding any nonzero pixel.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if (ScreenPixel(x, y) != 0) {
                        if (first < 0) first = y;
                        last = y;
                        break;
                    }
            const InkRows expected = RowsInkedBySdlTtf(use.file, size, use.bold, use.type >= 2, "gjpqy");
            ASSERT_GE(expected.first, 0);
            // The kit places the top of SDL_ttf's picture at y. If the reference inks rows 3 to
            // 22, the screen must show ink from row 103 to row 122, and a smaller last row means
            // descenders were clipped.
            EXPECT_EQ(first, kY + expected.first);
            EXPECT_EQ(last, kY + expected.last) << "rows lost at the bottom: " << kY + expected.last - last;
            if (font != -1) KitFreeFont(font);
        }
    }
    // Puts the default font back to face "", size 12, thickness 6 and type 0 so that later tests
    // see the starting settings.
    KitSetFontFace("");
    KitSetFontSize(12);
    KitSetFontThickness(6);
    KitSetFontType(0);
    KitUnregisterFontFile(caption.c_str());
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Both an invalid handle (-1) and an unallocated one (999) must draw nothing, and measuring with
// -1 gives 0.
TEST_F(TextTest, FailedFontHandleDrawsNothing) {
    KitDrawTextFont(10, 10, "X", KitColor(255, 255, 255), -1);
    KitDrawTextFont(10, 10, "X", KitColor(255, 255, 255), 999);
    EXPECT_EQ(InkIn(0, 0, 100, 50, Rgb(255, 255, 255)).pixels, 0);
    EXPECT_EQ(KitTextWidthFont("X", -1), 0);
}

// ---- Text entry ----

class TextEntryTest : public HeadlessKit {};

// A step either types UTF-8 text or presses and releases one key.
struct EntryStep {
    enum Kind { Type, Key } kind;
    std::string text;
    int key = 0;
};

// The four limits are passed to KitMakeTextInput in this order. The last three fields are the
// expected text, the cursor in UTF-8 bytes and the state.
struct EntryCase {
    const char* name;
    int maxBytes, cancel, singleByte, digits;
    std::vector<EntryStep> steps;
    std::string text;
    int cursor;
    int state;
};

EntryStep T(const std::string& s) { return {EntryStep::Type, s, 0}; }
EntryStep K(int key) { return {EntryStep::Key, "", key}; }

TEST_F(TextEntryTest, EditingFollowsKeysAndLimits) {
    // Limits count Shift_JIS bytes, while the cursor counts UTF-8 bytes. "あい" is 4 Shift_JIS
    // bytes, and adding "う" would make 6, over the limit of 5, so the cursor is 6. A half-width
    // kana is 1 byte in Shift_JIS but 3 in UTF-8, so three fit in a limit of 3 with the cursor at
    // 9. State 1 follows Enter and blocks further typing; state 2 follows Esc only when cancelling
    // is allowed.
    const std::vector<EntryCase> cases = {
        {"typing", 50, 0, 0, 0, {T("abc")}, "abc", 3, 0},
        {"limit counts Shift_JIS bytes", 5, 0, 0, 0, {T("あいう")}, "あい", 6, 0},
        {"half-width kana is one byte", 3, 0, 0, 0, {T("ｱｲｳｴ")}, "ｱｲｳ", 9, 0},
        {"backspace removes a whole character", 50, 0, 0, 0, {T("aあ"), K(KitKey::Backspace)}, "a", 1, 0},
        {"left then insert", 50, 0, 0, 0, {T("ac"), K(KitKey::Left), T("b")}, "abc", 2, 0},
        {"home, delete, end", 50, 0, 0, 0, {T("xyz"), K(KitKey::Home), K(KitKey::Delete), K(KitKey::End), T("!")},
         "yz!", 3, 0},
        {"digits only", 50, 0, 1, 1, {T("1a2あ3")}, "123", 3, 0},
        {"single byte only", 50, 0, 1, 0, {T("aあb")}, "ab", 2, 0},
        {"enter confirms and ends typing", 50, 0, 0, 0, {T("ok"), K(KitKey::Enter), T("more")}, "ok", 2, 1},
        {"esc cancels when allowed", 50, 1, 0, 0, {T("no"), K(KitKey::Esc)}, "no", 2, 2},
        {"esc is ignored otherwise", 50, 0, 0, 0, {T("no"), K(KitKey::Esc), T("!")}, "no!", 3, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int input = KitMakeTextInput(c.maxBytes, c.cancel, c.singleByte, c.digits);
        ASSERT_NE(input, -1);
        KitActivateTextInput(input);
        for (const EntryStep& step : c.steps) {
            if (step.kind == EntryStep::Type) {
                kitf::InputText(step.text);
            } else {
                // Each key goes through as a press and then a release, the way a real keystroke
                // arrives.
                kitf::InputKeyEvent(step.key, true, false);
                kitf::InputKeyEvent(step.key, false, false);
            }
        }
        EXPECT_EQ(KitGetInputText(input), c.text);
        EXPECT_EQ(KitInputCursor(input), c.cursor);
        EXPECT_EQ(KitTextInputState(input), c.state);
        KitFreeTextInput(input);
    }
}

// Activating -1 leaves no input active, so "y" reaches neither input.
TEST_F(TextEntryTest, OnlyTheActiveInputReceivesText) {
    const int a = KitMakeTextInput(50, 0, 0, 0);
    const int b = KitMakeTextInput(50, 0, 0, 0);
    KitActivateTextInput(b);
    kitf::InputText("x");
    KitActivateTextInput(-1);
    kitf::InputText("y");
    EXPECT_EQ(KitGetInputText(a), "");
    EXPECT_EQ(KitGetInputText(b), "x");
}

// Each of these characters takes 2 Shift_JIS bytes, so a limit of 6 keeps three of them. The caret
// lands after their 9 UTF-8 bytes.
TEST_F(TextEntryTest, SetTextIsCutToTheLimitAndPutsTheCaretAtTheEnd) {
    const int input = KitMakeTextInput(6, 0, 0, 0);
    KitSetInputText(input, "曲名テスト");
    EXPECT_EQ(KitGetInputText(input), "曲名テ");
    EXPECT_EQ(KitInputCursor(input), 9);
    EXPECT_LE(Utf8ToCp932(KitGetInputText(input)).size(), 6u);
}

// Text being composed stays outside the input, and a Backspace during composition leaves the
// committed text alone. A composition cursor of 2 characters is reported as 6 UTF-8 bytes.
// Committing text ends the composition and appends it.
TEST_F(TextEntryTest, CompositionIsReportedInBytesUntilCommitted) {
    const int input = KitMakeTextInput(50, 0, 0, 0);
    KitActivateTextInput(input);
    kitf::InputText("新");
    kitf::InputComposition("きょく", 2);
    kitf::InputKeyEvent(KitKey::Backspace, true, false);   // the input method's key while composing
    kitf::InputKeyEvent(KitKey::Backspace, false, false);
    EXPECT_EQ(KitGetInputText(input), "新");
    KitImeState ime = KitImeData();
    EXPECT_TRUE(ime.composing);
    EXPECT_EQ(ime.composition, "きょく");
    EXPECT_EQ(ime.cursor, 6);
    kitf::InputText("曲");
    ime = KitImeData();
    EXPECT_FALSE(ime.composing);
    EXPECT_EQ(KitGetInputText(input), "新曲");
}

}  // namespace
