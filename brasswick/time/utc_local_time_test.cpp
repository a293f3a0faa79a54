// SPDX-License-Identifier: MIT
// Runs under TZ=Asia/Shanghai; the daylight-saving cases switch TZ for their own span.

#include <gtest/gtest.h>

#include <cstring>

#include "brasswick.h"
#include "testing/time_zone.h"

using namespace testing_support;

namespace {

// Checks the record and text conversions side by side over tables of zones and moments. Each row
// switches the zone, runs both functions on the same UTC record and compares every field or the
// whole text. Outputs start out holding junk, 0xAB bytes or this marker, so the tests can tell a
// written output from an untouched one. The first test also pins the clock, which the fixture
// releases.
const char16_t kMarker[] = u"marker text";

// Each 16-bit field becomes 0xABAB, a value no expected record holds, so a field left unwritten
// fails the comparison.
SYSTEMTIME Filled(unsigned char byte) {
    SYSTEMTIME fields;
    std::memset(&fields, byte, sizeof fields);
    return fields;
}

bool AllZero(const SYSTEMTIME& fields) {
    const SYSTEMTIME zero{};
    return std::memcmp(&fields, &zero, sizeof fields) == 0;
}

class UtcToLocalTime : public ::testing::Test {
  protected:
    // Runs after a failed assertion as well, so a pinned clock does not carry over into the next
    // test.
    void TearDown() override { UnpinClock(); }
};

// The first row adds eight hours: Friday 23:08:09 becomes Saturday 07:08:09, so day and weekday
// move too. In summer 1988 Shanghai was nine hours ahead, hence 12:00 to 21:00. The two Berlin
// rows around the March change are one second apart in UTC but an hour and a second apart locally.
TEST_F(UtcToLocalTime, ConvertsWithTheOffsetInForceAtTheMoment) {
    const struct {
        const char* name;
        const char* zone;
        SYSTEMTIME utc;
        SYSTEMTIME local;  // with the day of week and milliseconds
        const char16_t* text;
    } rows[] = {
        {"Shanghai", "Asia/Shanghai", SystemTimeFields(2016, 3, 4, 23, 8, 9, 123, 3),
         SystemTimeFields(2016, 3, 5, 7, 8, 9, 123, 6), u"2016年03月05日 07:08:09"},
        {"Shanghai's summer time of 1988", "Asia/Shanghai", SystemTimeFields(1988, 6, 30, 12, 0, 0),
         SystemTimeFields(1988, 6, 30, 21, 0, 0, 0, 4), u"1988年06月30日 21:00:00"},
        {"Tokyo across the year's end", "Asia/Tokyo", SystemTimeFields(2016, 12, 31, 15, 0, 0),
         SystemTimeFields(2017, 1, 1, 0, 0, 0, 0, 0), u"2017年01月01日 00:00:00"},
        {"Berlin summer", "Europe/Berlin", SystemTimeFields(2021, 7, 1, 12, 0, 0),
         SystemTimeFields(2021, 7, 1, 14, 0, 0, 0, 4), u"2021年07月01日 14:00:00"},
        {"Berlin winter", "Europe/Berlin", SystemTimeFields(2021, 1, 15, 12, 0, 0),
         SystemTimeFields(2021, 1, 15, 13, 0, 0, 0, 5), u"2021年01月15日 13:00:00"},
        {"Berlin's last second of winter time", "Europe/Berlin",
         SystemTimeFields(2021, 3, 28, 0, 59, 59), SystemTimeFields(2021, 3, 28, 1, 59, 59, 0, 0),
         u"2021年03月28日 01:59:59"},
        {"Berlin's first second of summer time", "Europe/Berlin",
         SystemTimeFields(2021, 3, 28, 1, 0, 0), SystemTimeFields(2021, 3, 28, 3, 0, 0, 0, 0),
         u"2021年03月28日 03:00:00"},
        {"New York summer back across midnight", "America/New_York",
         SystemTimeFields(2021, 7, 1, 2, 0, 0), SystemTimeFields(2021, 6, 30, 22, 0, 0, 0, 3),
         u"2021年06月30日 22:00:00"},
        {"the last year Windows calendar records take", "Asia/Shanghai",
         SystemTimeFields(30827, 12, 31, 23, 59, 59, 999),
         SystemTimeFields(30828, 1, 1, 7, 59, 59, 999, 6), u"30828年01月01日 07:59:59"},
    };
    // Converted in mid-winter: the summer rows must not take the winter offset of "now".
    PinClock(1610712000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one iteration, so a row's zone covers both conversions.
        const CScopedTimeZone zone(row.zone);
        SYSTEMTIME local = Filled(0xAB);
        EXPECT_EQ(UTCTimeToLocalTime(row.utc, &local), 0u);
        // Comparing the whole record also covers weekday and milliseconds, which the text does not
        // show.
        EXPECT_EQ(std::memcmp(&local, &row.local, sizeof local), 0)
            << local.wYear << "-" << local.wMonth << "-" << local.wDay << " " << local.wHour << ":"
            << local.wMinute << ":" << local.wSecond << "." << local.wMilliseconds << " dow "
            << local.wDayOfWeek;
        // Starting from the marker shows that the date replaces the old text and is not appended
        // to it.
        CStringW text(kMarker);
        EXPECT_EQ(UTCTimeToLocalTime_String(row.utc, &text), 0u);
        EXPECT_EQ(text, row.text);
    }
}

// Most rows hold fields that form no valid date or lie before 1601. The last one is valid as UTC,
// but New York is hours behind, so its local time falls in 1600 and the conversion fails at a
// later step.
TEST_F(UtcToLocalTime, FailureLeavesAllZerosAndTheTextUntouched) {
    const struct {
        const char* name;
        const char* zone;
        SYSTEMTIME utc;
    } rows[] = {
        {"month 13", "Asia/Shanghai", SystemTimeFields(2016, 13, 4, 23, 8, 9)},
        {"month 0", "Asia/Shanghai", SystemTimeFields(2016, 0, 4, 23, 8, 9)},
        {"29 February of a common year", "Asia/Shanghai", SystemTimeFields(2023, 2, 29, 0, 0, 0)},
        {"hour 24", "Asia/Shanghai", SystemTimeFields(2016, 3, 4, 24, 0, 0)},
        {"millisecond 1000", "Asia/Shanghai", SystemTimeFields(2016, 3, 4, 0, 0, 0, 1000)},
        {"year before 1601", "Asia/Shanghai", SystemTimeFields(1600, 12, 31, 23, 0, 0)},
        {"all zeros", "Asia/Shanghai", SystemTimeFields(0, 0, 0, 0, 0, 0)},
        {"local time before 1601", "America/New_York", SystemTimeFields(1601, 1, 1, 0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CScopedTimeZone zone(row.zone);
        SYSTEMTIME local = Filled(0xAB);
        EXPECT_EQ(UTCTimeToLocalTime(row.utc, &local), ERROR_INVALID_PARAMETER);
        // The record began as 0xAB bytes, so zeros here prove that the failure path wrote it.
        EXPECT_TRUE(AllZero(local));
        CStringW text(kMarker);
        EXPECT_EQ(UTCTimeToLocalTime_String(row.utc, &text), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(text, kMarker);
    }
}

TEST_F(UtcToLocalTime, RefusesNullOutputs) {
    EXPECT_EQ(UTCTimeToLocalTime(SystemTimeFields(2016, 3, 4, 23, 8, 9), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(UTCTimeToLocalTime_String(SystemTimeFields(2016, 3, 4, 23, 8, 9), nullptr),
              ERROR_INVALID_PARAMETER);
}

}  // namespace
