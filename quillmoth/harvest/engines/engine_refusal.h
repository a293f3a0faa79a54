// SPDX-License-Identifier: MIT
#pragma once
// Why an engine refused a search, and the texts that say so in the progress log. The answer
// body is judged by the current-format readers (current_formats.h); the status line and the
// redirect target by RefusalOfResponse.

#include <string_view>

#include "platform/cstring.h"

namespace quillmoth {

enum ENUM_REFUSAL_REASON : int {
    REFUSAL_NONE,
    REFUSAL_HTTP_STATUS,         // 403 or 429
    REFUSAL_CAPTCHA,             // redirected to a captcha or verification page
    REFUSAL_SPIDER_FORBIDDEN,    // the engine's own block answer (Baidu antiFlag, Sogou forbid)
    REFUSAL_NOT_SEARCH_RESULTS,  // HTML, or another answer, where search results were asked for
};

// "%s图片搜索被拒绝，原因是：%s": the engine's name and the reason text.
inline constexpr const char16_t* kRefusedLine = u"%s图片搜索被拒绝，原因是：%s";

// The reason as the log line gives it: "HTTP 状态 <status>", "需要验证码", "禁止爬虫访问" or
// "返回的不是搜索结果"; empty for REFUSAL_NONE. `httpStatus` is read for REFUSAL_HTTP_STATUS only.
[[nodiscard]] CStringW RefusalReasonText(ENUM_REFUSAL_REASON reason, int httpStatus);

// The refusal an answer's status line and Location header show, before its body is looked at:
// 403 and 429 are REFUSAL_HTTP_STATUS; a redirect (301, 302, 303, 307, 308) whose target host
// contains "wappass", or whose target path (the query not included, since it may carry the
// keyword) contains "captcha", "antispider" or "verify", ASCII case ignored, is
// REFUSAL_CAPTCHA. Anything else, another redirect included, is REFUSAL_NONE. `location` is the
// Location header's value, absolute or relative, empty when absent.
[[nodiscard]] ENUM_REFUSAL_REASON RefusalOfResponse(int httpStatus, std::string_view location);

}  // namespace quillmoth
