// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_refusal.h"

#include <string>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/system_reason.h"

namespace quillmoth {
namespace {

bool IsRedirect(int httpStatus) {
    return httpStatus == 301 || httpStatus == 302 || httpStatus == 303 || httpStatus == 307 ||
           httpStatus == 308;
}

bool LeadsToVerification(std::string_view location) {
    const std::string target = LowerAscii(location);
    std::string_view rest = target;
    std::string_view host;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const std::size_t hostEnd = rest.find_first_of("/?#");
        host = rest.substr(0, hostEnd);
        rest.remove_prefix(hostEnd == std::string_view::npos ? rest.size() : hostEnd);
    }
    const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    return host.find("wappass") != std::string_view::npos ||
           path.find("captcha") != std::string_view::npos ||
           path.find("antispider") != std::string_view::npos ||
           path.find("verify") != std::string_view::npos;
}

}  // namespace

CStringW RefusalReasonText(ENUM_REFUSAL_REASON reason, int httpStatus) {
    CStringW text;
    switch (reason) {
        case REFUSAL_NONE:
            break;
        case REFUSAL_HTTP_STATUS:
            text = HttpStatusReason(httpStatus);
            break;
        case REFUSAL_CAPTCHA:
            text = u"需要验证码";
            break;
        case REFUSAL_SPIDER_FORBIDDEN:
            text = u"禁止爬虫访问";
            break;
        case REFUSAL_NOT_SEARCH_RESULTS:
            text = u"返回的不是搜索结果";
            break;
    }
    return text;
}

ENUM_REFUSAL_REASON RefusalOfResponse(int httpStatus, std::string_view location) {
    if (httpStatus == 403 || httpStatus == 429) {
        return REFUSAL_HTTP_STATUS;
    }
    if (IsRedirect(httpStatus) && LeadsToVerification(location)) {
        return REFUSAL_CAPTCHA;
    }
    return REFUSAL_NONE;
}

}  // namespace quillmoth
