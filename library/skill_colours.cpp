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
    letters.loaded = true;
}

void DrawNamePlate(int x0, int y0, const std::string& nameCp932, const NamePlateLetters& letters) {
    if (!letters.loaded) return;
    const int length = static_cast<int>(nameCp932.size());
    for (int i = 0; i < length; ++i) {
        const int column = SkillLetterColumn(nameCp932[i]);
        if (column < 0) continue;
        KitDrawImage(x0 + 79 - (15 * length) / 2 + 15 * i, y0 + 28, letters.cells[column], 1);
    }
}
