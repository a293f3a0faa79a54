// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_refusal.h"

#include <gtest/gtest.h>

#include "testing/wide_text.h"

using namespace quillmoth;

namespace quillmoth {
namespace {

TEST(RefusalOfResponse, StatusesAndVerificationRedirects) {
    struct Row {
        const char* name;
        int status;
        const char* location;
        ENUM_REFUSAL_REASON expected;
    };
    const Row rows[] = {
        {"ok", 200, "", REFUSAL_NONE},
        {"forbidden", 403, "", REFUSAL_HTTP_STATUS},
        {"too many requests", 429, "", REFUSAL_HTTP_STATUS},
        {"server error is no refusal", 503, "", REFUSAL_NONE},
        {"not found", 404, "", REFUSAL_NONE},
        {"wappass host", 302, "https://wappass.baidu.com/static/captcha/tuxing.html?ak=1",
         REFUSAL_CAPTCHA},
        {"wappass host, any path", 302, "http://WAPPASS.example/x", REFUSAL_CAPTCHA},
        {"captcha path", 301, "/captcha?from=search", REFUSAL_CAPTCHA},
        {"antispider path", 302, "http://pic.example/antispider/?from=%2Fpics", REFUSAL_CAPTCHA},
        {"verify path", 307, "https://h.example/Verify/Page", REFUSAL_CAPTCHA},
        {"see other", 303, "/captcha", REFUSAL_CAPTCHA},
        {"permanent", 308, "/captcha", REFUSAL_CAPTCHA},
        {"plain redirect", 302, "https://image.example/search/index?word=x", REFUSAL_NONE},
        {"keyword in the query", 302, "/search?word=captcha", REFUSAL_NONE},
        {"fragment", 302, "/search#captcha", REFUSAL_NONE},
        {"no location", 302, "", REFUSAL_NONE},
        {"captcha location without a redirect", 200, "/captcha", REFUSAL_NONE},
        {"not modified", 304, "/captcha", REFUSAL_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RefusalOfResponse(row.status, row.location), row.expected);
    }
}

TEST(RefusalReasonText, TheLogTexts) {
    using testing_support::U8;
    EXPECT_EQ(U8(RefusalReasonText(REFUSAL_HTTP_STATUS, 429)), "HTTP 状态 429");
    EXPECT_EQ(U8(RefusalReasonText(REFUSAL_CAPTCHA, 0)), "需要验证码");
    EXPECT_EQ(U8(RefusalReasonText(REFUSAL_SPIDER_FORBIDDEN, 0)), "禁止爬虫访问");
    EXPECT_EQ(U8(RefusalReasonText(REFUSAL_NOT_SEARCH_RESULTS, 0)), "返回的不是搜索结果");
    EXPECT_TRUE(RefusalReasonText(REFUSAL_NONE, 403).IsEmpty());
    CStringW line;
    line.Format(kRefusedLine, u"百度", RefusalReasonText(REFUSAL_HTTP_STATUS, 403));
    EXPECT_EQ(U8(line), "百度图片搜索被拒绝，原因是：HTTP 状态 403");
}

}  // namespace
}  // namespace quillmoth
