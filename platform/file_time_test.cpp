// SPDX-License-Identifier: MIT
// Runs under TZ=Asia/Shanghai; the daylight-saving cases switch TZ for their own span.

#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/time_zone.h"

using namespace testing_support;
using namespace platform;

namespace {

// Checks the FILETIME conversions against moments whose calendar fields and counts are both known.
// One table drives the two calendar directions, so a row tests the way there and the way back.
// Refusal tests put recognisable values in the output first and check that they survive. Local
// time is tested by switching the zone for a limited scope and comparing with the UTC count plus a
// fixed offset.
constexpr std::uint64_t kSecond = 10000000;

// Compares the day of week and milliseconds along with the rest. Comparing bytes works only as
// long as SYSTEMTIME has no padding.
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Turns unix seconds, as the tables give them, into a 1601-based count.
std::uint64_t UnixIntervals(std::int64_t seconds) {
    return kFileTimeUnixEpoch + static_cast<std::uint64_t>(seconds) * kSecond;
}

struct KnownMoment {
    const char* name;
    SYSTEMTIME fields;  // with the day of week the conversion back gives
    std::uint64_t intervals;
};

// Sub-second parts are added as intervals: 123 ms is 1230000. The last row's count ends in 4775807
// intervals, shown as 477 ms; the other 5807 have no field to hold them.
const KnownMoment kKnownMoments[] = {
    {"first moment, a Monday", SystemTimeFields(1601, 1, 1, 0, 0, 0, 0, 1), 0},
    {"unix epoch, a Thursday", SystemTimeFields(1970, 1, 1, 0, 0, 0, 0, 4), kFileTimeUnixEpoch},
    {"milliseconds kept", SystemTimeFields(2016, 3, 4, 23, 8, 9, 123, 5),
     UnixIntervals(1457132889) + 1230000},
    {"leap day", SystemTimeFields(2024, 2, 29, 12, 0, 0, 0, 4), UnixIntervals(1709208000)},
    {"last moment Windows converts", SystemTimeFields(30828, 9, 14, 2, 48, 5, 477, 4),
     kFileTimeLimit - 1},
};

TEST(FileTime, CalendarToIntervals) {
    for (const KnownMoment& row : kKnownMoments) {
        SCOPED_TRACE(row.name);
        if (row.fields.wYear > 30827) {
            continue;  // beyond what SystemTimeToFileTime takes, though the way back gives it
        }
        SYSTEMTIME fields = row.fields;
        fields.wDayOfWeek = 6;  // ignored
        // Filled with a pattern because the first row expects a count of 0, which a zeroed output
        // would show even if nothing had been written.
        FILETIME file{0xAAAAAAAAu, 0xAAAAAAAAu};
        ASSERT_TRUE(SystemTimeToFileTime(&fields, &file));
        EXPECT_EQ(FileTimeToUint64(file), row.intervals);
    }
}

TEST(FileTime, IntervalsToCalendar) {
    for (const KnownMoment& row : kKnownMoments) {
        SCOPED_TRACE(row.name);
        const FILETIME file = Uint64ToFileTime(row.intervals);
        // Starts with ones so that a field left unwritten shows up, such as the zero hour of the
        // first row.
        SYSTEMTIME fields = SystemTimeFields(1, 1, 1, 1, 1, 1, 1, 1);
        ASSERT_TRUE(FileTimeToSystemTime(&file, &fields));
        EXPECT_TRUE(SameFields(fields, row.fields))
            << fields.wYear << "-" << fields.wMonth << "-" << fields.wDay << " " << fields.wHour
            << ":" << fields.wMinute << ":" << fields.wSecond << "." << fields.wMilliseconds
            << " dow " << fields.wDayOfWeek;
    }
}

// Each row pushes one field out of range and keeps the others valid, so a refusal can be traced to
// that field.
TEST(FileTime, RefusesImpossibleCalendarFields) {
    const struct {
        const char* name;
        SYSTEMTIME fields;
    } rows[] = {
        {"year before 1601", SystemTimeFields(1600, 12, 31, 23, 59, 59)},
        {"year after 30827", SystemTimeFields(30828, 1, 1, 0, 0, 0)},
        {"month 0", SystemTimeFields(2016, 0, 1, 0, 0, 0)},
        {"month 13", SystemTimeFields(2016, 13, 4, 23, 8, 9)},
        {"day 0", SystemTimeFields(2016, 3, 0, 0, 0, 0)},
        {"29 February of a common year", SystemTimeFields(2023, 2, 29, 0, 0, 0)},
        {"30 February of a leap year", SystemTimeFields(2024, 2, 30, 0, 0, 0)},
        {"31 April", SystemTimeFields(2016, 4, 31, 0, 0, 0)},
        {"hour 24", SystemTimeFields(2016, 3, 4, 24, 0, 0)},
        {"minute 60", SystemTimeFields(2016, 3, 4, 0, 60, 0)},
        {"second 60", SystemTimeFields(2016, 3, 4, 0, 0, 60)},
        {"millisecond 1000", SystemTimeFields(2016, 3, 4, 0, 0, 0, 1000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0);
        // The halves get different values, so a write to either one, or a swap, would be noticed.
        FILETIME file{0xAAAAAAAAu, 0xBBBBBBBBu};
        EXPECT_FALSE(SystemTimeToFileTime(&row.fields, &file));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(file.dwLowDateTime, 0xAAAAAAAAu);
        EXPECT_EQ(file.dwHighDateTime, 0xBBBBBBBBu);
    }
}

TEST(FileTime, RefusesCountsWithTheTopBitSetAndNullPointers) {
    // The first count refused; the table above holds the one just below it, which still converts.
    const FILETIME tooLate = Uint64ToFileTime(kFileTimeLimit);
    SYSTEMTIME fields = SystemTimeFields(7, 7, 7, 7, 7, 7, 7, 7);
    const SYSTEMTIME before = fields;
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &fields));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(SameFields(fields, before));

    FILETIME local{1, 2};
    SetLastError(0);
    EXPECT_FALSE(FileTimeToLocalFileTime(&tooLate, &local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(local.dwLowDateTime, 1u);
    EXPECT_EQ(local.dwHighDateTime, 2u);

    // A count of 0 is valid, so when its address is passed below, the null output is what causes
    // the refusal.
    FILETIME file{};
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &file));
    EXPECT_FALSE(SystemTimeToFileTime(&fields, nullptr));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &fields));
    EXPECT_FALSE(FileTimeToSystemTime(&file, nullptr));
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &file));
    EXPECT_FALSE(FileTimeToLocalFileTime(&file, nullptr));
}

// Each row: a zone, a UTC moment (unix seconds) and the local offset in force at that moment.
TEST(FileTime, LocalTimeUsesTheOffsetInForceAtTheMoment) {
    // The two Berlin rows at the change to summer time are one second apart and expect offsets of
    // one and two hours. The 1988 row expects nine hours for Shanghai where the 2016 row expects
    // eight, so a single offset per zone would fail.
    const struct {
        const char* name;
        const char* zone;
        std::int64_t utc;
        std::int64_t offset;
    } rows[] = {
        {"Shanghai 2016", "Asia/Shanghai", 1457132889, 8 * 3600},
        {"Shanghai summer time of 1988", "Asia/Shanghai", 583675200, 9 * 3600},
        {"Tokyo", "Asia/Tokyo", 1457132889, 9 * 3600},
        {"Berlin winter", "Europe/Berlin", 1610712000, 3600},
        {"Berlin summer", "Europe/Berlin", 1625140800, 2 * 3600},
        {"Berlin last second of winter time", "Europe/Berlin", 1616893199, 3600},
        {"Berlin first second of summer time", "Europe/Berlin", 1616893200, 2 * 3600},
        {"New York winter", "America/New_York", 1610712000, -5 * 3600},
        {"New York summer", "America/New_York", 1625140800, -4 * 3600},
        {"UTC", "UTC", 1625140800, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Must exist before the conversion, which reads the zone, and ends with the row so that
        // the next one sets its own.
        const CScopedTimeZone zone(row.zone);
        // The extra 4321 intervals are less than a millisecond. They must come through unchanged,
        // which shows that the offset is added to the full count and not to whole seconds.
        const FILETIME utc = Uint64ToFileTime(UnixIntervals(row.utc) + 4321);
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(FileTimeToUint64(local), UnixIntervals(row.utc + row.offset) + 4321);
    }
}

TEST(FileTime, LocalTimeRefusesResultsOutsideTheRange) {
    {
        const CScopedTimeZone zone("Asia/Shanghai");
        // Adding eight hours to the last count overflows a signed 64-bit value, so it is refused.
        const FILETIME last = Uint64ToFileTime(kFileTimeLimit - 1);
        FILETIME local{};
        EXPECT_FALSE(FileTimeToLocalFileTime(&last, &local));
        // Eight hours earlier, the local value is the last one there is.
        const FILETIME fits = Uint64ToFileTime(kFileTimeLimit - 1 - 8 * 3600 * kSecond);
        ASSERT_TRUE(FileTimeToLocalFileTime(&fits, &local));
        EXPECT_EQ(FileTimeToUint64(local), kFileTimeLimit - 1);
    }
    {
        const CScopedTimeZone zone("America/New_York");
        // New York lies west of UTC, so the local value of count 0 would be negative, which
        // FILETIME cannot hold.
        const FILETIME first = Uint64ToFileTime(0);
        FILETIME local{};
        EXPECT_FALSE(FileTimeToLocalFileTime(&first, &local));
    }
}

}  // namespace
