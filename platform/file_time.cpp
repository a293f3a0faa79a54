// SPDX-License-Identifier: MIT
#include "platform/file_time.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

// Converts between calendar fields, counts of 100-nanosecond intervals since 1601, and local
// counts. The calendar conversions work through whole days and seconds, moving between the 1601
// epoch of FILETIME and the 1970 epoch of std::chrono. The local conversion asks the C library for
// the zone's offset at the given moment and adds it to the count. Arguments and ranges are checked
// before an output is written, and refusals go through one helper.
constexpr std::int64_t kIntervalsPerSecond = 10000000;
constexpr std::int64_t kIntervalsPerMillisecond = 10000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochShiftSeconds = 11644473600;

// Callers return this before touching their output, which is how a refused call leaves it
// unchanged.
BOOL Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file) {
    if (system == nullptr || file == nullptr) {
        return Refuse();
    }
    using namespace std::chrono;
    const year_month_day date{year{system->wYear}, month{system->wMonth}, day{system->wDay}};
    if (system->wYear < 1601 || system->wYear > 30827 || !date.ok() || system->wHour > 23 ||
        system->wMinute > 59 || system->wSecond > 59 || system->wMilliseconds > 999) {
        return Refuse();
    }
    // Days are counted from 1970 and are negative before it: 1601-01-01 gives -134774, which times
    // 86400 is -11644473600, so the epoch shift brings that date to 0.
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    const std::int64_t seconds = days * kSecondsPerDay + system->wHour * 3600 +
                                 system->wMinute * 60 + system->wSecond + kEpochShiftSeconds;
    *file = Uint64ToFileTime(static_cast<std::uint64_t>(
        seconds * kIntervalsPerSecond + system->wMilliseconds * kIntervalsPerMillisecond));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system) {
    if (file == nullptr || system == nullptr) {
        return Refuse();
    }
    const std::uint64_t intervals = FileTimeToUint64(*file);
    if (intervals >= kFileTimeLimit) {
        return Refuse();
    }
    using namespace std::chrono;
    // The limit check above keeps the value within the signed range and not negative, so the
    // divisions below round down.
    const auto count = static_cast<std::int64_t>(intervals);
    const std::int64_t seconds = count / kIntervalsPerSecond;
    const std::int64_t dayNumber = seconds / kSecondsPerDay;
    const std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // The shift is exactly 134774 days, so dividing it loses nothing; day 0 becomes 1601-01-01.
    const sys_days date = sys_days{} + days{dayNumber - kEpochShiftSeconds / kSecondsPerDay};
    const year_month_day fields{date};
    system->wYear = static_cast<WORD>(static_cast<int>(fields.year()));
    system->wMonth = static_cast<WORD>(static_cast<unsigned>(fields.month()));
    // c_encoding counts from 0 for Sunday, as wDayOfWeek does.
    system->wDayOfWeek = static_cast<WORD>(weekday{date}.c_encoding());
    system->wDay = static_cast<WORD>(static_cast<unsigned>(fields.day()));
    system->wHour = static_cast<WORD>(secondOfDay / 3600);
    system->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    system->wSecond = static_cast<WORD>(secondOfDay % 60);
    // Whatever is finer than a millisecond is cut off, not rounded: a remainder of 1234321
    // intervals gives 123.
    system->wMilliseconds =
        static_cast<WORD>(count % kIntervalsPerSecond / kIntervalsPerMillisecond);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (utc == nullptr || local == nullptr) {
        return Refuse();
    }
    const std::uint64_t intervals = FileTimeToUint64(*utc);
    if (intervals >= kFileTimeLimit) {
        return Refuse();
    }
    // The offset comes from the whole second that holds the moment (floor, also before 1970).
    const std::int64_t sinceUnixEpoch =
        static_cast<std::int64_t>(intervals) - static_cast<std::int64_t>(kFileTimeUnixEpoch);
    std::int64_t unixSeconds = sinceUnixEpoch / kIntervalsPerSecond;
    // Division truncates toward zero, so one interval before 1970 would give second 0; the
    // negative remainder moves it to second -1, which holds the moment.
    if (sinceUnixEpoch % kIntervalsPerSecond < 0) {
        --unixSeconds;
    }
    const time_t moment = static_cast<time_t>(unixSeconds);
    struct tm fields {};
    if (localtime_r(&moment, &fields) == nullptr) {
        return Refuse();
    }
    // A signed 64-bit result that does not overflow stays below kFileTimeLimit (2^63).
    std::int64_t shifted = 0;
    // tm_gmtoff is in seconds, positive east of UTC. East, a count near the limit can overflow;
    // west, a count near 0 can turn negative. Both are refused before *local is written.
    if (__builtin_add_overflow(static_cast<std::int64_t>(intervals),
                               fields.tm_gmtoff * kIntervalsPerSecond, &shifted) ||
        shifted < 0) {
        return Refuse();
    }
    *local = Uint64ToFileTime(static_cast<std::uint64_t>(shifted));
    return TRUE;
}

}  // namespace platform
