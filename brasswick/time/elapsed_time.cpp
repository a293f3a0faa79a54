// SPDX-License-Identifier: MIT
// Durations as Chinese day / hour / minute / second text.

#include "time/stamp_reading.h"

using brasswick_internal::AddSecondsClamped;
using brasswick_internal::ReadClampedLong;
using brasswick_internal::SubtractSecondsClamped;

void GetElapsedTime_String(const CTime& start, const CTime& end, CStringW* result) {
    if (result == nullptr) {
        return;
    }
    // The difference is clamped because the raw 64-bit counts may lie too far apart for a plain
    // subtraction.
    const std::int64_t elapsed = SubtractSecondsClamped(end.GetTime(), start.GetTime());
    // Truncating divisions: a negative duration keeps only its negative remainder of seconds,
    // as no row above the last applies to it.
    const std::int64_t days = elapsed / 86400;
    // For 93784 s: 1 day, 26 - 24 = 2 hours, 1563 - 1560 = 3 minutes and 93784 - 93780 = 4
    // seconds.
    const auto hours = static_cast<int>(elapsed / 3600 - 24 * days);
    const auto minutes = static_cast<int>(elapsed / 60 - 60 * (elapsed / 3600));
    const auto seconds = static_cast<int>(elapsed - 60 * (elapsed / 60));
    CStringW text;
    // The largest unit present selects the row, and smaller units are then shown even when zero.
    if (days >= 1) {
        text.Format(u"%lld天%02d小时%02d分%02d秒", days, hours, minutes, seconds);
    } else if (hours > 0) {
        text.Format(u"%02d小时%02d分%02d秒", hours, minutes, seconds);
    } else if (minutes > 0) {
        text.Format(u"%02d分%02d秒", minutes, seconds);
    } else {
        // The sign counts toward the width of two, so -5 prints as "-5" but 5 as "05".
        text.Format(u"%02d秒", seconds);
    }
    *result = text;
}

DWORD ConvertElapseTimeToTimeString(const CStringW& seconds, CStringW* result) {
    // Refused input returns before the result is touched.
    if (seconds.IsEmpty() || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::int32_t count = ReadClampedLong(seconds);
    // The current time is only a base that the subtraction takes out again; the text depends on
    // the count.
    const CTime start = CTime::GetCurrentTime();
    const CTime end(AddSecondsClamped(start.GetTime(), count));
    CStringW text;
    GetElapsedTime_String(start, end, &text);
    *result = text;
    return 0;
}
