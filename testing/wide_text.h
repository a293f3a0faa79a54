// SPDX-License-Identifier: MIT
#pragma once
// Test support: text in the forms the tests build and compare. UTF-16 for the calls under test,
// UTF-8 for building paths and for readable failures. The conversions go through the standard
// library, not through the code page stand-ins under test.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cstring.h"

namespace testing_support {

// UTF-8 (ASCII included) as UTF-16. Throws std::range_error on malformed UTF-8.
std::u16string Wide(std::string_view utf8);

// UTF-16 as UTF-8. Throws std::range_error on an unpaired surrogate.
std::string Utf8(std::u16string_view wide);

inline std::string U8(const CStringW& text) {
    return Utf8(text.View());
}

// How often `part` occurs in `text`, occurrences not overlapping.
inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace testing_support
