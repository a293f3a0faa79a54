// SPDX-License-Identifier: MIT
#pragma once
// The values a front end may give the rules of a picture set (picture_set_rules.h), read from
// text: the command line's options, and the dialog's fields where it asks for the same. Each
// reader takes the whole text and gives nothing for a text out of its form or range; its
// k...Form is the form it wants, as a refusal names it (UTF-8).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmoth {

inline constexpr std::int32_t kMaxRetries = 100;
inline constexpr std::chrono::milliseconds kMaxHostDelay{3600 * 1000};

// The most pictures an engine saves (--max): 1 to 2147483647.
[[nodiscard]] std::optional<std::int32_t> ReadMaxSaved(std::string_view text);
inline constexpr const char* kMaxSavedForm = " 1 到 2147483647 的整数";

// The least width and height of a picture (--min-size), "<width>x<height>" (or X), each 0 to
// 2147483647; 0 asks for no least.
struct MinimumSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
[[nodiscard]] std::optional<MinimumSize> ReadMinimumSize(std::string_view text);
inline constexpr const char* kMinimumSizeForm = "宽x高，例如 640x480";

// The least length of a picture in bytes (--min-bytes): any whole number.
[[nodiscard]] std::optional<std::uint64_t> ReadMinBytes(std::string_view text);
inline constexpr const char* kMinBytesForm = "字节数（整数）";

// How often a failed picture is asked again (--retries): 0 to kMaxRetries.
[[nodiscard]] std::optional<std::int32_t> ReadRetries(std::string_view text);
inline constexpr const char* kRetriesForm = " 0 到 100 的整数";

// The least time between two requests to one picture host (--host-delay), in milliseconds: 0
// to kMaxHostDelay.
[[nodiscard]] std::optional<std::chrono::milliseconds> ReadHostDelay(std::string_view text);
inline constexpr const char* kHostDelayForm = " 0 到 3600000 的毫秒数";

// --near-dedup's distance: a whole number of bits from 0 to kMaxNearDistance.
inline constexpr int kDefaultNearDistance = 6;
[[nodiscard]] std::optional<int> ReadNearDistance(std::string_view text);

}  // namespace quillmoth
