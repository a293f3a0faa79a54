// SPDX-License-Identifier: MIT
// Runs under TZ=Asia/Shanghai, and again under TZ=Asia/Tokyo and TZ=UTC: each case states what
// it expects in each zone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "brasswick.h"

namespace {

std::string Zone() {
    const char* tz = std::getenv("TZ");
    return tz != nullptr ? tz : "";
}

// Seconds east of UTC for the zones these tests run under (none has daylight saving in 2016).
int ZoneOffset() {
    const std::string zone = Zone();
    return zone == "Asia/Shanghai" ? 8 * 3600 : zone == "Asia/Tokyo" ? 9 * 3600 : 0;
}

class TimeStrings : public ::testing::Test {
  protected:
    void SetUp() override {
        tzset();
        // Local 2016-03-05 07:08:09 in the zone of the run.
        PinClock(1457161689 - ZoneOffset());
    }
    void TearDown() override { UnpinClock(); }
};

TEST_F(TimeStrings, FourLayoutsOfTheCurrentMoment) {
    struct Row {
        DWORD code;
        const char16_t* expected;
    };
    const Row rows[] = {
        {1, u"2016-03-05 07:08:09"},
        {2, u"2016年03月05日 07:08:09"},
        {3, u"2016/03/05 07:08:09"},
        {4, u"20160305070809"},
        {0, u""},
        {5, u""},
        {0xFFFFFFFF, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(GetCurrentTimeString(row.code), row.expected);
    }
}

TEST_F(TimeStrings, StampOfTheCurrentMoment) {
    if (Zone() == "Asia/Tokyo") {
        // Local 1970-01-01 08:00:00 at UTC+9 lies before the platform's first moment.
        try {
            GetCurrentTimeStamp();
            FAIL() << "no exception";
        } catch (const CAtlException& e) {
            EXPECT_EQ(e.GetCode(), E_INVALIDARG);
        }
        CStringW stamp(u"0");
        EXPECT_THROW(TimeStamp2TimeString(stamp, 1), CAtlException);
        return;
    }
    // Now minus the base: the same count in every zone of fixed offset.
    EXPECT_EQ(GetCurrentTimeStamp(), u"1457132889");
    CStringW now = GetCurrentTimeStamp();
    EXPECT_EQ(TimeStamp2TimeString(now, 1), u"2016-03-05 07:08:09");
}

TEST_F(TimeStrings, StampsBackToText) {
    if (Zone() == "Asia/Tokyo") {
        GTEST_SKIP() << "the stamp base cannot be represented east of UTC+8";
    }
    struct Row {
        const char* name;
        const char16_t* stamp;
        const char16_t* expected;
    };
    const Row rows[] = {
        {"zero", u"0", u"1970-01-01 08:00:00"},
        {"letters read as zero", u"abc", u"1970-01-01 08:00:00"},
        {"blanks and sign", u"  +60x", u"1970-01-01 08:01:00"},
        {"one day", u"86400", u"1970-01-02 08:00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW stamp(row.stamp);
        EXPECT_EQ(TimeStamp2TimeString(stamp, 1), row.expected);
        EXPECT_EQ(stamp, row.stamp) << "the stamp is not changed";
    }
}

TEST_F(TimeStrings, MomentBeforeTheFirstRendersFallbackFields) {
    if (Zone() == "Asia/Tokyo") {
        GTEST_SKIP() << "the stamp base cannot be represented east of UTC+8";
    }
    // One second before 1970-01-01 00:00:00 UTC.
    CStringW stamp;
    stamp.Format(u"%d", -(8 * 3600 - ZoneOffset()) - 1);
    EXPECT_EQ(TimeStamp2TimeString(stamp, 1), u"0-00-00 -1:-1:-1");
    EXPECT_EQ(TimeStamp2TimeString(stamp, 4), u"00000-1-1-1");
}

}  // namespace
