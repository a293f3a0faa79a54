// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "brasswick.h"
#include "testing/ansi_code_page.h"

using namespace testing_support;

using namespace platform;

namespace {

// Buffers are filled with this before a call, so that a byte the conversion should not have
// written can be recognised afterwards.
constexpr char kMarker = '#';
constexpr char16_t kWideMarker = u'#';
// 树 in UTF-8 and in GB18030 / code page 936.
constexpr char kShuUtf8[] = "\xE6\xA0\x91";
// These two bytes stand for the same character in GB18030 and in code page 936, so the constant
// serves under either setting.
constexpr char kShuAnsi[] = "\xCA\xF7";

// Each call spoils one argument and keeps the others valid, so each check is tested on its own.
TEST(UTF8ToChar, RefusesNullAndZeroBeforeWriting) {
    char destination[8];
    std::memset(destination, kMarker, sizeof destination);
    // An arbitrary value that must survive the refused calls, showing that count is written only
    // on success.
    DWORD count = 77;
    EXPECT_EQ(UTF8ToChar(nullptr, 3, destination, &count), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(UTF8ToChar(kShuUtf8, 0, destination, &count), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(UTF8ToChar(kShuUtf8, 3, nullptr, &count), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(UTF8ToChar(kShuUtf8, 3, destination, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(destination[0], kMarker);
}

// Three source bytes give a room of six, and the result takes two. Count must report the bytes
// written, not the room.
TEST(UTF8ToChar, WritesExactlyTheConvertedBytes) {
    char destination[8];
    std::memset(destination, kMarker, sizeof destination);
    DWORD count = 0;
    ASSERT_EQ(UTF8ToChar(kShuUtf8, 3, destination, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(destination, 2), kShuAnsi);
    EXPECT_EQ(destination[2], kMarker) << "no terminator is owed";
}

TEST(UTF8ToChar, CountedSourceWithItsZeroByteGetsATerminator) {
    char destination[8];
    std::memset(destination, kMarker, sizeof destination);
    DWORD count = 0;
    // The five bytes are the letter, the three-byte character and the literal's own zero. They
    // become 1 + 2 + 1 = 4, so the zero is converted like any other byte.
    ASSERT_EQ(UTF8ToChar("a\xE6\xA0\x91", 5, destination, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(destination, 4), std::string("a\xCA\xF7\0", 4));
    EXPECT_EQ(destination[4], kMarker);
}

TEST(UTF8ToChar, MalformedBytesAreReplacedNotRefused) {
    // The code page matters here: 936 has no U+FFFD, so a replaced byte ends up as a single '?'.
    CScopedAnsiCodePage gbk("936");
    char destination[16];
    std::memset(destination, kMarker, sizeof destination);
    DWORD count = 0;
    // The literal is split because \xFFb would be read as one hex escape. Of its five bytes, the
    // lone FF gives one '?' and the cut-off pair E6 A0 gives one more, not two.
    ASSERT_EQ(UTF8ToChar("a\xFF"
                         "b\xE6\xA0",
                         5, destination, &count),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(destination, count), "a?b?");
}

TEST(UTF8ToChar, ResultBeyondTheCallersRoomIsRefused) {
    // Under GB18030 a lone bad byte becomes U+FFFD, which takes four bytes: more than the two
    // per source byte that the caller provides.
    char destination[8];
    std::memset(destination, kMarker, sizeof destination);
    // Count is not a capacity for this function: although it says 5, the room is still 2 bytes,
    // and the value must be unchanged after the refusal.
    DWORD count = 5;
    EXPECT_EQ(UTF8ToChar("\xFF", 1, destination, &count), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 5u);
    // Index 2 is the first byte beyond the room. Only this one is checked, as the test makes no
    // claim about the two bytes inside.
    EXPECT_EQ(destination[2], kMarker);
}

TEST(UTF8ToUnicode, CapacityIsInOut) {
    char16_t destination[4];
    std::fill(std::begin(destination), std::end(destination), kWideMarker);
    // One unit is less than the two source bytes, so this call takes the measuring path, which
    // refuses before it writes.
    DWORD count = 1;
    EXPECT_EQ(UTF8ToUnicode("ab", 2, destination, &count), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(destination[0], kWideMarker);
    // Four units match the four source bytes, so this call converts without measuring. Count then
    // drops from the capacity 4 to the 2 units written.
    count = 4;
    ASSERT_EQ(UTF8ToUnicode("a\xE6\xA0\x91", 4, destination, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(destination[1], u'树');
    EXPECT_EQ(destination[2], kWideMarker);
}

TEST(WideCharToChar, NullCountIsRefusedEvenWithRoom) {
    char destination[16];
    EXPECT_EQ(WideCharToChar(u"abc", 3, destination, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WideCharToChar(u"abc", 0, destination, nullptr), ERROR_INVALID_PARAMETER);
    DWORD count = 0;
    std::memset(destination, kMarker, sizeof destination);
    // Three units give a room of six bytes and the result needs exactly six, so this is the
    // largest double-byte result that fits.
    ASSERT_EQ(WideCharToChar(u"树莓派", 3, destination, &count), ERROR_SUCCESS);
    EXPECT_EQ(std::string(destination, count), "\xCA\xF7\xDD\xAE\xC5\xC9");
    EXPECT_EQ(destination[6], kMarker);
}

TEST(TerminatedBufferShapes, CapacitiesIncludeTheTerminator) {
    // Status holds what the call returned, and the call already ran while the table was being
    // built. The loop below only compares.
    struct Row {
        const char* name;
        DWORD status;
        DWORD expected;
    };
    // The rows share these buffers and overwrite each other's text, so this test can check
    // statuses but not contents.
    char16_t wide[8];
    char narrow[8];
    // For the second step too small, the two ANSI bytes fit the temporary of four units, but the
    // UTF-8 text needs three bytes and a terminator, one more than the capacity of 3.
    const Row rows[] = {
        {"CharToWideChar exact length, no room for terminator", CharToWideChar("abc", 3, wide),
         ERROR_INSUFFICIENT_BUFFER},
        {"CharToWideChar with room", CharToWideChar("abc", 4, wide), ERROR_SUCCESS},
        {"CharToWideChar empty source, capacity 1", CharToWideChar("", 1, wide), ERROR_SUCCESS},
        {"CharToWideChar zero capacity", CharToWideChar("a", 0, wide), ERROR_INVALID_PARAMETER},
        {"CharToWideChar null destination", CharToWideChar("a", 4, nullptr),
         ERROR_INVALID_PARAMETER},
        {"WideCharToUTF8 needs 4 for one Chinese character", WideCharToUTF8(u"树", 3, narrow),
         ERROR_INSUFFICIENT_BUFFER},
        {"WideCharToUTF8 with room", WideCharToUTF8(u"树", 4, narrow), ERROR_SUCCESS},
        {"CharToUTF8 empty source", CharToUTF8("", 8, narrow), ERROR_INVALID_PARAMETER},
        {"CharToUTF8 second step too small", CharToUTF8(kShuAnsi, 3, narrow),
         ERROR_INSUFFICIENT_BUFFER},
        {"CharToUTF8 null source", CharToUTF8(nullptr, 8, narrow), ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.status, row.expected);
    }
}

TEST(TerminatedBufferShapes, ResultsAreTerminatedAndNothingBehind) {
    char16_t wide[8];
    std::fill(std::begin(wide), std::end(wide), kWideMarker);
    // A capacity of 1 holds just the terminator, so an empty source is a success and the second
    // unit keeps its marker.
    ASSERT_EQ(CharToWideChar("", 1, wide), ERROR_SUCCESS);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], kWideMarker);
    // The two ANSI bytes become one unit and a terminator. Index 2 must still hold the marker
    // although the capacity given was 8.
    ASSERT_EQ(CharToWideChar(kShuAnsi, 8, wide), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wide), u"树");
    EXPECT_EQ(wide[2], kWideMarker);
    char narrow[8];
    std::memset(narrow, kMarker, sizeof narrow);
    ASSERT_EQ(CharToUTF8(kShuAnsi, 8, narrow), ERROR_SUCCESS);
    EXPECT_STREQ(narrow, kShuUtf8);
    // Three UTF-8 bytes and the terminator fill indexes 0 to 3, so index 4 is the first that must
    // be untouched.
    EXPECT_EQ(narrow[4], kMarker);
}

TEST(StringShapes, ReplaceOnSuccessAndStayOnFailure) {
    // The string is reused on purpose: each expected value differs from the one before it, so a
    // call that left the old text in place would fail its check.
    CStringA narrow("old");
    EXPECT_EQ(WideCharToUTF8String(u"", &narrow), ERROR_SUCCESS);
    EXPECT_TRUE(narrow.IsEmpty());
    EXPECT_EQ(WideCharToUTF8String(u"树", &narrow), ERROR_SUCCESS);
    EXPECT_EQ(narrow, kShuUtf8);
    EXPECT_EQ(WideCharToCharString(u"树", &narrow), ERROR_SUCCESS);
    EXPECT_EQ(narrow, kShuAnsi);
    EXPECT_EQ(CharToUTF8String(kShuAnsi, &narrow), ERROR_SUCCESS);
    EXPECT_EQ(narrow, kShuUtf8);
    EXPECT_EQ(UTF8ToCharString(kShuUtf8, &narrow), ERROR_SUCCESS);
    EXPECT_EQ(narrow, kShuAnsi);
    CStringW wide(u"old");
    EXPECT_EQ(UTF8ToUnicodeString(kShuUtf8, &wide), ERROR_SUCCESS);
    EXPECT_EQ(wide, u"树");
    EXPECT_EQ(CharToWideCharString(kShuAnsi, &wide), ERROR_SUCCESS);
    EXPECT_EQ(wide, u"树");

    // The null checks come before any conversion, so a refused call must leave this text as it is.
    CStringA kept("kept");
    EXPECT_EQ(UTF8ToCharString(nullptr, &kept), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CharToUTF8String(nullptr, &kept), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WideCharToCharString(u"x", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(kept, "kept");
}

TEST(ValueShapes, ConvertAndHandOver) {
    EXPECT_EQ(CStrA2CStrW(CStringA(kShuAnsi)), u"树");
    EXPECT_EQ(CStrW2CStrA(CStringW(u"树莓派")), "\xCA\xF7\xDD\xAE\xC5\xC9");
    EXPECT_TRUE(CStrW2CStrA(CStringW()).IsEmpty());
    // A null source makes the measuring pass fail, and that failure comes back as a null array.
    EXPECT_EQ(AnsiToUnicode(nullptr), nullptr);
    EXPECT_EQ(UnicodeToAnsi(nullptr), nullptr);
    // The array form of unique_ptr releases with delete[], which matches how the function
    // allocates.
    std::unique_ptr<char16_t[]> wide(AnsiToUnicode(kShuAnsi));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"树");
    std::unique_ptr<char[]> narrow(UnicodeToAnsi(u"树"));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow.get(), kShuAnsi);
    std::u16string result = u"old";
    // The explicit length 5 puts the zero and the letters behind it into the string. Only the part
    // before the zero is converted, and it replaces the old value.
    Ascii2WideString(std::string("ab\0cd", 5), result);
    EXPECT_EQ(result, u"ab");
}

}  // namespace
