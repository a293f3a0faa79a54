// SPDX-License-Identifier: MIT
#include "platform/time_class.h"

#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace {

// Lies far outside the valid range, so that moment 0 can be pinned like any other.
constexpr std::int64_t kUnpinned = INT64_MIN;
std::atomic<std::int64_t> g_pinned{kUnpinned};

bool InRange(std::int64_t moment) {
    return moment >= 0 && moment <= kMaxTime64;
}

}  // namespace

const char* CAtlException::what() const noexcept {
    // Returns string literals, so the text outlives the exception and nothing is allocated.
    return m_hr == E_INVALIDARG ? "E_INVALIDARG" : m_hr == E_FAIL ? "E_FAIL" : "HRESULT failure";
}

void AtlThrow(HRESULT hr) {
    throw CAtlException(hr);
}

std::int64_t Time64() {
    // Loaded once, so the test and the result use the same value even if another thread unpins in
    // between.
    const std::int64_t pinned = g_pinned.load(std::memory_order_relaxed);
    return pinned != kUnpinned ? pinned : static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t TimeMilliseconds64() {
    const std::int64_t pinned = g_pinned.load(std::memory_order_relaxed);
    if (pinned != kUnpinned) {
        return pinned * 1000;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    // Microseconds are cut off, not rounded: 5 s and 250999 us give 5250.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

void PinClock(std::int64_t seconds) {
    g_pinned.store(seconds, std::memory_order_relaxed);
}

void UnpinClock() {
    g_pinned.store(kUnpinned, std::memory_order_relaxed);
}

bool Localtime64(std::int64_t moment, struct tm* out) {
    if (out == nullptr || !InRange(moment)) {
        return false;
    }
    const time_t t = static_cast<time_t>(moment);
    // Converted into a local first, which is what leaves *out untouched on failure.
    struct tm fields {};
    if (localtime_r(&t, &fields) == nullptr) {
        return false;
    }
    *out = fields;
    return true;
}

bool Gmtime64(std::int64_t moment, struct tm* out) {
    if (out == nullptr || !InRange(moment)) {
        return false;
    }
    const time_t t = static_cast<time_t>(moment);
    struct tm fields {};
    if (gmtime_r(&t, &fields) == nullptr) {
        return false;
    }
    *out = fields;
    return true;
}

std::int64_t Mktime64(struct tm* fields) {
    if (fields == nullptr) {
        return -1;
    }
    // mktime rewrites its argument, so it works on a copy and *fields changes only on success.
    struct tm copy = *fields;
    errno = 0;
    const time_t t = mktime(&copy);
    if (t == static_cast<time_t>(-1) && errno != 0) {
        return -1;
    }
    // Local fields near the start can fall before moment 0: midnight of 1970-01-01 in a zone one
    // hour east of UTC is -3600 and is refused.
    if (!InRange(static_cast<std::int64_t>(t))) {
        return -1;
    }
    *fields = copy;
    return static_cast<std::int64_t>(t);
}

namespace {

// struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and
// 1. The weekday needs no shift, as both count from Sunday = 0.
void FillSystemTime(const struct tm& fields, int milliseconds, SYSTEMTIME* out) {
    out->wYear = static_cast<WORD>(fields.tm_year + 1900);
    out->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    out->wDay = static_cast<WORD>(fields.tm_mday);
    out->wHour = static_cast<WORD>(fields.tm_hour);
    out->wMinute = static_cast<WORD>(fields.tm_min);
    out->wSecond = static_cast<WORD>(fields.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* out) {
    // Seconds and milliseconds come from one reading, so they belong to the same instant: 5250
    // splits into second 5 and 250 ms. Under a pinned clock the milliseconds are 0.
    const std::int64_t ms = TimeMilliseconds64();
    const time_t t = static_cast<time_t>(ms / 1000);
    struct tm fields {};
    localtime_r(&t, &fields);
    FillSystemTime(fields, static_cast<int>(ms % 1000), out);
}

void GetSystemTime(SYSTEMTIME* out) {
    const std::int64_t ms = TimeMilliseconds64();
    const time_t t = static_cast<time_t>(ms / 1000);
    struct tm fields {};
    gmtime_r(&t, &fields);
    FillSystemTime(fields, static_cast<int>(ms % 1000), out);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
    // Each field is checked by itself, so 31 April passes and mktime turns it into 1 May. Years
    // before 1970 are left to the range check in Mktime64, because 1969-12-31 19:00 in a zone five
    // hours west of UTC is moment 0.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        AtlThrow(E_INVALIDARG);
    }
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    m_time = Mktime64(&fields);
    if (m_time == -1) {
        AtlThrow(E_INVALIDARG);
    }
}

// Takes the same checks by delegating, so an all-zero SYSTEMTIME throws for its year. The weekday
// and the milliseconds are ignored.
CTime::CTime(const SYSTEMTIME& fields, int dst)
    : CTime(fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond,
            dst) {}

CTime CTime::GetCurrentTime() {
    return CTime(Time64());
}

// The result is the caller's own buffer, not storage of this object.
struct tm* CTime::GetLocalTm(struct tm* out) const {
    return Localtime64(m_time, out) ? out : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* out) const {
    return Gmtime64(m_time, out) ? out : nullptr;
}

int CTime::GetYear() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_year + 1900 : 0;
}
int CTime::GetMonth() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_mon + 1 : 0;
}
int CTime::GetDay() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_mday : 0;
}
// Falls back to -1 because 0 is a real hour; year, month and day can use 0, which is no valid
// value for them in the range.
int CTime::GetHour() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_hour : -1;
}
int CTime::GetMinute() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_min : -1;
}
int CTime::GetSecond() const {
    struct tm fields {};
    return GetLocalTm(&fields) != nullptr ? fields.tm_sec : -1;
}
int CTime::GetDayOfWeek() const {
    struct tm fields {};
    // Shifted by one, so Sunday reads 1 and 0 stays free to mean failure.
    return GetLocalTm(&fields) != nullptr ? fields.tm_wday + 1 : 0;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& out) const {
    struct tm fields {};
    if (GetLocalTm(&fields) == nullptr) {
        return false;
    }
    // The object holds whole seconds, hence 0 milliseconds.
    FillSystemTime(fields, 0, &out);
    return true;
}
