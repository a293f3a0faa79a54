// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brasswick.h"

namespace {

// Runs GetLastErrorInfo on buffers pre-filled with a marker, so that the bytes it clears or copies
// stand apart from the first one it must leave alone. The expected text comes from
// SystemErrorText, which the function itself copies from, so the tests fix no wording beyond the
// closing line break. Both bytes of the marker are 0x23, which lets a check at an odd byte offset
// work like one at an even offset.
constexpr char16_t kMarker = 0x2323;  // "##" byte by byte

std::u16string Text(DWORD code) {
    const char16_t* text = SystemErrorText(code);
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The first three rows each stop at one of the argument checks; the last passes them and depends
// on SystemErrorText giving null for its code.
TEST(GetLastErrorInfo, NothingIsWrittenWithoutCodeRoomOrText) {
    struct Row {
        const char* name;
        DWORD code;
        DWORD capacity;
        bool nullDestination;
    } rows[] = {
        {"code 0", 0, 10240, false},
        {"capacity 0", 2, 0, false},
        {"null destination", 2, 10240, true},
        {"code without a text", 0x7FFF1234u, 10240, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 5200 units are 10400 bytes, more than the 10240 a call may clear, so an unwanted write
        // shows as a changed marker.
        std::vector<char16_t> buffer(5200, kMarker);
        GetLastErrorInfo(row.code, row.capacity, row.nullDestination ? nullptr : buffer.data());
        EXPECT_EQ(buffer, std::vector<char16_t>(5200, kMarker));
    }
}

TEST(GetLastErrorInfo, WritesExactlyTheRoomInBytes) {
    const std::u16string text = Text(ERROR_SHARING_VIOLATION);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(text.size() - 2), u"\r\n");
    struct Row {
        const char* name;
        DWORD capacity;
        std::size_t bytesWritten;
    } rows[] = {
        {"the library's own 10240", 10240, 10240},
        {"more than 10240 is held to 10240", 30000, 10240},
        {"just the text and terminator", static_cast<DWORD>(2 * text.size() + 2),
         2 * text.size() + 2},
        {"an odd count", static_cast<DWORD>(2 * text.size() + 5), 2 * text.size() + 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 32000 bytes, so even the 30000 row names a capacity the buffer really has.
        std::vector<char16_t> buffer(16000, kMarker);
        GetLastErrorInfo(ERROR_SHARING_VIOLATION, row.capacity, buffer.data());
        EXPECT_EQ(std::u16string(buffer.data()), text);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        // Starts at the terminator: the whole room is cleared, not just the two bytes after the
        // text. With the odd count, 2n + 5, that includes half of a unit.
        for (std::size_t i = 2 * text.size(); i < row.bytesWritten; ++i) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
        EXPECT_EQ(bytes[row.bytesWritten], 0x23);
    }
}

// One unit of the room is kept for the terminator: 8 bytes are 4 units, so 3 of the text are
// copied, and 2 bytes leave room for the terminator alone.
TEST(GetLastErrorInfo, ATextTooLongForTheRoomIsCutAndTerminated) {
    const std::u16string text = Text(ERROR_SHARING_VIOLATION);
    struct Row {
        const char* name;
        DWORD capacity;
        std::size_t units;
    } rows[] = {
        {"no room for the terminator", static_cast<DWORD>(2 * text.size()), text.size() - 1},
        {"four units", 8, 3},
        {"one unit", 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<char16_t> buffer(400, kMarker);
        GetLastErrorInfo(ERROR_SHARING_VIOLATION, row.capacity, buffer.data());
        EXPECT_EQ(std::u16string(buffer.data()), text.substr(0, row.units));
        EXPECT_EQ(buffer[row.capacity / 2], kMarker);
    }
    // A single byte: only that byte, zero.
    char16_t one[2] = {kMarker, kMarker};
    // Capacity 1 holds no whole unit, so nothing is copied and the clearing touches one byte, half
    // of the first marker.
    GetLastErrorInfo(ERROR_SHARING_VIOLATION, 1, one);
    const auto* bytes = reinterpret_cast<const unsigned char*>(one);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0x23);
    EXPECT_EQ(one[1], kMarker);
}

}  // namespace
