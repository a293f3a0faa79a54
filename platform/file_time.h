// SPDX-License-Identifier: MIT
#pragma once
// FILETIME and the conversions between it and SYSTEMTIME: a count of 100-nanosecond intervals
// since 1601-01-01 00:00:00 UTC, split into two 32-bit halves as on Windows.
//
// Each function returns TRUE on success; on failure it returns FALSE, leaves its output
// untouched and sets the last error (ERROR_INVALID_PARAMETER, 87, for a null pointer or a value
// outside the range, as Windows does).

#include <cstdint>

#include "platform/time_class.h"
#include "platform/win_types.h"

namespace platform {

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The first 1601-based interval count that Windows no longer converts (the top bit set).
constexpr std::uint64_t kFileTimeLimit = 0x8000000000000000ULL;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01 (11644473600 seconds).
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

inline std::uint64_t FileTimeToUint64(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME Uint64ToFileTime(std::uint64_t intervals) {
    return FILETIME{static_cast<DWORD>(intervals & 0xFFFFFFFFu),
                    static_cast<DWORD>(intervals >> 32)};
}

// Calendar record (UTC or local alike) to intervals. Refuses years outside 1601 to 30827, a
// month outside 1 to 12, a day the month does not have (2023-02-29), an hour above 23, a minute
// or second above 59 and milliseconds above 999. The day of week is ignored.
PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file);

// Intervals to a calendar record with every field filled, the day of week (0 = Sunday) and the
// milliseconds included. Refuses counts from kFileTimeLimit on.
PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system);

// UTC intervals to local intervals of the zone in TZ. Unlike Windows, which applies the offset
// and daylight-saving state of the present moment, this applies those in force at the converted
// moment (as the zone data records them), so a summer date converted in winter is not an hour
// off. Refuses counts whose local value would fall outside 0 to kFileTimeLimit.
PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);

}  // namespace platform
