// Translation of the texts a player reads, through GNU gettext. The sources hold every text in
// Japanese (UTF-8) as the game shows it; with English chosen, Tr gives the translation from the
// catalogue built from po/en.po, and with Japanese it gives its argument itself, byte for byte.
#pragma once

#include "lang/language.h"

#include <string>

// The catalogues' folder in the program folder, as scripts/layout.sh lays it out.
constexpr const char* kLocaleDir = "locale";

// Switches every later Tr to the language. localeDir (relative to the current folder, or
// absolute) holds en/LC_MESSAGES/plektoravx.mo. A missing catalogue leaves the texts untranslated.
void UseLanguage(Language language, const std::string& localeDir);
Language CurrentLanguage();

// The text in the current language. The result lives as long as the program.
const char* Tr(const char* japanese);

// The same for a text built at run time (a label from a table kept as std::string); a copy, since
// with Japanese the result would be the argument's own bytes.
std::string TrText(const std::string& japanese);

// printf into a text whose format is translated first: a message with numbers or names in it
// keeps one entry in the catalogue, and English may put them where its word order wants them.
std::string TrFormat(const char* japaneseFormat, ...) __attribute__((format(printf, 1, 2)));

// Where a text of fixed place starts: at japaneseX in Japanese, as laid out for the Japanese text,
// and centred on centreX in a translation, whose width differs.
int TranslatedTextX(int japaneseX, int centreX, int width);

// Marks a text for the catalogue where it is stored (a table); Tr translates it where it is shown.
#define TrMark(text) text
