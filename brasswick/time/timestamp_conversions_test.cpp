// SPDX-License-Identifier: MIT
// Runs under TZ=Asia/Shanghai (UTC+8, standard time in 1970 and 2016); cases for other zones
// switch TZ for their own span.

#include <gtest/gtest.h>

#include <functional>

#include "brasswick.h"
#include "testing/time_zone.h"

using namespace testing_support;

namespace {

// Put into output strings before a call, so that a test can tell an untouched result from a
// written one.
const char16_t kMarker[] = u"marker text";

// Runs `call` and expects CAtlException carrying `code`.
void ExpectRaises(HRESULT code, const std::function<void()>& call) {
    // Reaching the line after the call means that nothing was raised. That failure is not fatal,
    // so the caller's remaining checks still run. An exception of another type is not caught here
    // and fails the whole test.
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.GetCode(), code);
    }
}

// Local fields with a day of week and milliseconds that the conversions ignore.
SYSTEMTIME LocalFields(int year, int month, int day, int hour, int minute, int second) {
    return SystemTimeFields(year, month, day, hour, minute, second, 999, 6);
}

// At UTC+8 the base is 0, so a stamp equals its UTC count and is shown eight hours later.
// 99999999999 is first clamped to 2147483647, which is 03:14:07 UTC on 2038-01-19 and so 11:14:07
// local. Stamp -1 gives moment -1, just before the platform's range, hence the fallback fields.
TEST(TimestampToCommonTime1970, RendersBasePlusTheClampedStamp) {
    const struct {
        const char* name;
        const char16_t* stamp;
        const char16_t* expected;
    } rows[] = {
        {"stamp 0 is the base", u"0", u"1970-01-01 08:00:00"},
        {"an ordinary stamp", u"1457132889", u"2016-03-05 07:08:09"},
        {"beyond 32 bits clamps to the limit", u"99999999999", u"2038-01-19 11:14:07"},
        {"2^32 clamps rather than wrapping to 0", u"4294967296", u"2038-01-19 11:14:07"},
        {"blanks, sign and trailing letters", u" \t+60abc", u"1970-01-01 08:01:00"},
        {"letters read as 0", u"letters", u"1970-01-01 08:00:00"},
        {"before 1970 UTC renders the fallback", u"-1", u"0-00-00 -1:-1:-1"},
        {"far below clamps and renders the fallback", u"-99999999999", u"0-00-00 -1:-1:-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Created afresh for each row, so a call that wrote nothing cannot pass on the previous
        // row's text.
        CStringW result(kMarker);
        EXPECT_EQ(ConvertTimestampToCommonTime_1970(CStringW(row.stamp), &result), 0u);
        EXPECT_EQ(result, row.expected);
    }
}

TEST(TimestampToCommonTime1970, RefusesAnEmptyStampAndANullResult) {
    CStringW result(kMarker);
    EXPECT_EQ(ConvertTimestampToCommonTime_1970(CStringW(), &result), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(result, kMarker);
    // The stamp is acceptable here, so the refusal can come only from the null pointer.
    EXPECT_EQ(ConvertTimestampToCommonTime_1970(CStringW(u"0"), nullptr), ERROR_INVALID_PARAMETER);
}

// For 2100 the full difference is 4102444800. It exceeds the signed 32-bit range, so its low 32
// bits read as 4102444800 - 4294967296 = -192522496. Text and number come from the same truncated
// value and must agree.
TEST(CommonTimeToTimestamp1970, GivesTheLow32BitsAsTextAndNumber) {
    const struct {
        const char* name;
        CTime time;
        const char16_t* text;
        std::int32_t seconds;
    } rows[] = {
        {"the base", CTime(1970, 1, 1, 8, 0, 0), u"0", 0},
        {"local 2016-03-05 07:08:09", CTime(2016, 3, 5, 7, 8, 9), u"1457132889", 1457132889},
        {"2100 keeps only the low 32 bits", CTime(2100, 1, 1, 8, 0, 0), u"-192522496", -192522496},
        {"first moment of the range", CTime(0), u"0", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW text(kMarker);
        // Matches no expected value in the table, so a skipped write shows up.
        std::int32_t seconds = 12345;
        EXPECT_EQ(ConvertCommonTimeToTimestamp_1970(row.time, &text, &seconds), 0u);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(seconds, row.seconds);
    }
}

// Each call passes one null and one usable pointer. Both pointers are checked before anything is
// written, so the usable output must keep its starting value.
TEST(CommonTimeToTimestamp1970, RefusesNullPointersWithoutWriting) {
    CStringW text(kMarker);
    std::int32_t seconds = 12345;
    EXPECT_EQ(ConvertCommonTimeToTimestamp_1970(CTime(5), nullptr, &seconds),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(seconds, 12345);
    EXPECT_EQ(ConvertCommonTimeToTimestamp_1970(CTime(5), &text, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(text, kMarker);
}

// Unlike the 32-bit conversion, 2100 keeps its positive count here. The base is 0 in this zone, so
// the last case prints kMaxTime64 itself.
TEST(CTimeToTimeStamp, KeepsTheFull64Bits) {
    EXPECT_EQ(CTime2TimeStamp(CTime(2100, 1, 1, 8, 0, 0)), u"4102444800");
    EXPECT_EQ(CTime2TimeStamp(CTime(2016, 3, 5, 7, 8, 9)), u"1457132889");
    EXPECT_EQ(CTime2TimeStamp(CTime(kMaxTime64)), u"32535215999");
}

// The stamp is cut to whole seconds before 978307200 is added: 478825689.5 becomes 478825689, and
// the sum 1457132889 is 07:08:09 local on 2016-03-05. -978307201 lands on moment -1, and 1e300
// clamps to the 64-bit maximum; both lie outside the range that can be rendered.
TEST(TimestampToCommonTimeDouble, Renders2001BasedStamps) {
    const struct {
        const char* name;
        const char16_t* stamp;
        const char16_t* expected;
    } rows[] = {
        {"stamp 0 is 2001-01-01 UTC", u"0", u"2001-01-01 08:00:00"},
        {"the fraction is dropped", u"1.9", u"2001-01-01 08:00:01"},
        {"truncated toward zero", u"-1.9", u"2001-01-01 07:59:59"},
        {"exponent", u"1e3", u"2001-01-01 08:16:40"},
        {"leading blanks", u"  478825689.5", u"2016-03-05 07:08:09"},
        {"a comma ends the number", u"1,9", u"2001-01-01 08:00:01"},
        {"letters read as 0", u"abc", u"2001-01-01 08:00:00"},
        {"before 1970 renders the fallback", u"-978307201", u"0-00-00 -1:-1:-1"},
        {"beyond 64 bits renders the fallback", u"1e300", u"0-00-00 -1:-1:-1"},
        {"infinity renders the fallback", u"-inf", u"0-00-00 -1:-1:-1"},
        {"NaN reads as 0", u"nan", u"2001-01-01 08:00:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW result(kMarker);
        EXPECT_EQ(ConvertTimestampToCommonTime_Double(CStringW(row.stamp), &result), 0u);
        EXPECT_EQ(result, row.expected);
    }
    CStringW result(kMarker);
    EXPECT_EQ(ConvertTimestampToCommonTime_Double(CStringW(), &result), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(result, kMarker);
    EXPECT_EQ(ConvertTimestampToCommonTime_Double(CStringW(u"0"), nullptr),
              ERROR_INVALID_PARAMETER);
}

// This conversion has no check for an empty stamp, so an empty text reads as 0 instead of being
// refused. 1e300 is already at the 64-bit maximum, and adding the offset leaves it there. -1e300
// clamps to the minimum first and is then raised by 978307200, which gives -9223372035876468608.
TEST(IOSTimestampToStamp, ShiftsOntoTheFirstKind) {
    const struct {
        const char* name;
        const char16_t* stamp;
        const char16_t* expected;
    } rows[] = {
        {"stamp 0", u"0", u"978307200"},
        {"fraction dropped", u"478825689.9", u"1457132889"},
        {"negative", u"-978307200", u"0"},
        {"empty reads as 0", u"", u"978307200"},
        {"beyond 64 bits clamps", u"1e300", u"9223372036854775807"},
        {"far below clamps", u"-1e300", u"-9223372035876468608"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IOSTimestamp2Stamp(CStringW(row.stamp)), row.expected);
    }
}

// The field check accepts days up to 31 whatever the month, so an impossible date reaches the time
// class and is normalized there. February 2016 has 29 days, which makes its day 31 the second of
// March.
TEST(SystemTimeToTimeStamp, GivesTheStampOfLocalFields) {
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(2016, 3, 5, 7, 8, 9)), u"1457132889");
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(1970, 1, 1, 8, 0, 0)), u"0");
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(2100, 1, 1, 8, 0, 0)), u"4102444800");
    // A day the month lacks rolls over: 31 February 2016 is 2 March.
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(2016, 2, 31, 0, 0, 0)), u"1456848000");
}

// Each row breaks one field and keeps the others valid, so every limit is tested on its own. The
// refusal comes before any CTime is built, which is why the code is E_FAIL and not E_INVALIDARG.
TEST(SystemTimeToTimeStamp, RefusesFieldsOutOfRangeWithEFail) {
    const struct {
        const char* name;
        SYSTEMTIME fields;
    } rows[] = {
        {"month 13", LocalFields(2016, 13, 5, 7, 8, 9)},
        {"month 0", LocalFields(2016, 0, 5, 7, 8, 9)},
        {"year 1899", LocalFields(1899, 3, 5, 7, 8, 9)},
        {"day 0", LocalFields(2016, 3, 0, 7, 8, 9)},
        {"day 32", LocalFields(2016, 3, 32, 7, 8, 9)},
        {"hour 24", LocalFields(2016, 3, 5, 24, 8, 9)},
        {"minute 60", LocalFields(2016, 3, 5, 7, 60, 9)},
        {"second 60", LocalFields(2016, 3, 5, 7, 8, 60)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectRaises(E_FAIL, [&] { SYSTEMTIME2TimeStamp(row.fields); });
    }
}

// Both dates pass the field check, which accepts 1900 and sets no upper limit on the year. The
// error is then raised while the CTime is being built, before the base is asked for.
TEST(SystemTimeToTimeStamp, RefusesMomentsOutsideTheRangeWithEInvalidArg) {
    ExpectRaises(E_INVALIDARG, [] { SYSTEMTIME2TimeStamp(LocalFields(1900, 1, 1, 0, 0, 0)); });
    ExpectRaises(E_INVALIDARG, [] { SYSTEMTIME2TimeStamp(LocalFields(3001, 6, 1, 0, 0, 0)); });
}

// East of UTC+8 local 1970-01-01 08:00:00 falls before the first moment: every member that
// needs the base raises, and none writes its result.
TEST(TimestampConversionsEastOfUtc8, RaiseEInvalidArgAndWriteNothing) {
    const CScopedTimeZone zone("Asia/Tokyo");
    CStringW result(kMarker);
    std::int32_t seconds = 12345;
    ExpectRaises(E_INVALIDARG,
                 [&] { (void)ConvertTimestampToCommonTime_1970(CStringW(u"0"), &result); });
    ExpectRaises(E_INVALIDARG, [&] {
        (void)ConvertCommonTimeToTimestamp_1970(CTime(1457132889), &result, &seconds);
    });
    EXPECT_EQ(result, kMarker);
    EXPECT_EQ(seconds, 12345);
    ExpectRaises(E_INVALIDARG, [] { CTime2TimeStamp(CTime(1457132889)); });
    ExpectRaises(E_INVALIDARG, [] { IOSTimestamp2Stamp(CStringW(u"0")); });
    ExpectRaises(E_INVALIDARG, [] { SYSTEMTIME2TimeStamp(LocalFields(2016, 3, 5, 7, 8, 9)); });
    // The 2001-based rendering needs no base.
    EXPECT_EQ(ConvertTimestampToCommonTime_Double(CStringW(u"0"), &result), 0u);
    EXPECT_EQ(result, u"2001-01-01 09:00:00");
}

// The base is 46800 here, 13 hours after the first moment, so unlike at UTC+8 a missing or doubled
// base would change the results. Moment 46890 must give 46890 - 46800 = 90.
TEST(TimestampConversionsWestOfUtc8, CountFromLocal0800) {
    const CScopedTimeZone zone("America/New_York");
    // Local 1970-01-01 08:00:00 there is 13:00:00 UTC.
    CStringW result;
    EXPECT_EQ(ConvertTimestampToCommonTime_1970(CStringW(u"0"), &result), 0u);
    EXPECT_EQ(result, u"1970-01-01 08:00:00");
    EXPECT_EQ(CTime2TimeStamp(CTime(46800)), u"0");
    std::int32_t seconds = 1;
    EXPECT_EQ(ConvertCommonTimeToTimestamp_1970(CTime(46800 + 90), &result, &seconds), 0u);
    EXPECT_EQ(seconds, 90);
}

// The base falls in winter and stays 25200 for both dates; only the offset of the converted date
// differs, two hours in July and one in January. With the daylight flag fixed at 0, the July stamp
// would come out 3600 too large, as 1625119200.
TEST(SystemTimeToTimeStamp, LetsTheZoneRulesDecideDaylightSaving) {
    const CScopedTimeZone zone("Europe/Berlin");
    // Summer 14:00 in Berlin is 12:00 UTC (1625140800); the base is 07:00 UTC (25200).
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(2021, 7, 1, 14, 0, 0)), u"1625115600");
    // Winter 13:00 is 12:00 UTC (1610712000).
    EXPECT_EQ(SYSTEMTIME2TimeStamp(LocalFields(2021, 1, 15, 13, 0, 0)), u"1610686800");
}

}  // namespace
