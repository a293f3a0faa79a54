#include "quillmoth/harvest/harvest_settings.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace quillmoth {

namespace {

// `text` as a whole decimal number from `lowest` to `highest`, else `fallback`.
unsigned long long WholeNumber(const char* text, unsigned long long lowest,
                               unsigned long long highest, unsigned long long fallback) {
    // strtoull would take blanks and a sign: only digits count.
    if (text == nullptr || *text < '0' || *text > '9') {
        return fallback;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < lowest || value > highest) {
        return fallback;
    }
    return value;
}

// The setting `name` as a whole decimal number from `lowest` to `highest`, else `fallback`.
unsigned long long WholeNumberSetting(const char* name, unsigned long long lowest,
                                      unsigned long long highest, unsigned long long fallback) {
    return WholeNumber(std::getenv(name), lowest, highest, fallback);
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
    const std::string value(text);
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) {
        return kDefaultRefusalWaits;
    }
    // A number out of range in either place makes the whole setting count as unset.
    constexpr unsigned long long kLongest = 600000;
    constexpr unsigned long long kInvalid = kLongest + 1;
    const unsigned long long first =
        WholeNumber(value.substr(0, comma).c_str(), 0, kLongest, kInvalid);
    const unsigned long long second =
        WholeNumber(value.substr(comma + 1).c_str(), 0, kLongest, kInvalid);
    if (first == kInvalid || second == kInvalid) {
        return kDefaultRefusalWaits;
    }
    return {std::chrono::milliseconds(first), std::chrono::milliseconds(second)};
}

int RetryWaitsPercent() {
    return static_cast<int>(
        WholeNumberSetting(kRetryWaitsSetting, 1, 100, kDefaultRetryWaitsPercent));
}

}  // namespace quillmoth
