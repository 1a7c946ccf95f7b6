// The language of the game's texts: Japanese (the texts as written in the sources) or English
// (their translations in po/en.po). The choice rule is plain; the lookup lives in lang/tr.h.
#pragma once

#include <string>
#include <string_view>

enum class Language { kJapanese, kEnglish };

// The code kept in conf/set.conf: "ja" or "en".
const char* LanguageCode(Language language);
// "ja" or "en" give their language; anything else (an empty or unknown value) gives false.
bool ParseLanguageCode(std::string_view code, Language& out);

// The language of a first start, from the system locale as the C library reads it: the first of
// LC_ALL, LC_MESSAGES, LANG that is set and not empty names the locale. Any language but Japanese
// gives English; none set, "C" or "POSIX" (with any codeset, "C.UTF-8") give Japanese.
Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
