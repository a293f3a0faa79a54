// SPDX-License-Identifier: MIT
#include "testing/wide_text.h"

#include <filesystem>

namespace testing_support {

// std::filesystem::path converts between UTF-8 and UTF-16 on its own (libstdc++'s codecvt),
// which keeps these helpers independent of the conversions under test.
std::u16string Wide(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).u16string();
}

std::string Utf8(std::u16string_view wide) {
    const std::u8string bytes = std::filesystem::path(std::u16string(wide)).u8string();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace testing_support
