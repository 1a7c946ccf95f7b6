// The skin: the manifest's rules, and the generated img/ and KD/ folders checked against it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "gen/skin/manifest.h"
#include "gen/skin/painters.h"

namespace {

// A file that cannot be opened yields an empty string rather than an error; binary mode keeps CRLF
// line endings as they are.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manifest file is read and parsed again on every call, so each test sees the file as it is on
// disk.
SkinManifest SourceManifest() { return ParseSkinManifest(ReadText(SKIN_MANIFEST_FILE)); }

// Width and height from a PNG's IHDR chunk; false when the file is missing or not a PNG.
bool PngSize(const std::filesystem::path& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    // The first 24 bytes cover the 8-byte signature, the 4-byte length and 4-byte type of the
    // first chunk, and IHDR's width and height.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The first chunk's type is at bytes 12 to 15; a PNG must start with IHDR, so anything else
    // fails.
    if (!std::equal(signature, signature + 8, header) || std::string(header + 12, header + 16) != "IHDR") return false;
    // PNG stores integers big-endian, so the four bytes are joined most significant first.
    auto be32 = [&](int at) {
        return int(uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
                   uint32_t(header[at + 3]));
    };
    // Width sits at offset 16 and height at offset 20, right after the chunk type.
    width = be32(16);
    height = be32(20);
    return true;
}

// Share of pixels in a rectangle that are not the keyed black.
double DrawnShare(cairo_surface_t* surface, int x0, int y0, int w, int h) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int drawn = 0;
    for (int y = y0; y < y0 + h; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row's start is found
        // from it, not from x.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        // The top byte is masked off because RGB24 leaves it unused; any pixel whose red, green or
        // blue is not zero counts as drawn.
        for (int x = x0; x < x0 + w; ++x) drawn += (row[x] & 0xFFFFFF) != 0;
    }
    // The result is a fraction from 0 to 1 of the rectangle's pixels.
    return double(drawn) / (w * h);
}

}  // namespace

TEST(SkinManifest, RejectsMalformedLines) {
    struct Case {
        const char* what;
        const char* text;
        const char* errorPart;
    };
    // A line holds seven tab-separated fields: name, width, height, columns, rows, cells and
    // description; columns must divide the width, rows the height, and cells may not exceed
    // columns times rows.
    const Case cases[] = {
        {"too few fields", "a.png\t10\t10\t1\t1\tnote\n", "7 tab-separated"},
        {"width not a number", "a.png\tten\t10\t1\t1\t1\tnote\n", "bad name or number"},
        {"zero height", "a.png\t10\t0\t1\t1\t1\tnote\n", "bad name or number"},
        {"columns do not divide the width", "a.png\t100\t10\t3\t1\t3\tnote\n", "does not divide"},
        {"rows do not divide the height", "a.png\t10\t100\t1\t7\t7\tnote\n", "does not divide"},
        {"more cells than the grid", "a.png\t20\t20\t2\t2\t5\tnote\n", "more cells"},
        {"name listed twice", "a.png\t10\t10\t1\t1\t1\tx\nb.png\t1\t1\t1\t1\t1\ty\na.png\t10\t10\t1\t1\t1\tz\n",
         "line 3: a.png is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SkinManifest manifest = ParseSkinManifest(c.text);
        // Each case checks only that its fragment appears somewhere in the error text; a duplicate
        // is reported on the line of its second listing.
        EXPECT_NE(manifest.error.find(c.errorPart), std::string::npos) << manifest.error;
    }
}

TEST(SkinManifest, ReadsCellGridsAndSkipsComments) {
    // The comment line, the blank line and the CRLF endings are all skipped, and the description
    // keeps its spaces and comma.
    const SkinManifest manifest =
        ParseSkinManifest("# comment\r\n\r\ncall2.png\t352\t704\t2\t4\t7\trank pictures, 176x176\r\n");
    ASSERT_EQ(manifest.error, "");
    ASSERT_EQ(manifest.images.size(), 1u);
    const SkinImage& image = manifest.images[0];
    EXPECT_EQ(image.name, "call2.png");
    // The cell size is the image size over the grid: 352 / 2 = 176 wide and 704 / 4 = 176 high.
    EXPECT_EQ(image.CellWidth(), 176);
    EXPECT_EQ(image.CellHeight(), 176);
    EXPECT_EQ(image.cells, 7);
    EXPECT_EQ(image.description, "rank pictures, 176x176");
}

TEST(SkinManifest, GeneratorCarriesTheSourceManifestAndPaintsEveryEntry) {
    const SkinManifest source = SourceManifest();
    ASSERT_EQ(source.error, "");
    // The text built into the generator must match the source manifest byte for byte; any edit to
    // the file needs a rebuilt generator.
    EXPECT_EQ(std::string(BuiltInSkinManifestText()), ReadText(SKIN_MANIFEST_FILE))
        << "the generator was built from an older manifest";
    // Each entry needs a painter found by its name, or the generator could not make that image.
    for (const SkinImage& image : source.images) EXPECT_TRUE(FindSkinPainter(image.name)) << image.name;
}

// Cell sizes the game passes when it cuts these sheets; a manifest edit must not drift from them.
TEST(SkinManifest, SheetsHaveTheCellsTheScreensCut) {
    struct Sheet {
        const char* name;
        int cells, columns, rows, cellWidth, cellHeight;
    };
    const Sheet sheets[] = {
        {"long.png", 5, 5, 1, 24, 10},          {"explo.png", 5, 5, 1, 60, 60},
        {"perfect.png", 12, 12, 1, 150, 90},    {"great.png", 12, 12, 1, 150, 90},
        {"good.png", 5, 5, 1, 150, 70},         {"poor.png", 6, 6, 1, 150, 60},
        {"miss.png", 6, 6, 1, 150, 60},         {"SkillPColor.png", 585, 39, 15, 15, 20},
        {"skillcolor.png", 585, 39, 15, 8, 16}, {"PlayLv.png", 4, 1, 4, 152, 30},
        {"PlayLvGB.png", 2, 1, 2, 37, 11},      {"PlayLvNum.png", 11, 11, 1, 27, 26},
        {"PlayLvNumS.png", 11, 11, 1, 17, 16},  {"rgbyp.png", 5, 5, 1, 7, 8},
        {"font.png", 10, 10, 1, 31, 63},        {"fontG.png", 10, 10, 1, 31, 63},
        {"fontY.png", 10, 10, 1, 31, 63},       {"fontR.png", 10, 10, 1, 31, 63},
        {"fontsmall.png", 10, 10, 1, 14, 24},   {"combonumVX.png", 10, 10, 1, 32, 50},
        {"ScoreNum.png", 10, 10, 1, 16, 22},    {"call2.png", 7, 2, 4, 176, 176},
        {"menu_select.png", 5, 1, 5, 200, 39},  {"menu_notselect.png", 5, 1, 5, 200, 39},
        {"BscLv.png", 3, 1, 3, 145, 55},        {"MstLv.png", 3, 1, 3, 145, 55},
        {"edit.png", 2, 1, 2, 70, 10},          {"option.png", 2, 1, 2, 85, 10},
        {"Help.png", 2, 1, 2, 85, 10},          {"DecideLv.png", 4, 1, 4, 88, 50},
        {"DecideNum.png", 12, 12, 1, 16, 28},   {"DecideNumS.png", 12, 12, 1, 7, 12},
        {"numsmall.png", 13, 13, 1, 10, 20},    {"numsmallskill.png", 13, 13, 1, 5, 10},
        {"rr.png", 16, 1, 16, 28, 10},          {"call.png", 5, 1, 5, 89, 20},
        {"pika.png", 5, 5, 1, 28, 170},
    };
    // A sheet absent from the manifest stops that sheet's trace with a failed assertion before its
    // fields are compared.
    const SkinManifest manifest = SourceManifest();
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const auto found = std::find_if(manifest.images.begin(), manifest.images.end(),
                                        [&](const SkinImage& image) { return image.name == sheet.name; });
        ASSERT_NE(found, manifest.images.end());
        EXPECT_EQ(found->cells, sheet.cells);
        EXPECT_EQ(found->columns, sheet.columns);
        EXPECT_EQ(found->rows, sheet.rows);
        EXPECT_EQ(found->CellWidth(), sheet.cellWidth);
        EXPECT_EQ(found->CellHeight(), sheet.cellHeight);
    }
}

// Every image name the game's code loads from img/ must be one the generator makes.
TEST(SkinManifest, ListsEveryImageTheGameLoads) {
    std::set<std::string> listed;
    for (const SkinImage& image : SourceManifest().images) listed.insert(image.name);
    // Only a literal that begins with img followed by one or two slashes or backslashes and ends
    // right after a name of letters, digits and underscores plus .png is matched; names built at
    // run time are not seen.
    const std::regex literal(R"re("img[/\\]{1,2}([A-Za-z0-9_]+\.png)")re");
    // main.png is picked from a song's folder, so it is not required in the manifest.
    const std::set<std::string> songFiles = {"main.png"};  // a song folder's own picture
    int scanned = 0;
    for (const char* folder : {"app", "play", "library", "menus", "classic", "tools", "update"}) {
        const std::filesystem::path root = std::filesystem::path(SOURCE_ROOT) / folder;
        // Folders that do not exist under SOURCE_ROOT are passed over.
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            ++scanned;
            const std::string text = ReadText(entry.path());
            for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
                const std::string name = (*m)[1];
                if (songFiles.count(name) == 0) {
                    EXPECT_EQ(listed.count(name), 1u) << entry.path() << " loads img/" << name;
                }
            }
        }
    }
    // Without this, a wrong SOURCE_ROOT would scan nothing and pass.
    EXPECT_GT(scanned, 0);
}

// The cell cuts written in the game's code (count, columns, rows, cell width, cell height) against the
// manifest, so a screen and the generator cannot disagree about a sheet.
TEST(SkinManifest, CellCutsInTheCodeMatchTheManifest) {
    std::map<std::string, SkinImage> listed;
    for (const SkinImage& image : SourceManifest().images) listed[image.name] = image;
    // Only calls whose name and all five numbers are literals match; a call with a variable or
    // expression in any of those places is not checked.
    const std::regex cut(
        R"re(KitLoadImageCells\(\s*"img[/\\]{1,2}([A-Za-z0-9_]+\.png)"\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))re");
    int cuts = 0;
    for (const char* folder : {"app", "play", "library", "menus", "classic", "tools"}) {
        const std::filesystem::path root = std::filesystem::path(SOURCE_ROOT) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadText(entry.path());
            for (std::sregex_iterator m(text.begin(), text.end(), cut), end; m != end; ++m) {
                const std::string name = (*m)[1];
                SCOPED_TRACE(entry.path().string() + ": " + name);
                ++cuts;
                const auto found = listed.find(name);
                // A cut of an image absent from the manifest ends the whole test at the first such
                // name.
                ASSERT_NE(found, listed.end());
                const SkinImage& image = found->second;
                EXPECT_EQ(std::stoi((*m)[2]), image.cells);
                EXPECT_EQ(std::stoi((*m)[3]), image.columns);
                EXPECT_EQ(std::stoi((*m)[4]), image.rows);
                EXPECT_EQ(std::stoi((*m)[5]), image.CellWidth());
                EXPECT_EQ(std::stoi((*m)[6]), image.CellHeight());
            }
        }
    }
    // The count of checked cuts goes into the test report; no minimum is asserted.
    RecordProperty("cuts", cuts);
}

TEST(GeneratedSkin, EveryImageHasItsSizeAndEveryCellIsDrawn) {
    const SkinManifest manifest = SourceManifest();
    ASSERT_EQ(manifest.error, "");
    // At least 100 entries guards against a truncated manifest passing with few images.
    ASSERT_GE(manifest.images.size(), 100u);
    const std::filesystem::path img = std::filesystem::path(SKIN_CONTENT_DIR) / "img";
    for (const SkinImage& image : manifest.images) {
        SCOPED_TRACE(image.name);
        int width = 0, height = 0;
        ASSERT_TRUE(PngSize(img / image.name, width, height)) << "missing or not a PNG";
        EXPECT_EQ(width, image.width);
        EXPECT_EQ(height, image.height);
        // Width and height must also split evenly into the grid, so every cell has the same
        // whole-pixel size.
        EXPECT_EQ(width % image.columns, 0);
        EXPECT_EQ(height % image.rows, 0);
        // A painter that drew outside its cells, or not at all, leaves a cell empty.
        cairo_surface_t* surface = cairo_image_surface_create_from_png((img / image.name).c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        // RGB24 carries no alpha channel; black serves as the key colour, which is why DrawnShare
        // counts non-black pixels.
        EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_RGB24) << "keyed images carry no alpha";
        for (int cell = 0; cell < image.cells; ++cell) {
            const int cw = image.CellWidth(), ch = image.CellHeight();
            // Cells run left to right, then down: in call2.png, 2 columns of 176, cell 5 is column
            // 5 % 2 = 1, row 5 / 2 = 2, at x 176, y 352; more than 1 per cent of its pixels must
            // be non-black.
            EXPECT_GT(DrawnShare(surface, (cell % image.columns) * cw, (cell / image.columns) * ch, cw, ch), 0.01)
                << "cell " << cell << " is empty";
        }
        // The surface from the PNG is released once its cells are checked.
        cairo_surface_destroy(surface);
    }
}

TEST(GeneratedSkin, JudgementWordsAnimateAcrossTheirCells) {
    // Neighbouring cells of the pop-in and fade must differ; a sheet of identical cells does not animate.
    for (const char* name : {"perfect.png", "great.png", "good.png", "poor.png", "miss.png"}) {
        SCOPED_TRACE(name);
        // The manifest is read again for each of the five names.
        const SkinManifest manifest = SourceManifest();
        const auto image = std::find_if(manifest.images.begin(), manifest.images.end(),
                                        [&](const SkinImage& i) { return i.name == name; });
        ASSERT_NE(image, manifest.images.end());
        cairo_surface_t* surface =
            cairo_image_surface_create_from_png((std::filesystem::path(SKIN_CONTENT_DIR) / "img" / name).c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        const int cw = image->CellWidth(), ch = image->CellHeight();
        // Cells are taken along the top row only, at y 0, which holds for these sheets because
        // each is one row of cells.
        const auto share = [&](int cell) { return DrawnShare(surface, cell * cw, 0, cw, ch); };
        EXPECT_NE(share(0), share(1));
        // Only the drawn share is compared, so the first two and the last two cells must differ in
        // how many non-black pixels they have.
        EXPECT_NE(share(image->cells - 2), share(image->cells - 1));
        cairo_surface_destroy(surface);
    }
}

TEST(GeneratedSkin, PrivateFontIsATrueTypeFile) {
    const std::string font = ReadText(std::filesystem::path(SKIN_CONTENT_DIR) / "KD" / "cinecaption227.ttf");
    // Fewer than four bytes, including the empty string from a missing file, stops the test before
    // the tag is read.
    ASSERT_GE(font.size(), 4u);
    const std::string magic = font.substr(0, 4);
    // A TrueType file begins with the version tag 00 01 00 00 or the four letters true; either is
    // accepted.
    EXPECT_TRUE(magic == std::string("\x00\x01\x00\x00", 4) || magic == "true") << "not a TrueType font";
}
