// SPDX-License-Identifier: MIT
#include "platform/cstring.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CStringFormat, ConversionsTable) {
    struct Row {
        const char* name;
        CStringW actual;
        const char16_t* expected;
    };
    // Formats into a fresh string and returns it, so the rows hold finished results and the loop
    // only compares them.
    auto format = [](const char16_t* pattern, auto... args) {
        CStringW s;
        s.Format(pattern, args...);
        return s;
    };
    // Some results need working out. 4294967297 is 2^32 + 1, so its low 32 bits are 1. In "%05d"
    // the sign counts towards the width, giving -0012. In the last row -1 already fills two
    // places, so %02d adds no zero: 0, 00, 00, then -1 three times.
    const Row rows[] = {
        {"signed", format(u"%d", -42), u"-42"},
        {"unsigned of -1 (32 bits)", format(u"%u", -1), u"4294967295"},
        {"hex lower", format(u"%x", 0xBEEFu), u"beef"},
        {"hex upper zero padded", format(u"%08X", 0xBEEFu), u"0000BEEF"},
        {"percent byte", format(u"%%%02X", 0x0A), u"%0A"},
        {"64-bit", format(u"%lld", -9000000000LL), u"-9000000000"},
        {"64-bit truncated without ll", format(u"%d", 4294967297LL), u"1"},
        {"width", format(u"[%4d]", 7), u"[   7]"},
        {"left width", format(u"[%-4d]", 7), u"[7   ]"},
        {"zero pad negative", format(u"%05d", -12), u"-0012"},
        {"two digits", format(u"%02d:%02d", 5, 12), u"05:12"},
        {"char", format(u"%c%c", u'年', 'A'), u"年A"},
        {"wide string", format(u"<%s>", u"百度"), u"<百度>"},
        {"CStringW argument", format(u"%s%s/", CStringW(u"a/"), CStringW(u"必应")), u"a/必应/"},
        {"narrow utf-8 into wide", format(u"%s", "\xE6\xA0\x91"), u"树"},
        {"null string", format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {"precision", format(u"%.2s", u"abcdef"), u"ab"},
        {"missing argument", format(u"%d-%d", 1), u"1-0"},
        {"literal percent", format(u"100%%"), u"100%"},
        {"fallback fields", format(u"%d%02d%02d%02d%02d%02d", 0, 0, 0, -1, -1, -1), u"00000-1-1-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both sides are string objects, so the comparison is by content and not by pointer.
        EXPECT_EQ(row.actual.Str(), std::u16string(row.expected));
    }
}

TEST(CStringFormat, NarrowFormatWritesWideTextAsUtf8) {
    CStringA s;
    s.Format("%s=%d %s", "x", 3, u"树");
    EXPECT_EQ(s.Str(), "x=3 \xE6\xA0\x91");
    // AppendFormat has to keep the earlier text, including its multi-byte tail.
    s.AppendFormat("%c", 'z');
    EXPECT_EQ(s.Str(), "x=3 \xE6\xA0\x91z");
}

TEST(CString, FindReplaceAndPieces) {
    CStringW s(u"ab/cd/ef");
    EXPECT_EQ(s.Find(u'/'), 2);
    // The slashes are at 2 and 5; starting at 3 skips the first.
    EXPECT_EQ(s.Find(u'/', 3), 5);
    EXPECT_EQ(s.Find(u"cd"), 3);
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_EQ(s.ReverseFind(u'/'), 5);
    EXPECT_EQ(s.Left(2), CStringW(u"ab"));
    EXPECT_EQ(s.Mid(3, 2), CStringW(u"cd"));
    EXPECT_EQ(s.Mid(6), CStringW(u"ef"));
    EXPECT_EQ(s.Right(2), CStringW(u"ef"));
    // Positions and counts out of range are clamped: nothing lies past the end, a Left that is too
    // long gives the whole text, and a negative count gives none.
    EXPECT_TRUE(s.Mid(100).IsEmpty());
    EXPECT_EQ(s.Left(100), s);
    EXPECT_TRUE(s.Mid(-5, -1).IsEmpty());
    // Two, not more: the slashes just inserted are not searched again.
    EXPECT_EQ(s.Replace(u"/", u"//"), 2);
    EXPECT_EQ(s, u"ab//cd//ef");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
}

TEST(CString, TrimAndCompare) {
    CStringW s(u" \t 下载\r\n");
    s.Trim();
    EXPECT_EQ(s, u"下载");
    CStringW slashes(u"/pics///");
    slashes.TrimRight(u'/');
    EXPECT_EQ(slashes, u"/pics");
    // Nothing but the trimmed character, which takes the branch where no unit is left to keep.
    CStringW all(u"////");
    all.TrimRight(u'/');
    EXPECT_TRUE(all.IsEmpty());
    EXPECT_EQ(CStringW(u"ABC").CompareNoCase(u"abc"), 0);
    EXPECT_LT(CStringW(u"abc").Compare(u"abd"), 0);
    EXPECT_TRUE(CStringW(u"a") < CStringW(u"b"));
}

TEST(CString, BuffersAndViewsShareTheText) {
    CStringA s;
    char* buffer = s.GetBuffer(8);
    buffer[0] = 'h';
    buffer[1] = 'i';
    buffer[2] = 0;
    // The text is 8 units long until this call, which cuts it at the zero written at index 2.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    const std::string& view = s.Str();
    EXPECT_EQ(static_cast<const void*>(view.c_str()), static_cast<const void*>(s.GetString()));
    // Long enough to lie on the heap in the common standard libraries. A short text would be
    // stored inside the string object, and a move would then change its address.
    std::u16string text = u"树莓派树莓派树莓派树莓派树莓派树莓派";
    const char16_t* before = text.data();
    CStringW moved(std::move(text));
    EXPECT_EQ(static_cast<const void*>(moved.GetString()), static_cast<const void*>(before));
    EXPECT_EQ(std::move(moved).Str(), u"树莓派树莓派树莓派树莓派树莓派树莓派");
}

}  // namespace
