// The language codes and the first-start rule over the locale variables.
#include "lang/language.h"

const char* LanguageCode(Language language) { return language == Language::kEnglish ? "en" : "ja"; }

bool ParseLanguageCode(std::string_view code, Language& out) {
    if (code == "ja") {
        out = Language::kJapanese;
        return true;
    }
    if (code == "en") {
        out = Language::kEnglish;
        return true;
    }
    return false;
}

Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* locale = nullptr;
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) return Language::kJapanese;
    // The language is the part before the territory, codeset and modifier: "ja_JP.UTF-8" -> "ja".
    const std::string_view name(locale);
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (language == "C" || language == "POSIX" || language == "ja") return Language::kJapanese;
    return Language::kEnglish;
}
