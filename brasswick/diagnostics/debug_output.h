// SPDX-License-Identifier: MIT
#pragma once
// The library's diagnostic channel, standing in for the debugger output. The setting
// BRASSWICK_DEBUG_OUTPUT (read at every line) chooses the sink:
// - a file path: each line is appended to that file as UTF-8;
// - "stderr": each line goes to the standard error stream;
// - unset or empty: each line goes to the system log at debug priority.
// Nothing reaches the caller, and a sink that cannot be written loses the line silently.

#include "platform/cstring.h"

namespace brasswick_internal {

// Writes `text` followed by "\r\n". File and stream sinks get both in one write, so lines of
// concurrent writers never interleave; the system log gets the text as one message.
void ShowDiagnosticLine(const CStringW& text);

}  // namespace brasswick_internal
