// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/internet/internet.h"

using namespace platform;

namespace {

// Runs EncodeRequestTarget over a table of paths and compares whole results, so a byte escaped
// needlessly fails its row just as one wrongly left raw does.
struct TargetRow {
    const char* name;
    // A std::string rather than a const char*, so that a row can hold a zero byte: built with
    // length 4, the path keeps the 'b' after it.
    std::string path;
    std::string expected;
};

TEST(RequestTarget, EncodesOnlyWhatHttpForbidsRaw) {
    const TargetRow rows[] = {
        {"plain", "/search?q=abc&pn=30", "/search?q=abc&pn=30"},
        {"tab and blank", "/i?a=1\t2 3", "/i?a=1%092%203"},
        {"existing escapes kept", "/i?word=%E6%A0%91%20x", "/i?word=%E6%A0%91%20x"},
        {"lone percent kept", "/100%", "/100%"},
        {"forbidden marks", "/\"<>\\^`{|}", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"controls and DEL", std::string("/\x01\x1f\x7f\r\n", 6), "/%01%1F%7F%0D%0A"},
        {"bytes above 0x7E", "/\xe6\xa0\x91", "/%E6%A0%91"},
        {"allowed marks", "/a-b_c.d~e!$&'()*+,;=:@/?#[]", "/a-b_c.d~e!$&'()*+,;=:@/?#[]"},
        {"zero byte", std::string("/a\0b", 4), "/a%00b"},
        {"empty", "", ""},
    };
    for (const TargetRow& row : rows) {
        // Names the row in a failure, since the rows share one expectation.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncodeRequestTarget(row.path), row.expected);
    }
}

}  // namespace
