// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_file_name.h"

#include <gtest/gtest.h>

#include "testing/wide_text.h"

using namespace quillmoth;
using testing_support::U8;
using testing_support::Wide;

namespace {

// Runs FileNameFromWholeLink over links written as UTF-8, made wide for the call and turned back
// for the comparison. The rows cover where the segment ends, which escapes are undone and which
// characters are replaced. "100%25%zz%4" shows three outcomes at once: %25 becomes "%", %zz has no
// hexadecimal digits and %4 has one too few, which gives "100%%zz%4".
TEST(FileNameFromWholeLink, LastPathSegmentWithoutQueryDecodedAndSafe) {
    struct Row {
        const char* name;
        const char* link;
        const char* expected;
    };
    const Row rows[] = {
        {"signed link", "https://h/p/a.jpg?e=1767225600&v=beta&t=x.y", "a.jpg"},
        {"query holds slashes", "http://redirect.h/proxy?url=aHR0c/Hs6Ly9n.jpg", "proxy"},
        {"fragment", "http://h/a/b.png#top", "b.png"},
        {"query before a fragment", "http://h/a/c.gif?x=1#y", "c.gif"},
        {"percent-escaped UTF-8", "http://h/%E6%A0%91%E8%8E%93.jpg", "树莓.jpg"},
        {"lower-case escapes", "http://h/a%2ejpg", "a.jpg"},
        {"broken escapes stay", "http://h/100%25%zz%4", "100%%zz%4"},
        {"escaped slash cannot climb", "http://h/x/..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"},
        {"escaped control character", "http://h/a%1Bb%00c.jpg", "a_b%00c.jpg"},
        {"malformed UTF-8", "http://h/%FF.jpg", "\xEF\xBF\xBD.jpg"},
        {"path ends in a slash", "http://h/dir/?id=3", ""},
        {"no path", "http://h?id=3", "h"},
        {"nothing but a name", "a.jpg", "a.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(U8(FileNameFromWholeLink(CStringW(Wide(row.link)))), row.expected);
    }
}

}  // namespace
