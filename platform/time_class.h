// SPDX-License-Identifier: MIT
#pragma once
// CTime and SYSTEMTIME with the Windows range: moments from 1970-01-01 00:00:00 UTC up to
// 3000-12-31 23:59:59 UTC. Calendar fields are local time from TZ.
//
// "Now" comes from one clock that tests can pin to a moment (PinClock), so that everything built
// on it, in the library and in the program, sees the same pinned moment.

#include <compare>
#include <cstdint>
#include <ctime>
#include <exception>

#include "platform/win_error.h"
#include "platform/win_types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The exception the time class raises for a moment it cannot represent; carries an HRESULT
// (E_INVALIDARG or E_FAIL).
class PLATFORM_API CAtlException : public std::exception {
  public:
    explicit CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT GetCode() const noexcept { return m_hr; }
    operator HRESULT() const noexcept { return m_hr; }
    const char* what() const noexcept override;

    HRESULT m_hr;
};

[[noreturn]] PLATFORM_API void AtlThrow(HRESULT hr);

// The last second the platform represents: 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kMaxTime64 = 32535215999LL;

// _time64: seconds since 1970-01-01 00:00:00 UTC, or the pinned moment.
PLATFORM_API std::int64_t Time64();
// The current moment in milliseconds (the pinned moment counts whole seconds).
PLATFORM_API std::int64_t TimeMilliseconds64();
PLATFORM_API void PinClock(std::int64_t seconds);
PLATFORM_API void UnpinClock();

// _localtime64_s / _gmtime64_s: false (and *out untouched) outside the range.
PLATFORM_API bool Localtime64(std::int64_t moment, struct tm* out);
PLATFORM_API bool Gmtime64(std::int64_t moment, struct tm* out);
// _mktime64 over local fields (tm_isdst -1: the zone rules decide); -1 outside the range.
// Normalises *fields like mktime.
PLATFORM_API std::int64_t Mktime64(struct tm* fields);

// GetLocalTime / GetSystemTime.
PLATFORM_API void GetLocalTime(SYSTEMTIME* out);
PLATFORM_API void GetSystemTime(SYSTEMTIME* out);

class PLATFORM_API CTime {
  public:
    CTime() noexcept : m_time(0) {}
    CTime(std::int64_t moment) noexcept : m_time(moment) {}
    // Local calendar fields; raises E_INVALIDARG for a moment outside the range.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    explicit CTime(const SYSTEMTIME& fields, int dst = -1);

    static CTime GetCurrentTime();

    std::int64_t GetTime() const noexcept { return m_time; }
    // Null when the moment is outside the range.
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    // Local fields; outside the range year, month and day read 0 and the clock fields -1.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    bool GetAsSystemTime(SYSTEMTIME& out) const;

    friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
    friend auto operator<=>(const CTime& a, const CTime& b) { return a.m_time <=> b.m_time; }

  private:
    std::int64_t m_time;
};
