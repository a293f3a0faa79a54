// SPDX-License-Identifier: MIT
#pragma once
// Whether bytes are well-formed UTF-8, for input that must be refused rather than repaired
// (the conversions of code_page.h replace what is malformed instead).

#include <cstddef>

#include "platform/win_types.h"

namespace platform {

// True when the `length` bytes at `bytes` are well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, no surrogate, nothing beyond U+10FFFF. Otherwise false,
// with the offset of the first byte of the first bad sequence in *badOffset (when given).
[[nodiscard]] PLATFORM_API bool IsWellFormedUtf8(const char* bytes, std::size_t length,
                                                 std::size_t* badOffset = nullptr);

}  // namespace platform
