// The skill tier of a total skill value and the player name plate drawn in the tier's letter
// colours. The tier and letter rules are plain; DrawNamePlate draws with the kit.
#pragma once

#include <cstdint>
#include <string>

// Tier 0..14 of a TotalSkill in hundredths of a point; picks the row of the letter sheets
// img/skillcolor.png (the skill summary) and img/SkillPColor.png (the name plate).
constexpr int SkillTier(int32_t totalSkill) {
    if (totalSkill < 200000) return totalSkill < 0 ? 0 : totalSkill / 100000;
    if (totalSkill < 800000) return (totalSkill - 100000) / 50000;
    return 14;
}

constexpr int kSkillLetterColumns = 39;  // A..Z, 0..9, "_", "-", "."
constexpr int kSkillLetterRows = 15;

// Column of a character in a letter sheet row, or -1 when the sheet has no letter for it.
constexpr int SkillLetterColumn(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    if (c == '_') return 36;
    if (c == '-') return 37;
    if (c == '.') return 38;
    return -1;
}

// The name as the plate shows it: the set file's Name (UTF-8) cut to its first 8 Shift_JIS bytes
// (bytes up to a zero byte), "NONAME" when that leaves nothing. Returned as Shift_JIS bytes.
std::string NamePlateName(const std::string& setFileNameUtf8);

// The letter cells of one tier row, loaded from img/SkillPColor.png (15 x 20 pixel cells).
struct NamePlateLetters {
    int cells[kSkillLetterColumns];
    int tier = 0;
    bool loaded = false;
};
// Loads the 585 cells once and keeps the row of the tier in letters.
void LoadNamePlateLetters(NamePlateLetters& letters, int tier);
// Draws the plate's letters with the base (x0, y0); the caller draws img/Name.png there first.
// nameCp932 comes from NamePlateName. A name with a character the sheet has no letter for (lower
// case, kana, kanji) is drawn whole with the font instead, in the tier's colours and the box the
// sheet's letters would take.
void DrawNamePlate(int x0, int y0, const std::string& nameCp932, const NamePlateLetters& letters);
