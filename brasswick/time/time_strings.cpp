// SPDX-License-Identifier: MIT
// The current time as text in four layouts, and decimal stamps from local 1970-01-01 08:00:00.

#include "time/time_format.h"

using brasswick_internal::FormatTimeString;
using brasswick_internal::StampBase;

namespace brasswick_internal {

// One argument list serves all four layouts, so a further layout must take the same six fields in
// the same order.
CStringW FormatTimeString(const CTime& moment, DWORD format) {
    static constexpr const char16_t* kLayouts[] = {
        u"%d-%02d-%02d %02d:%02d:%02d",
        u"%d年%02d月%02d日 %02d:%02d:%02d",
        u"%d/%02d/%02d %02d:%02d:%02d",
        u"%d%02d%02d%02d%02d%02d",
    };
    CStringW text;
    // The code is unsigned, so 0 has to be refused before the subtraction below, which would wrap
    // to a huge index.
    if (format < 1 || format > 4) {
        return text;
    }
    text.Format(kLayouts[format - 1], moment.GetYear(), moment.GetMonth(), moment.GetDay(),
                moment.GetHour(), moment.GetMinute(), moment.GetSecond());
    return text;
}

// tm_year counts from 1900 and tm_mon from 0. The result is 0 at UTC+8 and 28800 at UTC.
std::int64_t StampBase() {
    struct tm fields {};
    fields.tm_year = 70;
    fields.tm_mon = 0;
    fields.tm_mday = 1;
    fields.tm_hour = 8;
    // Leaves daylight saving to the zone's own rules.
    fields.tm_isdst = -1;
    const std::int64_t base = Mktime64(&fields);
    if (base == -1) {
        AtlThrow(E_INVALIDARG);
    }
    return base;
}

}  // namespace brasswick_internal

namespace {

// Reads a decimal count the way _wtoi64 does: blanks skipped, optional sign, digits up to the
// first non-digit; no digits read as 0. Overflow wraps rather than being undefined.
std::int64_t ReadStamp(const CStringW& text) {
    const char16_t* p = text.GetString();
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    std::uint64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - u'0');
    }
    // Negating while still unsigned keeps the most negative 64-bit value defined; for "-1", 0 - 1
    // wraps to 2^64 - 1, which reads as -1.
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

}  // namespace

CStringW GetCurrentTimeString(DWORD format) {
    return FormatTimeString(CTime::GetCurrentTime(), format);
}

// The non-const reference means a caller needs a named string, though the text is only read.
CStringW TimeStamp2TimeString(CStringW& stamp, DWORD format) {
    const std::int64_t count = ReadStamp(stamp);
    const std::int64_t base = StampBase();
    // Added as unsigned so that an extreme stamp wraps instead of overflowing a signed type.
    const auto moment = static_cast<std::int64_t>(static_cast<std::uint64_t>(base) +
                                                  static_cast<std::uint64_t>(count));
    return FormatTimeString(CTime(moment), format);
}

CStringW GetCurrentTimeStamp() {
    const std::int64_t now = CTime::GetCurrentTime().GetTime();
    const std::int64_t base = StampBase();
    CStringW text;
    // Keeps the low 32 bits, read as signed: a difference of 2147483648 prints as -2147483648.
    text.Format(u"%d", static_cast<std::int32_t>(static_cast<std::uint32_t>(now - base)));
    return text;
}
