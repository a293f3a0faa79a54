// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/html_entities.h"

#include <gtest/gtest.h>

using namespace quillmoth;

namespace quillmoth {
namespace {

// Runs DecodeHtmlEntities over one table of input and expected text. Rows whose expected text
// equals the input pin what must pass unchanged, such as an unknown name or a number that is no
// code point. The comparison is byte for byte in UTF-8, so &#26641; has to come out as the three
// bytes E6 A0 91.
TEST(DecodeHtmlEntities, References) {
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"named", "&quot;&amp;&apos;&lt;&gt;", "\"&'<>"},
        {"one pass", "&amp;quot; &amp;amp;", "&quot; &amp;"},
        {"decimal and hex", "&#39;&#x27;&#X41;&#26641;&#x1F600;",
         "''A\xE6\xA0\x91\xF0\x9F\x98\x80"},
        {"leading zeros", "&#00039;", "'"},
        {"unknown name kept", "&nbsp;&copy;&Quot;", "&nbsp;&copy;&Quot;"},
        {"without its semicolon", "a &amp b &#39 c", "a &amp b &#39 c"},
        {"semicolon too far away", "&#0000000000039;", "&#0000000000039;"},
        {"not a code point", "&#0;&#xD800;&#x110000;&#99999999999;&#x;&#;&#a;",
         "&#0;&#xD800;&#x110000;&#99999999999;&#x;&#;&#a;"},
        {"a lone ampersand at the end", "x&", "x&"},
        {"bytes beyond ASCII pass", "\xE6\xA0\x91&amp;\xFF", "\xE6\xA0\x91&\xFF"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeHtmlEntities(row.text), row.expected);
    }
}

}  // namespace
}  // namespace quillmoth
