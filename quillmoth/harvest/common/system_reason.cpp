// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/system_reason.h"

#include "brasswick.h"
#include "platform/win_error.h"

namespace quillmoth {

CStringW SystemReasonText(DWORD code) {
    char16_t text[512] = {};
    GetLastErrorInfo(code, sizeof text, text);
    CStringW reason(text);
    reason.TrimRight(u"\r\n");
    if (reason.IsEmpty()) {
        reason.Format(kUnknownSystemReason, code);
    }
    return reason;
}

CStringW SystemReasonText(const std::error_code& error) {
    return SystemReasonText(Win32ErrorFromErrno(error.value()));
}

CStringW HttpStatusReason(int httpStatus) {
    CStringW reason;
    reason.Format(u"HTTP 状态 %d", httpStatus);
    return reason;
}

}  // namespace quillmoth
