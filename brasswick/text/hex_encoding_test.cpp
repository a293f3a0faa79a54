// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "brasswick.h"
#include "platform/code_page.h"

using namespace platform;

namespace {

// Every encoded byte becomes a percent sign and two uppercase digits, letters and blanks included.
// The encoder decides the byte count: 猫 gives three bytes in UTF-8 (E7 8C AB) but two in the ANSI
// page (C3 A8).
TEST(PercentEncoding, KeywordExamples) {
    struct Row {
        const char* name;
        const char16_t* keyword;
        bool ansi;
        const char16_t* expected;
    };
    const Row rows[] = {
        {"blank escaped too, UTF-8", u"a b", false, u"%61%20%62"},
        {"blank escaped too, ANSI", u"a b", true, u"%61%20%62"},
        {"letters escaped", u"abc", false, u"%61%62%63"},
        {"cat through UTF-8", u"猫", false, u"%E7%8C%AB"},
        {"cat through the ANSI code page", u"猫", true, u"%C3%A8"},
        {"keyword through the ANSI code page", u"树莓派", true, u"%CA%F7%DD%AE%C5%C9"},
        {"keyword through UTF-8", u"树莓派", false, u"%E6%A0%91%E8%8E%93%E6%B4%BE"},
        {"empty", u"", false, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must be new for each row, because the encoders append and would otherwise carry the
        // previous row's output along.
        CStringW result;
        (row.ansi ? String2ANSIHex : String2UTF8Hex)(CStringW(row.keyword), result);
        EXPECT_EQ(result, row.expected);
    }
}

TEST(PercentEncoding, AppendsWithoutClearing) {
    CStringW result(u"q=");
    String2UTF8Hex(CStringW(u"a"), result);
    String2UTF8Hex(CStringW(u"a"), result);
    EXPECT_EQ(result, u"q=%61%61");
    // An empty source adds nothing, and it does not reset the result either.
    String2UTF8Hex(CStringW(), result);
    EXPECT_EQ(result, u"q=%61%61");
}

TEST(PercentEncoding, MissingCharacterBecomesTheReplacementByte) {
    // The variable has to be set before the reload for the reload to see it. U+00C0 has no code in
    // page 936, so the encoder falls back to a question mark, byte 3F.
    setenv("BRASSWICK_ANSI_CODEPAGE", "936", 1);
    ReloadAnsiCodePage();
    CStringW result;
    String2ANSIHex(CStringW(u"\u00C0"), result);
    // Undone in the same order, variable first and reload second, so that later tests get the
    // usual page back.
    unsetenv("BRASSWICK_ANSI_CODEPAGE");
    ReloadAnsiCodePage();
    EXPECT_EQ(result, u"%3F");
}

TEST(HexText, ByteToHexString) {
    const BYTE bytes[] = {0x0A, 0xFF};
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    // Two bytes need four digits and a terminator, five units in all. A capacity of 4 is refused
    // before the first digit is written, as the untouched marker shows.
    EXPECT_EQ(ByteToHexString(bytes, 2, 4, out), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[0], u'#');
    // An assertion, because the next line reads the buffer as terminated text and may do so only
    // after a success.
    ASSERT_EQ(ByteToHexString(bytes, 2, 5, out), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out), u"0aff");
    EXPECT_EQ(out[5], u'#');
    EXPECT_EQ(ByteToHexString(nullptr, 2, 5, out), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ByteToHexString(bytes, 0, 5, out), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ByteToHexString(bytes, 2, 0, out), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ByteToHexString(bytes, 2, 5, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(HexText, HexStringToByte) {
    struct Row {
        const char* name;
        const char16_t* text;
        DWORD capacity;
        DWORD status;
        int bytesWritten;
    };
    // The capacity counts output bytes, not digits: "0aFF" needs 2. In the "odd length" and "not a
    // digit" rows a valid digit comes first, yet no byte may be written, so the text has to be
    // judged as a whole before any output.
    const Row rows[] = {
        {"mixed case", u"0aFF", 2, ERROR_SUCCESS, 2},
        {"capacity too small", u"0aFF", 1, ERROR_INSUFFICIENT_BUFFER, 0},
        {"odd length, all digits", u"0aF", 4, ERROR_INVALID_PARAMETER, 0},
        {"not a digit", u"0g", 4, ERROR_INVALID_PARAMETER, 0},
        {"empty", u"", 4, ERROR_SUCCESS, 0},
        {"zero capacity", u"00", 0, ERROR_INVALID_PARAMETER, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(HexStringToByte(row.text, row.capacity, out), row.status);
        // Bytes from bytesWritten on must still hold the fill value; for a failing row that is all
        // four.
        for (int i = row.bytesWritten; i < 4; ++i) {
            EXPECT_EQ(out[i], 0xEE) << "byte " << i;
        }
        if (row.bytesWritten == 2) {
            EXPECT_EQ(out[0], 0x0A);
            EXPECT_EQ(out[1], 0xFF);
        }
    }
    // The output pointer is not null but must not be written to, so this passes only if the null
    // text is refused first.
    EXPECT_EQ(HexStringToByte(nullptr, 4, reinterpret_cast<BYTE*>(1)), ERROR_INVALID_PARAMETER);
}

TEST(HexText, Digits) {
    // Starts at a value no digit has, which shows that a refused character stores 0 instead of
    // leaving the variable alone.
    DWORD value = 99;
    EXPECT_EQ(HexCharToInteger(u'g', &value), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(HexCharToInteger(u'f', &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 15u);
    EXPECT_EQ(HexCharToInteger(u'7', &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(HexCharToInteger(u'a', nullptr), ERROR_INVALID_PARAMETER);
    bool isHex = false;
    // The first and last character of each of the three digit ranges.
    for (char16_t ch : std::u16string(u"09afAF")) {
        ASSERT_EQ(GetIsHexChar(ch, &isHex), ERROR_SUCCESS);
        EXPECT_TRUE(isHex) << static_cast<int>(ch);
    }
    // The direct neighbours of those ranges, such as '/' before '0' and ':' after '9', and one
    // character outside ASCII. A non-digit is still a successful call; only the flag says no, and
    // it enters this loop as true.
    for (char16_t ch : std::u16string(u"gG/:@`树")) {
        ASSERT_EQ(GetIsHexChar(ch, &isHex), ERROR_SUCCESS);
        EXPECT_FALSE(isHex) << static_cast<int>(ch);
    }
    EXPECT_EQ(GetIsHexChar(u'a', nullptr), ERROR_INVALID_PARAMETER);
}

TEST(ByteTools, AllZeroAndBigEndian) {
    BYTE zeros[32] = {};
    bool allZero = false;
    ASSERT_EQ(GetIsByteArrayAllZero(zeros, 32, &allZero), ERROR_SUCCESS);
    EXPECT_TRUE(allZero);
    // Only the last byte differs, so a scan that stops early would still answer true.
    zeros[31] = 1;
    ASSERT_EQ(GetIsByteArrayAllZero(zeros, 32, &allZero), ERROR_SUCCESS);
    EXPECT_FALSE(allZero);
    EXPECT_EQ(GetIsByteArrayAllZero(zeros, 0, &allZero), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetIsByteArrayAllZero(nullptr, 1, &allZero), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetIsByteArrayAllZero(zeros, 1, nullptr), ERROR_INVALID_PARAMETER);

    const BYTE four[] = {0x01, 0x02, 0x03, 0x04};
    // The first byte is the highest: 1 * 16777216 + 2 * 65536 + 3 * 256 + 4 = 16909060.
    EXPECT_EQ(GetXBytesToInt(four, 4), 16909060u);
    EXPECT_EQ(GetXBytesToInt(four, 2), 0x0102u);
    EXPECT_EQ(GetXBytesToInt(four, 0), 0u);
    EXPECT_EQ(GetXBytesToInt(four, -1), 0u);
    const BYTE withZero[] = {0x01, 0x00};
    // A zero byte within the length makes the whole result 0, where plain big-endian reading would
    // give 256.
    EXPECT_EQ(GetXBytesToInt(withZero, 2), 0u);
    const BYTE ten[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The result holds eight bytes, so of ten the first two are shifted out and 03 to 0A remain.
    EXPECT_EQ(GetXBytesToInt(ten, 10), 0x030405060708090Aull);
}

TEST(ByteTools, BigEndianReadsNoFurtherThanItsLength) {
    // Four bytes and no zero behind them: the scan for a zero byte must stop at the length
    // (ASan reports the overrun if it does not).
    auto bytes = std::make_unique<BYTE[]>(4);
    std::memset(bytes.get(), 0x11, 4);
    EXPECT_EQ(GetXBytesToInt(bytes.get(), 4), 0x11111111u);
}

}  // namespace
