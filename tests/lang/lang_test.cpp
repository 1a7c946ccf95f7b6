// The language of a first start, the lookup through the built catalogue, and LANGUAGE in set.conf.
#include <gtest/gtest.h>

#include <string>

#include "lang/tr.h"
#include "menus/settings.h"

namespace {

// The cases expect LC_ALL, LC_MESSAGES and LANG to be read in that order, with null and empty
// values skipped, and the first one left decides. That gives Japanese when none is set, for C,
// POSIX and C.UTF-8, and for a language part of exactly ja (jav_ID does not count), and English
// for every other language.
TEST(LanguageFromLocale, FirstSetVariableDecides) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::kJapanese},          // nothing set: as specified
        {"", "", "", Language::kJapanese},                          // empty counts as unset
        {nullptr, nullptr, "C", Language::kJapanese},
        {nullptr, nullptr, "POSIX", Language::kJapanese},
        {nullptr, nullptr, "C.UTF-8", Language::kJapanese},
        {nullptr, nullptr, "ja_JP.UTF-8", Language::kJapanese},
        {nullptr, nullptr, "ja", Language::kJapanese},
        {nullptr, nullptr, "en_US.UTF-8", Language::kEnglish},
        {nullptr, nullptr, "de_DE@euro", Language::kEnglish},      // any other language: English
        {nullptr, nullptr, "jav_ID", Language::kEnglish},          // Javanese is not Japanese
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::kEnglish},  // LC_ALL first
        {"", "fr_FR.UTF-8", "ja_JP.UTF-8", Language::kEnglish},    // then LC_MESSAGES
        {nullptr, "C", "en_US.UTF-8", Language::kJapanese},        // C wins when it is the first set
        {"ja_JP.eucJP", nullptr, "en_US.UTF-8", Language::kJapanese},
    };
    // The message writes - for a null variable, so a failing row of nulls can be told apart from
    // one with empty strings.
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// Only the exact lower-case codes parse, and each success writes its language through the
// reference; LanguageCode maps each language back to the code that parses to it.
TEST(LanguageCode, OnlyJaAndEn) {
    Language language = Language::kJapanese;
    EXPECT_TRUE(ParseLanguageCode("en", language));
    EXPECT_EQ(language, Language::kEnglish);
    EXPECT_TRUE(ParseLanguageCode("ja", language));
    EXPECT_EQ(language, Language::kJapanese);
    for (const char* bad : {"", "EN", "en_US", "fr", " en"}) EXPECT_FALSE(ParseLanguageCode(bad, language)) << bad;
    EXPECT_STREQ(LanguageCode(Language::kEnglish), "en");
    EXPECT_STREQ(LanguageCode(Language::kJapanese), "ja");
}

// Tr returns a char pointer, so EXPECT_EQ here compares addresses and proves that Japanese hands
// back the argument itself, while the English checks use EXPECT_STREQ to compare contents.
TEST(Tr, JapaneseIsTheTextItselfEnglishComesFromTheCatalogue) {
    const char* const japanese = "ハイスピードを設定します";
    UseLanguage(Language::kJapanese, PLEKTORA_LOCALE_DIR);
    EXPECT_EQ(Tr(japanese), japanese);   // the very bytes, not a copy
    UseLanguage(Language::kEnglish, PLEKTORA_LOCALE_DIR);
    EXPECT_STREQ(Tr(japanese), "Set the hi-speed (how fast the notes scroll)");
    EXPECT_STREQ(Tr("曲データがありません。"), "No songs found.");
    // A string the catalogue lacks comes back with the same contents in English.
    EXPECT_STREQ(Tr("not in the catalogue"), "not in the catalogue");
    UseLanguage(Language::kJapanese, PLEKTORA_LOCALE_DIR);
    EXPECT_EQ(Tr(japanese), japanese);
    EXPECT_EQ(CurrentLanguage(), Language::kJapanese);
}

// LANGUAGE is kept only for an exact-case key with a known code, and it is written back between
// NewVer and Name wherever it stood; an unknown or miscased line is dropped from both the field
// and the output.
TEST(SetFileText, LanguageKeptBesideTheName) {
    struct Case {
        std::string text;
        std::string language;   // as read
        std::string written;    // as written back
    };
    const Case cases[] = {
        {"NewVer=A\r\nName=P", "", "NewVer=A\r\nName=P"},
        {"NewVer=A\r\nName=P\r\nLANGUAGE=en", "en", "NewVer=A\r\nLANGUAGE=en\r\nName=P"},
        {"LANGUAGE=ja\r\nNewVer=A\r\nName=P", "ja", "NewVer=A\r\nLANGUAGE=ja\r\nName=P"},
        {"NewVer=A\r\nLANGUAGE=fr\r\nName=P", "", "NewVer=A\r\nName=P"},   // unknown: no choice yet
        {"NewVer=A\r\nlanguage=en\r\nName=P", "", "NewVer=A\r\nName=P"},   // keys are case-sensitive
    };
    for (const Case& c : cases) {
        const SetFile set = ParseSetFileText(&c.text);
        EXPECT_EQ(set.language, c.language) << c.text;
        // Name reads P in every case, whatever LANGUAGE line sits beside it.
        EXPECT_EQ(set.name, "P") << c.text;
        EXPECT_EQ(FormatSetFileText(set), c.written) << c.text;
    }
}

}  // namespace
