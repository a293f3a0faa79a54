// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_set_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quillmoth;

namespace {

// Pins the ranges and the accepted form of the option readers. The first test gives one text to
// three readers at once, which shows where their ranges part; the second covers the two-part size.
// Both run over a table and name the row's text when a check fails.
TEST(PictureSetValues, ReadEachValueInItsRange) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> maxSaved;
        std::optional<std::int64_t> retries;
        std::optional<std::int64_t> hostDelay;
    };
    // The rows sit on both sides of each bound: 101 is the first count of retries refused, 3600001
    // the first delay and 2147483648 the first --max. "0" is refused by ReadMaxSaved alone.
    const Row rows[] = {
        {"0", std::nullopt, 0, 0},
        {"1", 1, 1, 1},
        {"100", 100, 100, 100},
        {"101", 101, std::nullopt, 101},
        {"3600000", 3600000, std::nullopt, 3600000},
        {"3600001", 3600001, std::nullopt, std::nullopt},
        {"2147483647", 2147483647, std::nullopt, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt, std::nullopt},
        {"5ms", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto maxSaved = ReadMaxSaved(row.text);
        const auto retries = ReadRetries(row.text);
        const auto hostDelay = ReadHostDelay(row.text);
        // Results are widened to int64 so that one row type serves all three readers; an empty
        // result stays empty and is not mistaken for 0.
        EXPECT_EQ(maxSaved ? std::optional<std::int64_t>(*maxSaved) : std::nullopt, row.maxSaved);
        EXPECT_EQ(retries ? std::optional<std::int64_t>(*retries) : std::nullopt, row.retries);
        EXPECT_EQ(hostDelay ? std::optional<std::int64_t>(hostDelay->count()) : std::nullopt,
                  row.hostDelay);
    }
    EXPECT_EQ(ReadMinBytes("18446744073709551615"), 18446744073709551615ull);
    // One past the largest 64-bit number must be refused, not wrapped round to 0.
    EXPECT_EQ(ReadMinBytes("18446744073709551616"), std::nullopt);
}

TEST(PictureSetValues, ReadTheMinimumSize) {
    struct Row {
        const char* text;
        bool read;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Row rows[] = {
        {"640x480", true, 640, 480},   {"640X480", true, 640, 480},
        {"0x0", true, 0, 0},           {"2147483647x1", true, 2147483647u, 1},
        {"2147483648x1", false, 0, 0}, {"640", false, 0, 0},
        {"x480", false, 0, 0},         {"640x", false, 0, 0},
        {"640x480x1", false, 0, 0},    {"-1x5", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<MinimumSize> size = ReadMinimumSize(row.text);
        // A mismatch ends the test here. The zeros in refused rows are never compared.
        ASSERT_EQ(size.has_value(), row.read);
        if (size) {
            EXPECT_EQ(size->width, row.width);
            EXPECT_EQ(size->height, row.height);
        }
    }
}

}  // namespace
