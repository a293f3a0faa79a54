// SPDX-License-Identifier: MIT
#include "platform/utf8_check.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace platform {

// Steps through the bytes with ICU's U8_NEXT, which yields a negative code point for an ill-formed
// sequence; the offset saved before that step is reported, and success leaves *badOffset
// untouched.
bool IsWellFormedUtf8(const char* bytes, std::size_t length, std::size_t* badOffset) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(bytes);
    std::size_t at = 0;
    while (at < length) {
        const std::size_t start = at;
        UChar32 c = 0;
        U8_NEXT(text, at, length, c);
        if (c < 0) {
            if (badOffset != nullptr) {
                *badOffset = start;
            }
            return false;
        }
    }
    return true;
}

}  // namespace platform
