// SPDX-License-Identifier: MIT
#pragma once
// Splits a command line into arguments the way Windows programs read their own command line
// (the C run-time's rules), so that a command line written for CreateProcessW starts the same
// program with the same arguments here.
//
// - The first word is the program: a leading double quote runs to the next double quote (no
//   backslash rules apply to it), otherwise it runs to the first blank or tab.
// - Later words are separated by blanks and tabs outside double quotes; double quotes group and
//   are removed; inside a quoted part, a doubled quote ("") gives one literal quote.
// - 2n backslashes before a double quote give n backslashes, and the quote groups; 2n+1 give n
//   backslashes and a literal quote. Backslashes not followed by a quote are literal.
// An empty or blank command line gives no words.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace platform {

PLATFORM_API std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

}  // namespace platform
