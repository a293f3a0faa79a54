// SPDX-License-Identifier: MIT
#pragma once
// The harvest's own settings from the environment (documented in docs/settings.md).
// Each is read when it is needed; a value that is not a whole number in its range counts as
// unset.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmoth {

inline constexpr const char* kMaxPictureSetting = "QUILLMOTH_MAX_PICTURE_MB";
inline constexpr std::uint64_t kDefaultMaxPictureMb = 64;
inline constexpr const char* kStopGraceSetting = "QUILLMOTH_STOP_GRACE_SECONDS";
inline constexpr long kDefaultStopGraceSeconds = 5;
inline constexpr const char* kRefusalWaitsSetting = "QUILLMOTH_REFUSAL_WAITS_MS";
inline constexpr std::array<std::chrono::milliseconds, 2> kDefaultRefusalWaits = {
    std::chrono::seconds(5), std::chrono::seconds(20)};
inline constexpr const char* kRetryWaitsSetting = "QUILLMOTH_RETRY_WAITS_PERCENT";
inline constexpr int kDefaultRetryWaitsPercent = 100;
inline constexpr const char* kParallelSetting = "QUILLMOTH_PARALLEL";
inline constexpr int kDefaultParallel = 32;
inline constexpr int kMostParallel = 64;

// The longest picture a harvest keeps, in bytes: QUILLMOTH_MAX_PICTURE_MB MiB (1 to 1048576),
// 64 MiB by default.
[[nodiscard]] std::uint64_t MaxPictureBytes();

// How long a confirmed stop lets the pictures and pages in progress go on before they are
// abandoned: QUILLMOTH_STOP_GRACE_SECONDS (0 to 3600), 5 s by default.
[[nodiscard]] std::chrono::seconds StopGrace();

// How long an engine that refused a search is left alone before it is asked again: after the
// first refusal and after the second. QUILLMOTH_REFUSAL_WAITS_MS "FIRST,SECOND", two whole
// numbers of milliseconds (0 to 600000 each); 5 s and 20 s by default.
[[nodiscard]] std::array<std::chrono::milliseconds, 2> RefusalWaits();

// The share of its full length that every wait before a retried picture lasts (--retries: the
// back-off and Retry-After alike), in percent: QUILLMOTH_RETRY_WAITS_PERCENT (1 to 100), 100
// by default. Tests shorten the waits with it.
[[nodiscard]] int RetryWaitsPercent();

// How many pictures each engine keeps in flight at once: QUILLMOTH_PARALLEL (1 to
// kMostParallel), kDefaultParallel by default. 1 is one picture after another, each decided
// before the next is taken up, and the next page fetched only once every picture of the page is.
[[nodiscard]] int ParallelSetting();

// A number of pictures in flight as --parallel gives it: a whole number from 1 to
// kMostParallel, else none.
[[nodiscard]] std::optional<int> ReadParallel(std::string_view text);
inline constexpr const char* kParallelForm = " 1 到 64 的整数";

}  // namespace quillmoth
