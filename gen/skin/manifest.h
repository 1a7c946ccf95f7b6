// The skin manifest: one record per image of img/ with its size and cell grid. Plain parsing, no drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SkinImage {
    std::string name;         // file name under img/
    int width = 0;            // whole sheet, pixels
    int height = 0;
    int columns = 1;          // cell grid
    int rows = 1;
    int cells = 1;            // cells in use, row by row
    std::string description;
    int CellWidth() const { return width / columns; }
    int CellHeight() const { return height / rows; }
};

struct SkinManifest {
    std::vector<SkinImage> images;
    std::string error;        // empty when every line parsed; else "line N: what is wrong"
};

// Lines: name TAB width TAB height TAB columns TAB rows TAB cells TAB description; "#" starts a comment line.
// A grid that does not divide the sheet, a cell count beyond the grid or a repeated name is an error.
SkinManifest ParseSkinManifest(std::string_view text);

// The manifest compiled into the generator.
std::string_view BuiltInSkinManifestText();
