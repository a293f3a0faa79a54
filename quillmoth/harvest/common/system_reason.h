// SPDX-License-Identifier: MIT
#pragma once
// A system error code as the reason in a log line.

#include <system_error>

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace quillmoth {

// The reason given for a code the library has no text for: the code.
inline constexpr const char16_t* kUnknownSystemReason =
    u"系统报告了错误（错误代码 %u），但没有说明。";

// The library's Chinese text for `code` (GetLastErrorInfo) without its line end, or
// kUnknownSystemReason for a code the library has no text for.
[[nodiscard]] CStringW SystemReasonText(DWORD code);

// The same for an errno value carried by the standard library (std::filesystem, streams).
[[nodiscard]] CStringW SystemReasonText(const std::error_code& error);

// A server's answer with a status that is no success, as a reason: "HTTP 状态 <status>".
[[nodiscard]] CStringW HttpStatusReason(int httpStatus);

}  // namespace quillmoth
