// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "brasswick.h"

namespace {

// Text that no duration produces, so an untouched result can be told from a written one.
const char16_t kMarker[] = u"marker text";

// Pairs on both sides of each change of layout, such as 59 and 60 or 86399 and 86400. For -3700
// the days, hours and minutes come out as 0, -1 and -1, none of which selects a row, so only the
// remainder -40 is shown.
const struct {
    const char* name;
    std::int64_t duration;
    const char16_t* expected;
} kDurations[] = {
    {"nothing", 0, u"00秒"},
    {"seconds get two digits", 5, u"05秒"},
    {"last second row", 59, u"59秒"},
    {"one minute", 60, u"01分00秒"},
    {"last minute row", 3599, u"59分59秒"},
    {"one hour", 3600, u"01小时00分00秒"},
    {"last hour row", 86399, u"23小时59分59秒"},
    {"one day", 86400, u"1天00小时00分00秒"},
    {"all fields", 93784, u"1天02小时03分04秒"},
    {"days without leading zeros", 400LL * 86400 + 61, u"400天00小时01分01秒"},
    {"negative: seconds only", -30, u"-30秒"},
    {"negative: only the remainder of seconds", -3700, u"-40秒"},
    {"negative single digit", -5, u"-5秒"},
};

TEST(ElapsedTimeString, RendersTheSpanBetweenTwoMoments) {
    // Any start would do, since only the difference is rendered.
    const std::int64_t start = 1457132889;
    for (const auto& row : kDurations) {
        SCOPED_TRACE(row.name);
        CStringW result(kMarker);
        GetElapsedTime_String(CTime(start), CTime(start + row.duration), &result);
        EXPECT_EQ(result, row.expected);
    }
}

TEST(ElapsedTimeString, WorksOnRawCountsOutsideTheCalendarRange) {
    CStringW result;
    // Negative moments are plain numbers here: -10 - (-100) = 90 seconds.
    GetElapsedTime_String(CTime(-100), CTime(-10), &result);
    EXPECT_EQ(result, u"01分30秒");
    // The true difference does not fit in 64 bits and becomes INT64_MAX, which is 106751991167300
    // days and 55807 seconds, or 15:30:07.
    GetElapsedTime_String(CTime(INT64_MIN), CTime(INT64_MAX), &result);  // clamped, no overflow
    EXPECT_EQ(result, u"106751991167300天15小时30分07秒");
    GetElapsedTime_String(CTime(0), CTime(0), nullptr);  // does nothing
}

class ElapseTimeToTimeString : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a pinned clock does not reach the next test.
    void TearDown() override { UnpinClock(); }
};

TEST_F(ElapseTimeToTimeString, RendersACountOfSeconds) {
    // The long count is cut to 2147483647, which is 24855 days and 11647 seconds, or 03:14:07. The
    // last row pins the clock to the calendar's end and still has to count an hour beyond it.
    const struct {
        const char* name;
        std::int64_t now;
        const char16_t* seconds;
        const char16_t* expected;
    } rows[] = {
        {"all fields", 1457132889, u"93784", u"1天02小时03分04秒"},
        {"blanks and a sign", 1457132889, u" -30", u"-30秒"},
        {"letters read as 0", 1457132889, u"abc", u"00秒"},
        {"clamped to 32 bits", 1457132889, u"99999999999", u"24855天03小时14分07秒"},
        {"counted past the calendar's end", kMaxTime64, u"3600", u"01小时00分00秒"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PinClock(row.now);
        CStringW result(kMarker);
        EXPECT_EQ(ConvertElapseTimeToTimeString(CStringW(row.seconds), &result), 0u);
        EXPECT_EQ(result, row.expected);
    }
}

TEST_F(ElapseTimeToTimeString, RefusesAnEmptyCountAndANullResult) {
    CStringW result(kMarker);
    EXPECT_EQ(ConvertElapseTimeToTimeString(CStringW(), &result), ERROR_INVALID_PARAMETER);
    // The marker is still there, so the refused call wrote nothing.
    EXPECT_EQ(result, kMarker);
    EXPECT_EQ(ConvertElapseTimeToTimeString(CStringW(u"5"), nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
