// SPDX-License-Identifier: MIT
// Number reading for stamps, independent of the process's locale.

#include "time/stamp_reading.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>

namespace brasswick_internal {

namespace {

bool IsBlank(char16_t ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// The C locale for strtod_l, made once: a Qt program switches LC_NUMERIC to the user's locale,
// whose decimal point may be a comma.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::int32_t ReadClampedLong(const CStringW& text) {
    const char16_t* p = text.GetString();
    while (IsBlank(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    // Counted in 64 bits and capped just beyond the 32-bit range, so long digit runs cannot wrap.
    constexpr std::int64_t kCap = std::int64_t{1} << 32;
    std::int64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        if (value > kCap) {
            value = kCap;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t ReadTruncatedSeconds(const CStringW& text) {
    // Units beyond ASCII cannot be part of a number: they end it like any other stray character.
    std::string narrow;
    narrow.reserve(static_cast<std::size_t>(text.GetLength()));
    for (const char16_t ch : text.Str()) {
        narrow += ch < 0x80 ? static_cast<char>(ch) : '\x7F';
    }
    const locale_t locale = CLocale();
    const double value = locale != static_cast<locale_t>(0)
                             ? strtod_l(narrow.c_str(), nullptr, locale)
                             : strtod(narrow.c_str(), nullptr);
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t AddSecondsClamped(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t SubtractSecondsClamped(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

}  // namespace brasswick_internal
