// SPDX-License-Identifier: MIT
#include "platform/time_class.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class TimeClass : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    // Runs after a failed assertion too, so a pinned moment does not carry over into the next
    // test.
    void TearDown() override { UnpinClock(); }
};

TEST_F(TimeClass, LocalFieldsAndThePinnedClock) {
    const CTime moment(2016, 3, 5, 7, 8, 9);
    EXPECT_EQ(moment.GetTime(), 1457132889);
    PinClock(1457132889);
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2016);
    EXPECT_EQ(now.GetMonth(), 3);
    EXPECT_EQ(now.GetDay(), 5);
    EXPECT_EQ(now.GetHour(), 7);
    EXPECT_EQ(now.GetMinute(), 8);
    EXPECT_EQ(now.GetSecond(), 9);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2016);
    EXPECT_EQ(st.wHour, 7);
    GetSystemTime(&st);
    // In UTC the same moment is eight hours earlier, 23:08:09 on 4 March, so both hour and day
    // differ from the local ones.
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wDay, 4);
}

TEST_F(TimeClass, OutsideTheRangeFieldsFallBack) {
    for (std::int64_t moment : {std::int64_t{-1}, kMaxTime64 + 1}) {
        SCOPED_TRACE(moment);
        const CTime t(moment);
        EXPECT_EQ(t.GetYear(), 0);
        EXPECT_EQ(t.GetMonth(), 0);
        EXPECT_EQ(t.GetDay(), 0);
        EXPECT_EQ(t.GetHour(), -1);
        EXPECT_EQ(t.GetMinute(), -1);
        EXPECT_EQ(t.GetSecond(), -1);
        struct tm fields {};
        EXPECT_EQ(t.GetLocalTm(&fields), nullptr);
    }
    EXPECT_EQ(CTime(kMaxTime64).GetGmtTm(nullptr), nullptr);
    struct tm last {};
    ASSERT_TRUE(Gmtime64(kMaxTime64, &last));
    EXPECT_EQ(last.tm_year + 1900, 3000);
    EXPECT_EQ(last.tm_mon, 11);
    EXPECT_EQ(last.tm_mday, 31);
}

TEST_F(TimeClass, UnrepresentableFieldsRaiseInvalidArg) {
    // Local 1970-01-01 07:59:59 at UTC+8 lies before the platform's first moment.
    try {
        CTime(1970, 1, 1, 7, 59, 59);
        FAIL() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.GetCode(), E_INVALIDARG);
    }
    EXPECT_THROW(CTime(2016, 13, 1, 0, 0, 0), CAtlException);
    // Eight o'clock local is midnight UTC, moment 0: one second later than the refused case above.
    EXPECT_EQ(CTime(1970, 1, 1, 8, 0, 0).GetTime(), 0);
    struct tm fields {};
    fields.tm_year = 1101;  // local 3001-01-01 08:00:00 is the first second past the range
    fields.tm_mday = 1;
    fields.tm_hour = 8;
    fields.tm_isdst = -1;
    EXPECT_EQ(Mktime64(&fields), -1);
}

}  // namespace
