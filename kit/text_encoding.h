// The one place where text changes encoding. Inside the program every text is UTF-8; every text
// file the game reads or writes is Shift_JIS (CP932) on disk. Byte limits and byte orders that the
// game defines on Shift_JIS texts are measured on the CP932 form through these helpers.
#pragma once

#include <string>
#include <string_view>

// CP932 bytes -> UTF-8. Invalid sequences become U+FFFD, never an error.
std::string Cp932ToUtf8(std::string_view cp932);
// UTF-8 -> CP932. Characters CP932 cannot hold become "?".
std::string Utf8ToCp932(std::string_view utf8);
bool IsValidUtf8(std::string_view text);
// A name from the file system: shown as UTF-8 when it is valid UTF-8, else decoded as CP932.
std::string FileNameToUtf8(std::string_view rawName);
// True when byte c starts a double-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// File names equal without regard to ASCII case. In a name that is not UTF-8 the second byte of a
// double-byte Shift_JIS character compares exactly (0x41..0x7A there is no letter).
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);
// True when every character of the UTF-8 text has a Shift_JIS (CP932) form.
bool FitsCp932(std::string_view utf8);
// Length of the longest prefix of cp932 that is at most maxBytes long and ends on a character boundary.
size_t Cp932PrefixLength(std::string_view cp932, size_t maxBytes);
// Cuts a UTF-8 text so that its CP932 form is at most maxBytes long, never inside a character.
std::string Utf8TruncateCp932Bytes(std::string_view utf8, size_t maxBytes);
