// SPDX-License-Identifier: MIT
// The conversions checked against independent implementations: Python's codecs (the table of
// invisible characters, whose answers are Python's) and glibc's iconv, over many generated
// strings.

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/ansi_code_page.h"

using namespace testing_support;

namespace {

// Converts a whole string and expects it to succeed, so use it only where the target can hold each
// character. IconvOrDefault below handles text that may not fit. The target comes before the
// source, in the order iconv_open takes them.
std::string Iconv(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv_open " << from << " -> " << to;
        return {};
    }
    // Four output bytes for each input byte, and a few more, is ample for the encodings used here,
    // so one iconv call is enough and no loop for a full buffer is needed.
    std::string output(input.size() * 4 + 16, '\0');
    // iconv takes a pointer to non-const char but only reads the input, so the cast does not lead
    // to a write.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1));
    // iconv lowers outLeft by what it wrote, so the difference is the length of the result.
    output.resize(output.size() - outLeft);
    return output;
}

// Text like the engines' pages: ASCII, common CJK, CJK punctuation, Latin-1 letters and now and
// then a character beyond the BMP. Ranges where GB18030 editions differ (PUA) are left out.
std::string RandomUtf8(std::mt19937& rng, std::size_t characters) {
    // Of the ten equally likely values, 0 to 3 give ASCII, 4 to 7 Chinese characters, 8 CJK
    // punctuation and 9 a character beyond the BMP. No range contains zero, so the text can also
    // be passed as a terminated string.
    std::uniform_int_distribution<int> kind(0, 9);
    std::u32string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const int k = kind(rng);
        char32_t cp = 0;
        if (k < 4) {
            cp = std::uniform_int_distribution<char32_t>(0x20, 0x7E)(rng);
        } else if (k < 8) {
            cp = std::uniform_int_distribution<char32_t>(0x4E00, 0x9FA5)(rng);
        } else if (k == 8) {
            cp = std::uniform_int_distribution<char32_t>(0x3001, 0x3011)(rng);
        } else {
            // These take two UTF-16 units, and four bytes in both UTF-8 and GB18030, so surrogate
            // pairs are exercised too.
            cp = std::uniform_int_distribution<char32_t>(0x1F600, 0x1F64F)(rng);
        }
        text += cp;
    }
    // The char32_t values are handed over as raw memory, which is UTF-32LE only on a little-endian
    // machine.
    return Iconv("UTF-8", "UTF-32LE",
                 std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4));
}

TEST(ConversionOracle, Utf8ToAnsiAndBackAgreeWithIconv) {
    // A fixed seed repeats the same strings on each run, so the round number in the trace is
    // enough to find a failure again.
    std::mt19937 rng(20161);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Lengths grow from 1 character in round 0 to 2094 in round 299.
        const std::string utf8 = RandomUtf8(rng, 1 + static_cast<std::size_t>(round) * 7);
        // The test sets no code page itself, so this expectation holds only while the ANSI code
        // page is GB18030.
        const std::string expected = Iconv("GB18030", "UTF-8", utf8);

        // This is exactly the room UTF8ToChar assumes, two bytes for each source byte. A smaller
        // vector would let it write past the end.
        std::vector<char> destination(2 * utf8.size(), '\0');
        DWORD count = 0;
        ASSERT_EQ(
            UTF8ToChar(utf8.data(), static_cast<DWORD>(utf8.size()), destination.data(), &count),
            ERROR_SUCCESS);
        ASSERT_EQ(std::string(destination.data(), count), expected);

        CStringA back;
        // The way back starts from iconv's bytes and not from the result above, so two errors that
        // cancel out cannot pass. It can be lossless because GB18030 has a code for each generated
        // character.
        ASSERT_EQ(CharToUTF8String(expected.c_str(), &back), ERROR_SUCCESS);
        ASSERT_EQ(back.Str(), utf8);

        CStringW wide;
        ASSERT_EQ(UTF8ToUnicodeString(utf8.c_str(), &wide), ERROR_SUCCESS);
        // Naming the byte order keeps iconv from putting a byte-order mark in front, which would
        // spoil the comparison.
        const std::string utf16 = Iconv("UTF-16LE", "UTF-8", utf8);
        // GetLength counts units, so it is doubled to compare the same memory as bytes.
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(wide.GetString()),
                              2 * static_cast<std::size_t>(wide.GetLength())),
                  utf16);
    }
}

// Default-ignorable characters, which show nothing, are converted like any other character:
// kept where the code page has them, replaced by '?' where it lacks them. The ANSI bytes are
// Python's answers (text.encode(codec, "replace") with cp936, cp1252, gb18030, utf-8).
struct InvisibleRow {
    const char* name;
    // The setting handed to CScopedAnsiCodePage; 65001 selects UTF-8 as the ANSI code page.
    const char* codePage;
    // The same text as in the utf8 field. Both are terminated, so a row cannot contain a zero
    // character.
    const char16_t* wide;
    const char* utf8;
    // A '?' in here also tells the test that the text was not kept whole, and the way back is then
    // skipped. A row whose own text contains '?' would lose that check.
    const char* ansi;
};

// Literals are split where a letter such as b or A follows a hex escape, since the compiler would
// take it as another hex digit. The tag character is two UTF-16 units but gives a single '?', so
// replacement goes by character and not by unit.
const InvisibleRow kInvisibleRows[] = {
    {"936: zero width space between letters", "936", u"a\u200Bb",
     "a\xE2\x80\x8B"
     "b",
     "a?b"},
    {"936: byte-order mark before a letter", "936", u"\uFEFFA",
     "\xEF\xBB\xBF"
     "A",
     "?A"},
    {"936: nothing but a zero width space", "936", u"\u200B", "\xE2\x80\x8B", "?"},
    {"936: nothing but a byte-order mark", "936", u"\uFEFF", "\xEF\xBB\xBF", "?"},
    {"936: word joiner and zero width joiner", "936", u"\u2060\u200D", "\xE2\x81\xA0\xE2\x80\x8D",
     "??"},
    {"936: variation selector after a Chinese character", "936", u"\u6811\uFE0F",
     "\xE6\xA0\x91\xEF\xB8\x8F", "\xCA\xF7?"},
    {"936: tag character beyond the BMP", "936", u"\U000E0001x",
     "\xF3\xA0\x80\x81"
     "x",
     "?x"},
    {"936: soft hyphen", "936", u"\u00AD", "\xC2\xAD", "?"},
    {"1252: zero width space between letters", "1252", u"a\u200Bb",
     "a\xE2\x80\x8B"
     "b",
     "a?b"},
    {"1252: byte-order mark before a letter", "1252", u"\uFEFFA",
     "\xEF\xBB\xBF"
     "A",
     "?A"},
    {"1252: left-to-right mark alone", "1252", u"\u200E", "\xE2\x80\x8E", "?"},
    {"1252: soft hyphen is a character of the code page", "1252", u"\u00AD", "\xC2\xAD", "\xAD"},
    {"GB18030: zero width space kept", "gb18030", u"a\u200Bb",
     "a\xE2\x80\x8B"
     "b",
     "a\x81\x36\xA4\x37"
     "b"},
    {"GB18030: byte-order mark kept", "gb18030", u"\uFEFFA",
     "\xEF\xBB\xBF"
     "A",
     "\x84\x31\x95\x33"
     "A"},
    {"GB18030: tag character kept", "gb18030", u"\U000E0001", "\xF3\xA0\x80\x81",
     "\xD3\x36\x95\x39"},
    {"UTF-8: byte-order mark kept", "65001", u"\uFEFFA",
     "\xEF\xBB\xBF"
     "A",
     "\xEF\xBB\xBF"
     "A"},
    {"UTF-8: zero width space alone kept", "65001", u"\u200B", "\xE2\x80\x8B", "\xE2\x80\x8B"},
};

TEST(ConversionOracle, InvisibleCharactersInEveryConversionToAnsi) {
    for (const InvisibleRow& row : kInvisibleRows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that each row runs under its own code page and the setting
        // ends with the row.
        CScopedAnsiCodePage page(row.codePage);
        const std::u16string wide(row.wide);
        const std::string utf8(row.utf8);
        const std::string ansi(row.ansi);

        // The extra element means destination[count] exists even when the result fills the whole
        // room, so the marker check below stays within the vector.
        std::vector<char> destination(2 * utf8.size() + 1, '#');
        DWORD count = 0;
        // Its room is two bytes a unit; GB18030 writes four for a unit outside GBK.
        if (ansi.size() <= 2 * wide.size()) {
            // The GB18030 row with a zero width space between letters just fits: three units give
            // 6 bytes of room, and 1 + 4 + 1 are needed.
            ASSERT_EQ(WideCharToChar(wide.data(), static_cast<DWORD>(wide.size()),
                                     destination.data(), &count),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(destination.data(), count), ansi) << "WideCharToChar";
        } else {
            // The GB18030 byte-order mark before a letter comes here: two units give 4 bytes of
            // room, but 4 + 1 are needed.
            EXPECT_EQ(WideCharToChar(wide.data(), static_cast<DWORD>(wide.size()),
                                     destination.data(), &count),
                      ERROR_INSUFFICIENT_BUFFER);
        }
        // Refilled because WideCharToChar has written to the same vector; without this the marker
        // check after UTF8ToChar could meet leftover bytes.
        std::fill(destination.begin(), destination.end(), '#');
        count = 0;
        ASSERT_EQ(
            UTF8ToChar(utf8.data(), static_cast<DWORD>(utf8.size()), destination.data(), &count),
            ERROR_SUCCESS);
        EXPECT_EQ(std::string(destination.data(), count), ansi) << "UTF8ToChar";
        EXPECT_EQ(destination[count], '#');

        // Starting from other text shows that the call replaces the string and does not append to
        // it.
        CStringA narrow("old");
        ASSERT_EQ(WideCharToCharString(wide.c_str(), &narrow), ERROR_SUCCESS);
        EXPECT_EQ(narrow.Str(), ansi) << "WideCharToCharString";
        narrow = "old";
        ASSERT_EQ(UTF8ToCharString(utf8.c_str(), &narrow), ERROR_SUCCESS);
        EXPECT_EQ(narrow.Str(), ansi) << "UTF8ToCharString";
        EXPECT_EQ(CStrW2CStrA(CStringW(wide)).Str(), ansi) << "CStrW2CStrA";
        // UnicodeToAnsi hands over ownership, and the array form of unique_ptr frees it with
        // delete[].
        const std::unique_ptr<char[]> array(UnicodeToAnsi(wide.c_str()));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(std::string(array.get()), ansi) << "UnicodeToAnsi";

        // Toward UTF-16 and UTF-8 nothing is lost either: a byte-order mark is a character here,
        // not a signature to strip.
        std::vector<char16_t> units(utf8.size() + 1, u'#');
        // This capacity is one more than the source bytes, so UTF8ToUnicode converts without its
        // measuring pass.
        count = static_cast<DWORD>(units.size());
        ASSERT_EQ(UTF8ToUnicode(utf8.data(), static_cast<DWORD>(utf8.size()), units.data(), &count),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(units.data(), count), wide) << "UTF8ToUnicode";
        CStringW text;
        ASSERT_EQ(UTF8ToUnicodeString(utf8.c_str(), &text), ERROR_SUCCESS);
        EXPECT_EQ(text.Str(), wide) << "UTF8ToUnicodeString";
        // The UTF-8 text and its terminator need exactly this size, so the call also tests the
        // smallest capacity that is accepted.
        std::vector<char> bytes(utf8.size() + 1, '#');
        ASSERT_EQ(WideCharToUTF8(wide.c_str(), static_cast<DWORD>(bytes.size()), bytes.data()),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::string(bytes.data()), utf8) << "WideCharToUTF8";
        narrow = "old";
        ASSERT_EQ(WideCharToUTF8String(wide.c_str(), &narrow), ERROR_SUCCESS);
        EXPECT_EQ(narrow.Str(), utf8) << "WideCharToUTF8String";
        // Back from the ANSI bytes: where the code page kept the characters, they return whole.
        if (ansi.find('?') == std::string::npos) {
            // Without a '?' each character has its own code in the ANSI bytes, so converting back
            // must return the original text.
            ASSERT_EQ(CharToUTF8String(ansi.c_str(), &narrow), ERROR_SUCCESS);
            EXPECT_EQ(narrow.Str(), utf8) << "CharToUTF8String";
            EXPECT_EQ(CStrA2CStrW(CStringA(ansi)).Str(), wide) << "CStrA2CStrW";
        }
    }
}

// What Windows makes of text a code page cannot hold whole, from iconv: each character as iconv
// converts it alone, the default character '?' where iconv has no mapping for it.
std::string IconvOrDefault(const char* to, const std::u32string& text) {
    iconv_t cd = iconv_open(to, "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv_open UTF-32LE -> " << to;
        return {};
    }
    std::string result;
    // Going one character at a time keeps a failure local: iconv stops at the first character it
    // cannot map, and a call on the whole text would lose the rest.
    for (const char32_t cp : text) {
        char in[4];
        for (int i = 0; i < 4; ++i) {
            // Builds UTF-32LE by shifting, so the result does not depend on the machine's byte
            // order: 0x200B becomes 0B 20 00 00.
            in[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
        }
        char out[16];
        char* inAt = in;
        std::size_t inLeft = sizeof in;
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        // With null buffers iconv only returns to its initial state, so that nothing from a failed
        // character carries over into the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // One failure adds one '?', so a character beyond the BMP counts once although it has two
        // UTF-16 units.
        if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            result += '?';
        } else {
            result.append(out, sizeof out - outLeft);
        }
    }
    iconv_close(cd);
    return result;
}

// Default-ignorable code points, from the Unicode property: fillers, joiners, direction marks,
// the byte-order mark and variation selectors. The tag characters (U+E0000 to U+E007F) are left
// to the table above: glibc's iconv drops them on purpose, where Windows and Python give '?'.
constexpr char32_t kInvisible[] = {0x034F, 0x115F, 0x1160, 0x180B,  0x180E,  0x200B, 0x200C, 0x200D,
                                   0x200E, 0x200F, 0x202A, 0x202E,  0x2060,  0x2063, 0x3164, 0xFE00,
                                   0xFE0F, 0xFEFF, 0xFFA0, 0x1BCA0, 0xE0100, 0xE01EF};

// Text mixing ASCII, Chinese, Latin-1 letters and invisible characters.
std::u32string RandomTextWithInvisibles(std::mt19937& rng, std::size_t characters) {
    // Values 0 to 2 give ASCII, 3 and 4 Chinese, 5 a character from 0xC0 to 0xFF, and 6 to 9 an
    // invisible one, which is 40 percent of the text.
    std::uniform_int_distribution<int> kind(0, 9);
    // The upper bound is inclusive, hence the size minus one; the plain size could index past the
    // table.
    std::uniform_int_distribution<std::size_t> invisible(0, std::size(kInvisible) - 1);
    std::u32string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const int k = kind(rng);
        if (k < 3) {
            text += std::uniform_int_distribution<char32_t>(0x20, 0x7E)(rng);
        } else if (k < 5) {
            text += std::uniform_int_distribution<char32_t>(0x4E00, 0x9FA5)(rng);
        } else if (k < 6) {
            text += std::uniform_int_distribution<char32_t>(0xC0, 0xFF)(rng);
        } else {
            text += kInvisible[invisible(rng)];
        }
    }
    return text;
}

// Gives the raw memory of the text for use as iconv input. The callers name it UTF-32LE, which is
// right on a little-endian machine.
std::string Bytes(const std::u32string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
}

TEST(ConversionOracle, InvisibleCharactersAgreeWithIconvUnderEveryCodePage) {
    // Each page has two names: setting selects it for the conversions under test, iconvName
    // selects the matching encoding for the expected bytes.
    struct Page {
        const char* setting;
        const char* iconvName;
    } const pages[] = {
        {"936", "CP936"}, {"1252", "CP1252"}, {"gb18030", "GB18030"}, {"65001", "UTF-8"}};
    for (const Page& page : pages) {
        CScopedAnsiCodePage ansiPage(page.setting);
        // Seeded again for each page, so the four code pages are tested with the same texts and
        // their results can be compared.
        std::mt19937 rng(936);
        for (int round = 0; round < 100; ++round) {
            SCOPED_TRACE(std::string(page.setting) + " round " + std::to_string(round));
            // Lengths run from 1 to 20 and start over, five times for each page. Short texts keep
            // a single replaced or refused character easy to find.
            const std::u32string text =
                RandomTextWithInvisibles(rng, 1 + static_cast<std::size_t>(round % 20));
            const std::string expected = IconvOrDefault(page.iconvName, text);
            // The strict helper is right for UTF-8 and UTF-16, which can hold each of these
            // characters. Only the ANSI result needs the default character.
            const std::string utf8 = Iconv("UTF-8", "UTF-32LE", Bytes(text));
            const std::string utf16 = Iconv("UTF-16LE", "UTF-32LE", Bytes(text));
            // The bytes are viewed as units, so their number is halved. The string copies them and
            // does not depend on utf16 afterwards.
            const std::u16string wide(reinterpret_cast<const char16_t*>(utf16.data()),
                                      utf16.size() / 2);

            std::vector<char> destination(2 * utf8.size(), '\0');
            DWORD count = 0;
            // This must succeed under each page. The tightest case is a two-byte UTF-8 letter that
            // takes four bytes in GB18030, which is exactly its room.
            ASSERT_EQ(UTF8ToChar(utf8.data(), static_cast<DWORD>(utf8.size()), destination.data(),
                                 &count),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(destination.data(), count), expected) << "UTF8ToChar";
            count = 0;
            // Two bytes a unit is its room: what needs more is refused, never cut.
            const bool fits = expected.size() <= 2 * wide.size();
            // A text of one zero width space under UTF-8 has 2 bytes of room and needs 3, so it
            // must be refused; under 936 it becomes '?' and fits.
            ASSERT_EQ(WideCharToChar(wide.data(), static_cast<DWORD>(wide.size()),
                                     destination.data(), &count),
                      fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER);
            if (fits) {
                EXPECT_EQ(std::string(destination.data(), count), expected) << "WideCharToChar";
            }
            CStringA narrow;
            // This form measures its own buffer, so the full result is expected even where
            // WideCharToChar has just refused the same text.
            ASSERT_EQ(WideCharToCharString(wide.c_str(), &narrow), ERROR_SUCCESS);
            EXPECT_EQ(narrow.Str(), expected) << "WideCharToCharString";
        }
    }
}

}  // namespace
