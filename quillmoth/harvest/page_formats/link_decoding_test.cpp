// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_decoding.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillmoth;

namespace {

// Checks the link helpers against tables of input and expected text, with one row type shared by
// the decoding, clean-up and file name tables. Decoding and clean-up change their argument, so the
// loops build a fresh link for each row and compare it after the call. Two more tests of
// DecodeObjUrl go beyond single examples: one feeds it the mapped characters one at a time to show
// that the table is one-to-one, the other decodes a link of more than 3000 units.
struct LinkCase {
    const char* name;
    const char16_t* input;
    const char16_t* expected;
};

TEST(DecodeObjUrl, UndoesMarkersAndCharacterTable) {
    const LinkCase cases[] = {
        {"markers and letters", u"AzdH3Ft42AzdH3Fw8_z&e3B3r2", u"/img/a1.jpg"},
        {"scheme prefix", u"ippr_z2C$qAzdH3FAzdH3F", u"http://"},
        {"digits", u"0123456789", u"7dgjmoru14"},
        {"letters a to w", u"abcdefghijklmnopqrstuvw", u"0852vsnkheb963wtqplifca"},
        {"x y z and capitals pass", u"xyzXYZABC", u"xyzXYZABC"},
        {"punctuation and beyond ASCII pass", u"-_~%树", u"-_~%树"},
        {"markers replaced in order, not re-read", u"_z2C$q_z&e3BAzdH3F", u":./"},
        {"each character mapped once", u"0a", u"70"},
        {"empty", u"", u""},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.name);
        CStringW link = row.input;
        EXPECT_EQ(DecodeObjUrl(link), 0);
        EXPECT_EQ(link, row.expected);
    }
}

// Two characters with the same image would make decoding ambiguous, which the example rows could
// miss. Images that all lie in the input set and are as many as the inputs leave no room for that.
TEST(DecodeObjUrl, TableIsAPermutationWithOneFixedPoint) {
    const std::u16string from = u"0123456789abcdefghijklmnopqrstuvw";
    std::set<char16_t> images;
    int fixed = 0;
    for (const char16_t character : from) {
        // A link of one unit cannot hold a marker, so only the character table acts on it.
        CStringW link(std::u16string_view(&character, 1));
        DecodeObjUrl(link);
        ASSERT_EQ(link.GetLength(), 1);
        images.insert(link[0]);
        EXPECT_NE(from.find(link[0]), std::u16string::npos);
        fixed += link[0] == character ? 1 : 0;
    }
    EXPECT_EQ(images.size(), from.size());
    EXPECT_EQ(fixed, 1);  // q
}

TEST(DecodeObjUrl, DecodesLinksOfAnyLength) {
    // Far beyond a fixed 520-unit working copy: every unit is still decoded.
    std::u16string input = u"ippr_z2C$qAzdH3FAzdH3F";
    std::u16string expected = u"http://";
    for (int index = 0; index < 3000; ++index) {
        input += u"w";
        expected += u"a";
    }
    // The tail puts a marker and mapped characters behind the long middle: "_z&e3B" gives the dot,
    // then 3, r and 2 give j, p and g.
    input += u"_z&e3B3r2";
    expected += u".jpg";
    CStringW link(input);
    DecodeObjUrl(link);
    EXPECT_EQ(link.Str(), expected);
}

// What decides is the order of the last dot and the last question mark. In "pic/a.php?id=3.jpg"
// the dot comes later, so the query stays.
TEST(CleanUpLink, CutsQueryAfterLastDotAndRemovesBackslashes) {
    const LinkCase cases[] = {
        {"query after the extension", u"pic/a.jpg?size=2", u"pic/a.jpg"},
        {"dot after the question mark", u"pic/a.php?id=3.jpg", u"pic/a.php?id=3.jpg"},
        {"no dot at all", u"pic/a?x", u"pic/a"},
        {"JSON escapes", u"pic\\/img\\/a.jpg", u"pic/img/a.jpg"},
        {"neither dot nor question mark", u"a\\b\\c", u"abc"},
        {"escaped address with query", u"http:\\/\\/h.cn\\/1.png?w=3", u"http://h.cn/1.png"},
        {"empty", u"", u""},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.name);
        CStringW link = row.input;
        EXPECT_EQ(CleanUpLink(link), 0);
        EXPECT_EQ(link, row.expected);
    }
}

TEST(LinkNames, PlainAddressesAndFileNames) {
    EXPECT_TRUE(IsPlainAddress(u"http://img.cwq.com/a.jpg"));
    EXPECT_TRUE(IsPlainAddress(u"https://a/b"));
    EXPECT_TRUE(IsPlainAddress(u"http:\\/\\/img.cwq.com\\/a.jpg"));
    EXPECT_FALSE(IsPlainAddress(u"http:"));
    EXPECT_FALSE(IsPlainAddress(u"ippr_z2C$q"));
    EXPECT_FALSE(IsPlainAddress(u"HTTP://upper"));
    EXPECT_FALSE(IsPlainAddress(u"ftp://x"));

    // FileNameFromLink splits at the last slash and does nothing else, so a query stays in the
    // name and a link that ends in a slash gives an empty one.
    const LinkCase names[] = {
        {"last segment", u"http://h/a/b/abc.jpg", u"abc.jpg"},
        {"no slash names the whole link", u"abc.jpg", u"abc.jpg"},
        {"query kept", u"http://h/12_abc.jpg?w=300", u"12_abc.jpg?w=300"},
        {"trailing slash", u"http://h/dir/", u""},
    };
    for (const LinkCase& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileNameFromLink(row.input), row.expected);
    }
}

}  // namespace
