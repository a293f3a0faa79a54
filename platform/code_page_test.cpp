// SPDX-License-Identifier: MIT
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win_error.h"
#include "testing/ansi_code_page.h"

using namespace testing_support;

using namespace platform;

namespace {

// Checks the conversions against known byte sequences, and Utf8ToAnsi against the two-call route
// it replaces. Tests that name no code page count on the GB18030 default, so
// BRASSWICK_ANSI_CODEPAGE must not select another one when they run. Others put a
// CScopedAnsiCodePage in a block and check results while it is in scope. Buffers are often filled
// with '#', so that a stray terminator or an extra unit shows up.
TEST(CodePage, DefaultIsGb18030) {
    EXPECT_EQ(GetACP(), 54936u);
    char out[16] = {};
    // Three characters at two bytes each in GB18030 make the 6; 树 is CA F7.
    const int n = WideCharToMultiByte(CP_ACP, 0, u"树莓派", 3, out, sizeof out, nullptr, nullptr);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::string(out, 6), "\xCA\xF7\xDD\xAE\xC5\xC9");
}

TEST(CodePage, MeasureCountsTheTerminatorOfATerminatedSource) {
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \x91 escape. The count is 树, a and the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "\xE6\xA0\x91"
                                  "a",
                                  -1, nullptr, 0),
              3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "\xE6\xA0\x91"
                                  "a",
                                  4, nullptr, 0),
              2);
    // In UTF-8 that is 3 + 1 + 1 bytes; in GB18030 树 takes two, so 2 + 1 + 1.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"树a", -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"树a", -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(CodePage, RefusalsSetTheLastError) {
    struct Row {
        const char* name;
        int result;
    };
    char16_t wide[4];
    char narrow[4];
    // The calls run while this array is being built, so the loop can check results but not the
    // error of a particular row. The narrow row needs 2 + 2 + 1 = 5 bytes and has 4.
    const Row rows[] = {
        {"null source", MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 4)},
        {"zero length", MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4)},
        {"null destination with capacity", MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 4)},
        {"unknown code page", MultiByteToWideChar(1234567, 0, "a", -1, wide, 4)},
        {"too small", MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, wide, 4)},
        {"narrow too small",
         WideCharToMultiByte(CP_ACP, 0, u"树莓", -1, narrow, 4, nullptr, nullptr)},
        {"default char asked", WideCharToMultiByte(CP_ACP, 0, u"a", -1, narrow, 4, "?", nullptr)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, 0);
    }
    // The last error belongs to the last call; check the two kinds on their own.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(1234567, 0, "a", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, MalformedAndUnmappableAreReplaced) {
    char16_t wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "a\xFF"
                                  "b",
                                  3, wide, 8),
              3);
    EXPECT_EQ(std::u16string(wide, 3), u"a\uFFFDb");
    char narrow[8] = {};
    // A high surrogate on its own has no UTF-8 form, so it is replaced by U+FFFD, three bytes.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\xD800", 1, narrow, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(narrow, 3), "\xEF\xBF\xBD");
    // In scope until the test ends, so the CP_ACP calls below use code page 936.
    CScopedAnsiCodePage gbk("936");
    EXPECT_EQ(GetACP(), 936u);
    // U+00C0 has no place in code page 936.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00C0x", 2, narrow, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(narrow, 2), "?x");
    // Nor have the invisible U+200B and U+FEFF: replaced as well, never dropped.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u200B\uFEFF", 2, narrow, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(narrow, 2), "??");
    // One '?' and the terminator. Measuring has to agree with converting, so the replaced
    // character counts here too.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\uFEFF", -1, nullptr, 0, nullptr, nullptr), 2);
    // A lead byte without its trail byte.
    const int n = MultiByteToWideChar(CP_ACP, 0, "\xCA\xF7\x81", 3, wide, 8);
    // The count matters as much as the values: wide[1] still holds U+FFFD from the first
    // conversion, so the check on it proves something only if at least two units were written.
    ASSERT_GE(n, 2);
    EXPECT_EQ(wide[0], u'树');
    EXPECT_EQ(wide[1], u'\uFFFD');
}

TEST(CodePage, SettingAcceptsNamesAndNumbers) {
    {
        CScopedAnsiCodePage utf8("65001");
        EXPECT_EQ(GetACP(), CP_UTF8);
        char out[8] = {};
        // Three bytes show that CP_ACP now yields UTF-8; GB18030 would give two.
        ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"树", 1, out, 8, nullptr, nullptr), 3);
    }
    {
        // The number is not in digits-only form here, so it has to come from the converter's
        // canonical name.
        CScopedAnsiCodePage named("windows-936");
        EXPECT_EQ(GetACP(), 936u);
    }
    {
        // Neither a number nor a name ICU knows, so the default applies.
        CScopedAnsiCodePage bogus("no-such-code-page");
        EXPECT_EQ(GetACP(), 54936u);
    }
}

}  // namespace

namespace {

TEST(CodePage, CountedConversionsWriteNoTerminator) {
    char16_t wide[4] = {u'#', u'#', u'#', u'#'};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", 2, wide, 4), 2);
    EXPECT_EQ(wide[2], u'#');
    // The first call left 'b' here. Putting the marker back lets the next check catch a terminator
    // written after a single unit.
    wide[1] = u'#';
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xCA\xF7", 2, wide, 4), 1);
    EXPECT_EQ(wide[1], u'#');
    char narrow[4] = {'#', '#', '#', '#'};
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"树", 1, narrow, 4, nullptr, nullptr), 2);
    EXPECT_EQ(narrow[2], '#');
    // Holds F7, the second byte of 树, until it is marked again.
    narrow[1] = '#';
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, nullptr, nullptr), 1);
    EXPECT_EQ(narrow[1], '#');
}

}  // namespace

namespace {

// The two steps Utf8ToAnsi stands for.
std::string TwoSteps(const std::string& utf8) {
    // UTF-16 never needs more units than the UTF-8 text has bytes, replacements included, so this
    // size is enough.
    std::u16string wide(utf8.size(), u'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          wide.data(), static_cast<int>(wide.size()));
    // Four bytes per input byte cover the worst case: a lone FF becomes U+FFFD, which takes four
    // bytes in GB18030.
    std::string narrow(4 * utf8.size(), '\0');
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, narrow.data(),
                                          static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(bytes));
    return narrow;
}

TEST(CodePage, Utf8ToAnsiConvertsAsTheTwoStepsDo) {
    // The explicit length 12 keeps the embedded zero: 4 + 1 + 4 characters and the three bytes of
    // 树. The malformed entries matter most, since splitting into runs must not change how many
    // replacements come out.
    const std::string inputs[] = {
        "plain ascii {\"objURL\":\"http://a/b.jpg\"}",
        "\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE and 中文 mixed",
        std::string("zero\0byte\xE6\xA0\x91", 12),
        "cut \xE6\xA0 short, then ascii",  // a sequence broken off by an ASCII byte
        "lone \x80 continuation and \xFF\xFE bad bytes",
        "encoded surrogate \xED\xA0\x80 and overlong \xC0\xAF",
        "four bytes \xF0\x9F\x98\x80 emoji, Latin \xC3\x80 and Arabic \xD8\xA7",
        "ends in the middle \xE6\xA0",
    };
    // ibm-037 (EBCDIC) does not keep ASCII, so nothing may go through unconverted there.
    for (const char* codePage : {"gb18030", "936", "65001", "1252", "ibm-037"}) {
        CScopedAnsiCodePage page(codePage);
        for (const std::string& input : inputs) {
            SCOPED_TRACE(std::string(codePage) + ": " + input);
            // Eight bytes beyond the worst case, so out[n] exists and still holds the marker.
            std::string out(4 * input.size() + 8, '#');
            const int n = Utf8ToAnsi(input.data(), static_cast<int>(input.size()), out.data(),
                                     static_cast<int>(out.size()));
            ASSERT_GT(n, 0);
            EXPECT_EQ(out.substr(0, static_cast<std::size_t>(n)), TwoSteps(input));
            EXPECT_EQ(out[static_cast<std::size_t>(n)], '#') << "no terminator is added";
        }
    }
}

TEST(CodePage, Utf8ToAnsiRefusesWhatDoesNotFit) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Utf8ToAnsi("\xFF", 1, out, 2), 0) << "U+FFFD takes four bytes in GB18030";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Pure ASCII takes the copying path, which has its own room check: 5 bytes against 4.
    EXPECT_EQ(Utf8ToAnsi("abcde", 5, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Utf8ToAnsi(nullptr, 1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Unlike the two wide conversions, this one has no measuring mode, so zero capacity is refused
    // just as zero length is.
    EXPECT_EQ(Utf8ToAnsi("a", 0, out, 4), 0);
    EXPECT_EQ(Utf8ToAnsi("a", 1, out, 0), 0);
}

}  // namespace
