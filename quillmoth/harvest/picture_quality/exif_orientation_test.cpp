// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/exif_orientation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// An APP1 payload whose first IFD holds one entry: `tag` of `type` with `value`, in either
// byte order.
std::string Exif(bool little, std::uint16_t tag, std::uint16_t type, std::uint16_t value) {
    const auto two = [little](std::uint16_t number) {
        const char high = static_cast<char>(number >> 8);
        const char low = static_cast<char>(number & 0xFF);
        return little ? std::string{low, high} : std::string{high, low};
    };
    const auto four = [&two, little](std::uint16_t number) {
        return little ? two(number) + two(0) : two(0) + two(number);
    };
    return "Exif\0\0"s + (little ? "II" : "MM") + two(42) + four(8) + two(1) + two(tag) +
           two(type) + four(1) + two(value) + two(0) + four(0);
}

TEST(ExifOrientation, ReadsTheTagInEitherByteOrderAndOnlyThere) {
    struct Case {
        const char* what;
        std::string app1;
        int expected;
    };
    const std::string whole = Exif(true, 0x0112, 3, 6);
    const Case cases[] = {
        {"little-endian", whole, 6},
        {"big-endian", Exif(false, 0x0112, 3, 8), 8},
        {"another tag", Exif(true, 0x0110, 3, 6), 1},
        {"not a short", Exif(true, 0x0112, 4, 6), 1},
        {"out of range", Exif(true, 0x0112, 3, 9), 1},
        {"cut short in the entry", whole.substr(0, whole.size() - 10), 1},
        {"cut short in the header", whole.substr(0, 9), 1},
        {"XMP, not EXIF", "http://ns.adobe.com/xap/1.0/\0"s + whole.substr(6), 1},
        {"nothing", "", 1},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(quillmoth::ExifOrientation(row.app1), row.expected) << row.what;
    }
}

// An IFD whose count runs past the block's end is read as far as it goes.
TEST(ExifOrientation, ACountPastTheEndReadsNothingOutside) {
    std::string app1 = Exif(true, 0x0110, 3, 6);
    app1[6 + 8] = '\xFF';  // 255 entries in a block of one
    EXPECT_EQ(quillmoth::ExifOrientation(app1), 1);
}

}  // namespace
