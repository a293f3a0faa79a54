// SPDX-License-Identifier: MIT
#pragma once
// Small pieces of ASCII text handling that the readers of settings, options, headers and pages
// share.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth {

// `text` without the spaces and tabs at its ends.
[[nodiscard]] constexpr std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether `text` is one or more of the digits 0 to 9 and nothing else (no sign, no blank).
[[nodiscard]] constexpr bool IsDecimalDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `text` as a whole number in decimal digits only, from `least` to `most`; nothing for any other
// text (blanks, a sign, a number too long to hold or out of the range).
[[nodiscard]] inline std::optional<std::uint64_t> ParseWholeNumber(std::string_view text,
                                                                   std::uint64_t least,
                                                                   std::uint64_t most) {
    std::uint64_t value = 0;
    if (!IsDecimalDigits(text) ||
        std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() ||
        value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// `text` with the letters A to Z in lower case and every other byte as it is.
[[nodiscard]] inline std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace quillmoth
