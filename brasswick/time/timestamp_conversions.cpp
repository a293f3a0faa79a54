// SPDX-License-Identifier: MIT
// Conversions between moments, stamps from local 1970-01-01 08:00:00, 2001-based stamps and
// local calendar records.

#include "time/stamp_reading.h"
#include "time/time_format.h"

using brasswick_internal::AddSecondsClamped;
using brasswick_internal::FormatTimeString;
using brasswick_internal::ReadClampedLong;
using brasswick_internal::ReadTruncatedSeconds;
using brasswick_internal::StampBase;
using brasswick_internal::SubtractSecondsClamped;

namespace {

// Seconds from 1970-01-01 00:00:00 UTC to 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kReferenceDate2001 = 978307200;

// The stamp base read as standard time (daylight-saving flag 0); raises E_INVALIDARG where the
// time class cannot represent it.
std::int64_t StandardTimeStampBase() {
    return CTime(1970, 1, 1, 8, 0, 0, 0).GetTime();
}

CStringW Layout1(std::int64_t moment) {
    return FormatTimeString(CTime(moment), 1);
}

}  // namespace

DWORD ConvertTimestampToCommonTime_1970(const CStringW& stamp, CStringW* result) {
    if (stamp.IsEmpty() || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::int32_t count = ReadClampedLong(stamp);
    const std::int64_t base = StandardTimeStampBase();
    *result = Layout1(base + count);
    return 0;
}

DWORD ConvertCommonTimeToTimestamp_1970(CTime time, CStringW* result, std::int32_t* seconds) {
    if (result == nullptr || seconds == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::int64_t base = StandardTimeStampBase();
    // The low 32 bits of the difference, read as signed: the stamp kept by 32-bit callers.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(time.GetTime()) - static_cast<std::uint64_t>(base)));
    CStringW text;
    text.Format(u"%d", low);
    *result = text;
    *seconds = low;
    return 0;
}

DWORD ConvertTimestampToCommonTime_Double(const CStringW& stamp, CStringW* result) {
    if (stamp.IsEmpty() || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = Layout1(AddSecondsClamped(ReadTruncatedSeconds(stamp), kReferenceDate2001));
    return 0;
}

CStringW CTime2TimeStamp(CTime time) {
    const std::int64_t base = StampBase();
    CStringW text;
    text.Format(u"%lld", SubtractSecondsClamped(time.GetTime(), base));
    return text;
}

CStringW IOSTimestamp2Stamp(CStringW stamp) {
    return CTime2TimeStamp(
        CTime(AddSecondsClamped(ReadTruncatedSeconds(stamp), kReferenceDate2001)));
}

CStringW SYSTEMTIME2TimeStamp(SYSTEMTIME time) {
    if (time.wYear < 1900 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 ||
        time.wDay > 31 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59) {
        AtlThrow(E_FAIL);
    }
    // Local fields, the zone rules deciding on daylight saving; E_INVALIDARG beyond the range.
    return CTime2TimeStamp(
        CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, -1));
}
