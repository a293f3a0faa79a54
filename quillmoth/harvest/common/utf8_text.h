// SPDX-License-Identifier: MIT
#pragma once
// Wide text as the UTF-8 that file names, JSON records and the console take.

#include <string>

#include "platform/cstring.h"

namespace quillmoth {

// `text` in UTF-8; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string Utf8Of(const CStringW& text);

// UTF-8 `text` (up to a zero byte, if it holds one) as wide text; malformed bytes become U+FFFD.
[[nodiscard]] CStringW WideOfUtf8(const std::string& text);

}  // namespace quillmoth
