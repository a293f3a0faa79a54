// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/harvest_settings.h"

#include <cstdlib>
#include <string_view>

#include "quillmoth/harvest/common/plain_text.h"

namespace quillmoth {

namespace {

// `text` as a whole decimal number from `lowest` to `highest`, else `fallback`.
unsigned long long WholeNumber(std::string_view text, unsigned long long lowest,
                               unsigned long long highest, unsigned long long fallback) {
    return ParseWholeNumber(text, lowest, highest).value_or(fallback);
}

// The setting `name` as a whole decimal number from `lowest` to `highest`, else `fallback`.
unsigned long long WholeNumberSetting(const char* name, unsigned long long lowest,
                                      unsigned long long highest, unsigned long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? WholeNumber(text, lowest, highest, fallback) : fallback;
}

}  // namespace

std::uint64_t MaxPictureBytes() {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return WholeNumberSetting(kMaxPictureSetting, 1, 1024 * 1024, kDefaultMaxPictureMb) * kMiB;
}

std::chrono::seconds StopGrace() {
    return std::chrono::seconds(static_cast<long>(
        WholeNumberSetting(kStopGraceSetting, 0, 3600, kDefaultStopGraceSeconds)));
}

std::array<std::chrono::milliseconds, 2> RefusalWaits() {
    const char* text = std::getenv(kRefusalWaitsSetting);
    if (text == nullptr) {
        return kDefaultRefusalWaits;
    }
    const std::string_view value(text);
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        return kDefaultRefusalWaits;
    }
    // A number out of range in either place makes the whole setting count as unset.
    constexpr unsigned long long kLongest = 600000;
    constexpr unsigned long long kInvalid = kLongest + 1;
    const unsigned long long first = WholeNumber(value.substr(0, comma), 0, kLongest, kInvalid);
    const unsigned long long second = WholeNumber(value.substr(comma + 1), 0, kLongest, kInvalid);
    if (first == kInvalid || second == kInvalid) {
        return kDefaultRefusalWaits;
    }
    return {std::chrono::milliseconds(first), std::chrono::milliseconds(second)};
}

int RetryWaitsPercent() {
    return static_cast<int>(
        WholeNumberSetting(kRetryWaitsSetting, 1, 100, kDefaultRetryWaitsPercent));
}

int ParallelSetting() {
    const char* text = std::getenv(kParallelSetting);
    return text != nullptr ? ReadParallel(text).value_or(kDefaultParallel) : kDefaultParallel;
}

std::optional<int> ReadParallel(std::string_view text) {
    const std::optional<std::uint64_t> number = ParseWholeNumber(text, 1, kMostParallel);
    return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

}  // namespace quillmoth
