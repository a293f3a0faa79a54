// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/outside_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

TEST(OutsideText, ControlCharactersAreWrittenOutOrReplaced) {
    struct Row {
        const char* name;
        std::u16string text;
        std::u16string shown;
        std::u16string named;
    };
    const Row rows[] = {
        {"plain", u"树莓派 cat.jpg", u"树莓派 cat.jpg", u"树莓派 cat.jpg"},
        {"terminal title and clear", u"a\x1B]0;t\x07\x1B[2Jb", u"a\\x1B]0;t\\x07\\x1B[2Jb",
         u"a_]0;t__[2Jb"},
        {"zero, tab, CR, LF", std::u16string(u"x\0\t\r\ny", 6), u"x\\x00\\x09\\x0D\\x0Ay",
         u"x____y"},
        {"unit separator and DEL", u"\x1F\x7F", u"\\x1F\\x7F", u"__"},
        {"C1 edges", u"\u0080\u009B\u009F", u"\\x80\\x9B\\x9F", u"___"},
        {"neighbours pass", u" ~\u00A0\u00FF\u2028", u" ~\u00A0\u00FF\u2028",
         u" ~\u00A0\u00FF\u2028"},
        {"right-to-left override", u"a\u202Egpj.exe", u"a\\u202Egpj.exe", u"a_gpj.exe"},
        {"every bidirectional control", u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
         u"\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069", u"________"},
        {"bidirectional neighbours pass", u"\u2029\u202F\u2065\u206A", u"\u2029\u202F\u2065\u206A",
         u"\u2029\u202F\u2065\u206A"},
        {"backslash stays", u"\\x1B", u"\\x1B", u"\\x1B"},
        {"empty", u"", u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CStringW text{std::u16string(row.text)};
        EXPECT_EQ(U8(quillmoth::ShowableText(text)), U8(CStringW(std::u16string(row.shown))));
        EXPECT_EQ(quillmoth::NameableText(text).Str(), row.named);
    }
}

}  // namespace
