// Skin manifest parser.
#include "gen/skin/manifest.h"

#include <cstdlib>
#include <set>

namespace {

// Splits on every tab and keeps empty fields, so two adjacent tabs or a trailing tab still count
// towards the seven fields. A line with no tab gives a single field holding the whole line.
std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Accepts only a field whose whole text is a decimal number from 1 to 100000. Input such as
// "12px", "0" or "" fails because end must reach the terminator and the value must be positive.
// The cap also keeps the value within int before the cast.
bool ParsePositive(const std::string& field, int& out) {
    if (field.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (*end != '\0' || value <= 0 || value > 100000) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// Reads line by line and stops at the first bad line, with error set and the images read so far
// kept. lineNumber also counts blank and comment lines, so messages name the line as it stands in
// the text. Empty text gives no images and no error.
SkinManifest ParseSkinManifest(std::string_view text) {
    SkinManifest manifest;
    std::set<std::string> seen;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops a trailing CR, so text with CRLF endings parses the same as text with LF endings.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> fields = SplitTabs(line);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (fields.size() != 7) {
            manifest.error = where + "expected 7 tab-separated fields";
            return manifest;
        }
        SkinImage image;
        image.name = fields[0];
        image.description = fields[6];
        if (image.name.empty() || !ParsePositive(fields[1], image.width) || !ParsePositive(fields[2], image.height) ||
            !ParsePositive(fields[3], image.columns) || !ParsePositive(fields[4], image.rows) ||
            !ParsePositive(fields[5], image.cells)) {
            manifest.error = where + "bad name or number";
            return manifest;
        }
        // This keeps CellWidth and CellHeight exact. A 320x64 sheet with 10 columns and 2 rows
        // gives 32x32 cells, but 3 rows fail because 64 % 3 is 1.
        if (image.width % image.columns != 0 || image.height % image.rows != 0) {
            manifest.error = where + image.name + ": the cell grid does not divide the sheet";
            return manifest;
        }
        // Cells fill the grid row by row, so 10 columns by 2 rows admit at most 20 cells.
        if (image.cells > image.columns * image.rows) {
            manifest.error = where + image.name + ": more cells than the grid holds";
            return manifest;
        }
        // insert returns false in .second when the name is already in the set.
        if (!seen.insert(image.name).second) {
            manifest.error = where + image.name + " is listed twice";
            return manifest;
        }
        manifest.images.push_back(image);
    }
    return manifest;
}
