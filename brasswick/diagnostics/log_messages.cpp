// SPDX-License-Identifier: MIT
#include "diagnostics/log_messages.h"

#include "brasswick.h"
#include "diagnostics/debug_output.h"

namespace brasswick_internal {

// Turns a status into its system text and sets it, with a path and a function name, into the
// caller's format to show one diagnostic line.
CStringW ReasonText(DWORD status) {
    // The zero fill is needed: GetLastErrorInfo writes nothing for code 0 or a code without a
    // text, and the buffer must then read as empty. The capacity passed counts bytes, so at most
    // 5120 of these units are used.
    char16_t reason[10240] = {};
    GetLastErrorInfo(status, 10240, reason);
    return CStringW(reason);
}

void ShowFileStepFailure(const char16_t* format, const CStringW& path, DWORD status,
                         const char16_t* function) {
    CStringW line;
    line.Format(format, path, ReasonText(status), function);
    ShowDiagnosticLine(line);
}

}  // namespace brasswick_internal
