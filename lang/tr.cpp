// GNU gettext behind Tr. The game never depends on the player's locale being installed: English
// uses the C.UTF-8 locale for messages (always present) with gettext's LANGUAGE list set to "en",
// which gettext honours for any locale but plain "C".
#include "lang/tr.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <unistd.h>

namespace {

constexpr const char* kDomain = "plektoravx";
Language g_language = Language::kJapanese;

}  // namespace

void UseLanguage(Language language, const std::string& localeDir) {
    g_language = language;
    if (language == Language::kJapanese) return;
    if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "C.utf8");
    setenv("LANGUAGE", LanguageCode(language), 1);
    // gettext resolves a relative folder at every lookup; the absolute one stays right.
    std::string dir = localeDir;
    if (!dir.empty() && dir[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) dir = std::string(cwd) + "/" + dir;
    }
    bindtextdomain(kDomain, dir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    // Setting the domain again drops gettext's cache of earlier lookups.
    textdomain(kDomain);
}

Language CurrentLanguage() { return g_language; }

std::string TrText(const std::string& japanese) { return Tr(japanese.c_str()); }

int TranslatedTextX(int japaneseX, int centreX, int width) {
    return g_language == Language::kJapanese ? japaneseX : centreX - width / 2;
}

std::string TrFormat(const char* japaneseFormat, ...) {
    const char* format = Tr(japaneseFormat);
    va_list args;
    va_start(args, japaneseFormat);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

const char* Tr(const char* japanese) {
    // gettext gives the catalogue's header for the empty text.
    if (g_language == Language::kJapanese || japanese == nullptr || japanese[0] == '\0') return japanese;
    return dgettext(kDomain, japanese);
}
