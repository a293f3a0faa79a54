#include "quillmoth/harvest/harvest_settings.h"

#include <cerrno>
#include <cstdlib>

namespace quillmoth {

namespace {

// The setting `name` as a whole decimal number from `lowest` to `highest`, else `fallback`.
unsigned long long WholeNumberSetting(const char* name, unsigned long long lowest,
                                      unsigned long long highest, unsigned long long fallback) {
    const char* text = std::getenv(name);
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

}  // namespace

std::uint64_t MaxPictureBytes() {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return WholeNumberSetting(kMaxPictureSetting, 1, 1024 * 1024, kDefaultMaxPictureMb) * kMiB;
}

std::chrono::seconds StopGrace() {
    return std::chrono::seconds(static_cast<long>(
        WholeNumberSetting(kStopGraceSetting, 0, 3600, kDefaultStopGraceSeconds)));
}

}  // namespace quillmoth
