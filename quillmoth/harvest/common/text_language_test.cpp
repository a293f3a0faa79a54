// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/text_language.h"

#include <gtest/gtest.h>

namespace {

using quillmoth::LanguageOfLocale;
using quillmoth::TEXT_LANGUAGE_CHINESE;
using quillmoth::TEXT_LANGUAGE_ENGLISH;

TEST(TextLanguage, ChineseForChineseAndForNoLanguageEnglishForEveryOther) {
    struct Row {
        const char* locale;
        quillmoth::ENUM_TEXT_LANGUAGE language;
    };
    const Row rows[] = {
        {"", TEXT_LANGUAGE_CHINESE},
        {"C", TEXT_LANGUAGE_CHINESE},
        {"C.UTF-8", TEXT_LANGUAGE_CHINESE},
        {"POSIX", TEXT_LANGUAGE_CHINESE},
        {"zh_CN.UTF-8", TEXT_LANGUAGE_CHINESE},
        {"zh_TW", TEXT_LANGUAGE_CHINESE},
        {"zh@pinyin", TEXT_LANGUAGE_CHINESE},
        {"en_US.UTF-8", TEXT_LANGUAGE_ENGLISH},
        {"de_DE.UTF-8", TEXT_LANGUAGE_ENGLISH},
        {"ja", TEXT_LANGUAGE_ENGLISH},
        {"zhx_XX", TEXT_LANGUAGE_ENGLISH},  // a language code that only starts with zh
        {"Chinese", TEXT_LANGUAGE_ENGLISH},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(LanguageOfLocale(row.locale), row.language);
    }
}

}  // namespace
