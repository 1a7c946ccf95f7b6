// Texts of community chart folders: their encoding is not fixed (UTF-8 with or without a BOM,
// Windows-1252, UTF-16 with a BOM), and song.ini strings may carry rich-text markup. Everything
// here returns UTF-8. No SDL here.
#pragma once

#include <string>
#include <string_view>

// A UTF-8 BOM is dropped; a UTF-16 BOM decodes UTF-16; valid UTF-8 stays; anything else is read
// as Windows-1252.
std::string CommunityTextToUtf8(std::string_view bytes);
// Drops markup such as <color=#00FF00> or </b>: a "<" up to the next ">" with no space right after "<".
std::string StripRichText(std::string_view text);
// ASCII lower case.
std::string LowerAsciiText(std::string_view text);
// Spaces and tabs off both ends.
std::string_view TrimBlanks(std::string_view text);
