// Name plate: the player name in the letter colours of the skill tier.
#include "library/skill_colours.h"

#include <array>
#include <cstring>

#include "kit/kit.h"
#include "kit/text_encoding.h"

std::string NamePlateName(const std::string& setFileNameUtf8) {
    std::string name = Utf8ToCp932(setFileNameUtf8);
    const size_t zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    if (name.size() > 8) name.resize(8);
    if (name.empty()) name = "NONAME";
    return name;
}

void LoadNamePlateLetters(NamePlateLetters& letters, int tier) {
    static std::array<int, kSkillLetterColumns * kSkillLetterRows> sheet{};
    static bool sheetLoaded = false;
    if (!sheetLoaded) {
        KitLoadImageCells("img/SkillPColor.png", kSkillLetterColumns * kSkillLetterRows, kSkillLetterColumns,
                          kSkillLetterRows, 15, 20, sheet.data());
        sheetLoaded = true;
    }
    const int row = tier < 0 ? 0 : (tier >= kSkillLetterRows ? kSkillLetterRows - 1 : tier);
    for (int i = 0; i < kSkillLetterColumns; ++i) letters.cells[i] = sheet[row * kSkillLetterColumns + i];
    letters.tier = row;
    letters.loaded = true;
}

namespace {

// The box of the sheet's letters: cells 15 x 20 from y0 + 28, centred on x0 + 79, 8 at most.
constexpr int kPlateCentreX = 79, kPlateTop = 28, kPlateCellWidth = 15, kPlateCellHeight = 20;
constexpr int kPlateWidth = 8 * kPlateCellWidth;
constexpr int kPlateFontSize = 17;

// The main colour of each tier row's letters in img/SkillPColor.png and of their outline, for a
// name the sheet cannot draw.
struct TierTextColour {
    uint8_t r, g, b;
    uint8_t edgeR, edgeG, edgeB;
};
constexpr TierTextColour kTierTextColours[kSkillLetterRows] = {
    {225, 225, 232, 10, 12, 36}, {150, 200, 255, 10, 12, 36}, {70, 130, 255, 10, 12, 36},
    {60, 220, 240, 10, 12, 36},  {70, 220, 100, 10, 12, 36},  {170, 230, 60, 10, 12, 36},
    {255, 230, 50, 10, 12, 36},  {255, 160, 40, 10, 12, 36},  {255, 70, 60, 10, 12, 36},
    {255, 110, 190, 10, 12, 36}, {190, 90, 255, 10, 12, 36},  {205, 127, 50, 40, 20, 60},
    {200, 208, 224, 40, 20, 60}, {255, 200, 40, 90, 50, 0},   {255, 220, 60, 60, 20, 90},
};

bool SheetDrawsWholeName(const std::string& nameCp932) {
    for (const char c : nameCp932)
        if (SkillLetterColumn(c) < 0) return false;
    return true;
}

// The panel's bold face, squeezed sideways (as the sheet squeezes its letters) when the name is
// wider than the eight cells, and centred in the box.
void DrawNamePlateText(int x0, int y0, const std::string& nameCp932, int tier) {
    const TierTextColour& c = kTierTextColours[tier < 0 ? 0 : (tier >= kSkillLetterRows ? kSkillLetterRows - 1 : tier)];
    const std::string text = Cp932ToUtf8(nameCp932);
    const int font = CreateFontToHandle("HG創英角ｺﾞｼｯｸUB", kPlateFontSize, 9, 3, 1);
    const int width = KitTextWidthFont(text.c_str(), font);
    const double scaleX = width > kPlateWidth ? static_cast<double>(kPlateWidth) / width : 1.0;
    const int drawnWidth = static_cast<int>(width * scaleX);
    const int y = y0 + kPlateTop + (kPlateCellHeight - KitFontLineHeight(font)) / 2;
    KitDrawTextFontScaled(x0 + kPlateCentreX - drawnWidth / 2, y, scaleX, 1.0, text.c_str(), KitColor(c.r, c.g, c.b),
                          font, KitColor(c.edgeR, c.edgeG, c.edgeB));
    KitFreeFont(font);
}

}  // namespace

void DrawNamePlate(int x0, int y0, const std::string& nameCp932, const NamePlateLetters& letters) {
    if (!letters.loaded) return;
    if (!SheetDrawsWholeName(nameCp932)) {
        DrawNamePlateText(x0, y0, nameCp932, letters.tier);
        return;
    }
    const int length = static_cast<int>(nameCp932.size());
    for (int i = 0; i < length; ++i) {
        const int column = SkillLetterColumn(nameCp932[i]);
        if (column < 0) continue;
        KitDrawImage(x0 + kPlateCentreX - (kPlateCellWidth * length) / 2 + kPlateCellWidth * i, y0 + kPlateTop,
                     letters.cells[column], 1);
    }
}
