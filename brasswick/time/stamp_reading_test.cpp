// SPDX-License-Identifier: MIT
#include "time/stamp_reading.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brasswick_internal;

namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// The reader's internal cap of 2^32 lies outside both limits, so 2147483648 is still counted
// exactly before it is clamped. One sign is consumed at most: in "--5" the second one stands where
// a digit is expected, and the count stays 0.
TEST(StampReading, Reads32BitCountsLikeWtol) {
    const struct {
        const char* name;
        const char16_t* text;
        std::int32_t expected;
    } rows[] = {
        {"empty", u"", 0},
        {"zero", u"0", 0},
        {"blanks first", u" \t\r\n12", 12},
        {"sign and trailing letters", u"-7x", -7},
        {"plus sign", u"+5", 5},
        {"digits stop at a blank", u"12 34", 12},
        {"largest", u"2147483647", kMax32},
        {"one past the largest clamps", u"2147483648", kMax32},
        {"smallest", u"-2147483648", kMin32},
        {"one past the smallest clamps", u"-2147483649", kMin32},
        {"a long digit run clamps", u"99999999999999999999999999999", kMax32},
        {"two signs", u"--5", 0},
        {"a Chinese digit is no digit", u"一2", 0},
        {"full-width digits are no digits", u"１２", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadClampedLong(CStringW(row.text)), row.expected);
    }
}

// 1e19 is above 2^63, about 9.22e18, and clamps; 9.2e18 is below it and converts exactly.
TEST(StampReading, ReadsFloatingCountsTruncated) {
    const struct {
        const char* name;
        const char16_t* text;
        std::int64_t expected;
    } rows[] = {
        {"empty", u"", 0},
        {"fraction dropped", u"1.9", 1},
        {"toward zero", u"-1.9", -1},
        {"exponent", u"1e3", 1000},
        {"blanks first", u" \n 2.5", 2},
        {"hexadecimal", u"0x10", 16},
        {"comma ends the number", u"1,5", 1},
        {"NaN reads as 0", u"nan", 0},
        {"infinity clamps", u"inf", kMax64},
        {"negative infinity clamps", u"-inf", kMin64},
        {"beyond 64 bits clamps", u"1e19", kMax64},
        {"just inside", u"9.2e18", 9200000000000000000},
        {"non-ASCII ends the number", u"3\u00B75", 3},
        {"full-width digits are no number", u"１", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadTruncatedSeconds(CStringW(row.text)), row.expected);
    }
}

TEST(StampReading, AddsAndSubtractsWithoutOverflow) {
    EXPECT_EQ(AddSecondsClamped(1, 2), 3);
    EXPECT_EQ(AddSecondsClamped(kMax64, 1), kMax64);
    EXPECT_EQ(AddSecondsClamped(kMin64, -1), kMin64);
    EXPECT_EQ(SubtractSecondsClamped(5, 7), -2);
    EXPECT_EQ(SubtractSecondsClamped(kMin64, 1), kMin64);
    EXPECT_EQ(SubtractSecondsClamped(kMax64, -1), kMax64);
    // The true difference is 2^63, one more than kMax64.
    EXPECT_EQ(SubtractSecondsClamped(0, kMin64), kMax64);
}

}  // namespace
