// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "brasswick.h"
#include "platform/com.h"

using namespace platform;

namespace {

TEST(AppendString, JoinsOnlyWhenTheTerminatorFits) {
    char16_t buffer[10];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Five units: the four letters and the terminator that AppendString needs to find the end.
    std::char_traits<char16_t>::copy(buffer, u"abcd", 5);
    // The joined text takes 4 + 3 + 1 = 8 units, so 7 is the largest capacity that must fail and 8
    // the smallest that works.
    EXPECT_EQ(AppendString(u"efg", 7, buffer), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(buffer[5], u'#');
    EXPECT_EQ(AppendString(u"efg", 8, buffer), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), u"abcdefg");
    EXPECT_EQ(buffer[8], u'#');
    EXPECT_EQ(AppendString(nullptr, 8, buffer), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(AppendString(u"x", 0, buffer), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(AppendString(u"x", 8, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(CopyString, CutsSilently) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Room for three characters and the terminator; unit 4 is the first one beyond the capacity
    // and must keep its marker.
    EXPECT_EQ(CopyString(u"0123456789", 4, buffer), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), u"012");
    EXPECT_EQ(buffer[4], u'#');
    // The smallest valid capacity, which holds just the terminator.
    EXPECT_EQ(CopyString(u"", 1, buffer), ERROR_SUCCESS);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(CopyString(u"x", 0, buffer), ERROR_INVALID_PARAMETER);
}

TEST(Memfind, BytesNotStrings) {
    // The zero byte inside both data and pattern would end a C string search; here it has to match
    // like any other byte.
    const char data[] = {0x05, 0x00, 0x01, 0x07};
    const char pattern[] = {0x00, 0x01};
    EXPECT_EQ(memfind(data, pattern, 4, 2), 1);
    // The pattern starts at position 1, but the data ends after its first byte, and a partial
    // match does not count.
    EXPECT_EQ(memfind(data, pattern, 2, 2), -1);
    EXPECT_EQ(memfind(data, pattern, 0, 2), -1);
    EXPECT_EQ(memfind(data, pattern, 4, 0), 0);
    EXPECT_EQ(memfind(data, pattern, 4, -1), -1);
    EXPECT_EQ(memfind(data, "\x07", 4, 1), 3);
    // Exactly two bytes of data: the search must not look at a third.
    auto exact = std::make_unique<char[]>(2);
    exact[0] = 0x05;
    exact[1] = 0x00;
    EXPECT_EQ(memfind(exact.get(), pattern, 2, 2), -1);
}

TEST(ReplaceAll, TwoFlavours) {
    struct Row {
        const char* name;
        std::u16string text, oldText, newText, all, distinct;
    };
    // The "overlapping" row separates the two functions: rescanning from the start reduces "aaa"
    // to "a", while going on behind the replacement leaves "aa".
    const Row rows[] = {
        {"overlapping", u"aaa", u"aa", u"a", u"a", u"aa"},
        {"growing", u"abab", u"ab", u"abab", u"", u"abababab"},
        {"no occurrence", u"xyz", u"q", u"r", u"xyz", u"xyz"},
        {"empty old text", u"xyz", u"", u"r", u"xyz", u"xyz"},
        {"backslashes to slashes", u"a\\b\\\\c", u"\\", u"/", u"a/b//c", u"a/b//c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::u16string distinct = row.text;
        // Comparing addresses proves that the returned reference is the argument itself, edited in
        // place, and not another string.
        EXPECT_EQ(&replace_all_distinct(distinct, row.oldText, row.newText), &distinct);
        EXPECT_EQ(distinct, row.distinct);
        // In this row the new text contains the old, so replace_all would run until its round
        // limit. Its expected column is left empty and is not compared.
        if (row.name != std::string("growing")) {
            std::u16string all = row.text;
            EXPECT_EQ(&replace_all(all, row.oldText, row.newText), &all);
            EXPECT_EQ(all, row.all);
        }
    }
}

TEST(ReplaceAll, EndlessReplacementStopsAfterTheBound) {
    // Each round turns one "a" into "aa": the text never runs out of occurrences. The bound is
    // the entry length plus one rounds.
    std::u16string growing = u"a";
    // Entry length 1 allows two rounds: "a" to "aa" to "aaa".
    replace_all(growing, u"a", u"aa");
    EXPECT_EQ(growing, u"aaa");
    std::u16string same = u"xaay";
    // Old and new text are equal, so the occurrence stays and all five rounds are used up without
    // a change.
    replace_all(same, u"aa", u"aa");
    EXPECT_EQ(same, u"xaay");
    // Within the defined use the bound is never reached, however many occurrences there are.
    std::u16string many(5000, u'\\');
    replace_all(many, u"\\", u"/");
    EXPECT_EQ(many, std::u16string(5000, u'/'));
}

TEST(IsStringHasNoDigit, TrueOnlyForAllDigits) {
    // Empty text has no unit that could fail the test, so it counts as all digits.
    EXPECT_EQ(IsStringHasNoDigit(CStringW()), 1);
    EXPECT_EQ(IsStringHasNoDigit(CStringW(u"2016")), 1);
    EXPECT_EQ(IsStringHasNoDigit(CStringW(u"abc")), 0);
    EXPECT_EQ(IsStringHasNoDigit(CStringW(u"a1")), 0);
    EXPECT_EQ(IsStringHasNoDigit(CStringW(u"树")), 0);
    EXPECT_EQ(IsStringHasNoDigit(CStringW(u"１２")), 0) << "full-width digits are not ASCII digits";
}

TEST(GuidCreate, FormatCapacitiesAndUniqueness) {
    char text[70];
    std::memset(text, '#', sizeof text);
    // Capacities 32 and 66 lie just outside the accepted ends 33 and 65, which the loop below
    // uses. 33 is exactly 32 digits and a terminator.
    EXPECT_EQ(GUID_Create(32, text), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GUID_Create(66, text), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GUID_Create(33, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(text[0], '#');
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // Alternates between both ends of the capacity range; the text is the same length for
        // both, so unit 33 keeps its marker.
        ASSERT_EQ(GUID_Create(i % 2 == 0 ? 33 : 65, text), ERROR_SUCCESS);
        const std::string guid(text);
        ASSERT_EQ(guid.size(), 32u);
        EXPECT_EQ(text[33], '#');
        EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
        // The text has no hyphens, which puts the version digit at index 12 and the variant digit
        // at index 16.
        EXPECT_EQ(guid[12], '4') << "version 4";
        EXPECT_NE(std::string("89AB").find(guid[16]), std::string::npos) << "RFC 4122 variant";
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(GuidCreate, ThreadThatStartedTheComponentSystemGetsOne) {
    // COM initialization belongs to a thread, so a separate one keeps it away from the thread that
    // runs the other tests.
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        char text[40];
        std::memset(text, '#', sizeof text);
        // While this thread has the component system started, the call returns S_FALSE and leaves
        // the buffer alone. After CoUninitialize the same call succeeds.
        EXPECT_EQ(GUID_Create(33, text), static_cast<DWORD>(S_FALSE));
        EXPECT_EQ(text[0], '#');
        CoUninitialize();
        EXPECT_EQ(GUID_Create(33, text), ERROR_SUCCESS);
    }).join();
}

}  // namespace
