// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_set_values.h"

#include <limits>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/picture_quality/hash_bands.h"

namespace quillmoth {
namespace {

// Turns option text into typed values, or into nothing when the text is refused. Each reader hands
// its text to ParseWholeNumber with its own least and most, and narrows the number to its result
// type only after checking that there is one. The readers share no state, so they may be called in
// any order.
constexpr std::uint64_t kLargest32 = std::numeric_limits<std::int32_t>::max();

// A whole number from `least` to `most`, which fits an int32.
std::optional<std::int32_t> ReadInt32(std::string_view text, std::uint64_t least,
                                      std::uint64_t most) {
    const std::optional<std::uint64_t> number = ParseWholeNumber(text, least, most);
    if (!number) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*number);
}

}  // namespace

std::optional<std::int32_t> ReadMaxSaved(std::string_view text) {
    // The least is 1, so "0" is refused here, though ReadRetries takes it.
    return ReadInt32(text, 1, kLargest32);
}

std::optional<MinimumSize> ReadMinimumSize(std::string_view text) {
    // Only the first x splits the text. In "640x480x1" the height part is then "480x1", which is
    // no whole number, so the whole text is refused.
    const std::size_t times = text.find_first_of("xX");
    if (times == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> width =
        ParseWholeNumber(text.substr(0, times), 0, kLargest32);
    const std::optional<std::uint64_t> height =
        ParseWholeNumber(text.substr(times + 1), 0, kLargest32);
    if (!width || !height) {
        return std::nullopt;
    }
    return MinimumSize{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

std::optional<std::uint64_t> ReadMinBytes(std::string_view text) {
    return ParseWholeNumber(text, 0, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::int32_t> ReadRetries(std::string_view text) {
    return ReadInt32(text, 0, kMaxRetries);
}

std::optional<std::chrono::milliseconds> ReadHostDelay(std::string_view text) {
    // The bound is 3600 * 1000 = 3600000 milliseconds, so "3600001" gives nothing.
    const std::optional<std::uint64_t> number =
        ParseWholeNumber(text, 0, static_cast<std::uint64_t>(kMaxHostDelay.count()));
    if (!number) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(*number);
}

std::optional<int> ReadNearDistance(std::string_view text) {
    const std::optional<std::uint64_t> number = ParseWholeNumber(text, 0, kMaxNearDistance);
    if (!number) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

}  // namespace quillmoth
