// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/bounded_json.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace quillmoth;

namespace quillmoth {
namespace {

constexpr std::array<std::string_view, 3> kKept = {"data", "url", "flag"};

std::string Dump(const std::optional<nlohmann::json>& value) {
    return value ? value->dump() : "(none)";
}

TEST(ParseBoundedJson, KeepsOnlyTheNamedMembersAtAnyDepth) {
    struct Row {
        const char* name;
        std::string text;
        ENUM_JSON_EXTENT extent;
        std::string expected;
    };
    const Row rows[] = {
        {"members dropped, arrays kept", R"({"title":"x","data":[{"url":"a","size":3},7,[true]]})",
         JSON_WHOLE_TEXT, R"({"data":[{"url":"a"},7,[true]]})"},
        {"a dropped member's content is dropped even where names match",
         R"({"other":{"url":"hidden","data":[1]},"url":"shown"})", JSON_WHOLE_TEXT,
         R"({"url":"shown"})"},
        {"a scalar root", R"(  "text"  )", JSON_WHOLE_TEXT, R"("text")"},
        {"an array root", R"([{"flag":1,"x":2},null])", JSON_WHOLE_TEXT, R"([{"flag":1},null])"},
        {"blanks and a byte-order mark", "\xEF\xBB\xBF \r\n{\"url\" : \"u\"}\n", JSON_WHOLE_TEXT,
         R"({"url":"u"})"},
        {"text after the value is an error", R"({"url":"u"};)", JSON_WHOLE_TEXT, "(none)"},
        {"text after the value is ignored", R"({"url":"u"};var x = 1;</script>)", JSON_VALUE_FIRST,
         R"({"url":"u"})"},
        {"escapes", R"({"url":"a\/b\u00e9\ud83d\ude00\n"})", JSON_WHOLE_TEXT,
         "{\"url\":\"a/b\xC3\xA9\xF0\x9F\x98\x80\\n\"}"},
        {"a duplicate member keeps the last", R"({"url":"1","url":"2"})", JSON_WHOLE_TEXT,
         R"({"url":"2"})"},
        {"an invalid escape", R"({"url":"\'"})", JSON_WHOLE_TEXT, "(none)"},
        {"invalid UTF-8", "{\"url\":\"\xFF\"}", JSON_WHOLE_TEXT, "(none)"},
        {"a control character", "{\"url\":\"a\tb\"}", JSON_WHOLE_TEXT, "(none)"},
        {"cut short", R"({"data":[1,2)", JSON_VALUE_FIRST, "(none)"},
        {"empty", "", JSON_VALUE_FIRST, "(none)"},
        {"a JavaScript literal", R"({"url":undefined})", JSON_WHOLE_TEXT, "(none)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Dump(ParseBoundedJson(row.text, kKept, row.extent)), row.expected);
    }
}

TEST(ParseBoundedJson, NestingIsCappedAlsoInsideDroppedValues) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(ParseBoundedJson(nested(kMaxJsonDepth), kKept, JSON_WHOLE_TEXT));
    EXPECT_FALSE(ParseBoundedJson(nested(kMaxJsonDepth + 1), kKept, JSON_WHOLE_TEXT));
    std::string dropped = R"({"ignored":)" + nested(kMaxJsonDepth) + "}";
    EXPECT_FALSE(ParseBoundedJson(dropped, kKept, JSON_WHOLE_TEXT));
    dropped = R"({"ignored":)" + nested(kMaxJsonDepth - 1) + "}";
    EXPECT_EQ(Dump(ParseBoundedJson(dropped, kKept, JSON_WHOLE_TEXT)), "{}");
}

TEST(ParseBoundedJson, KeptValuesAreCappedButDroppedOnesAreNot) {
    const auto array = [](std::size_t elements, const std::string& element) {
        std::string text = "[";
        for (std::size_t index = 0; index < elements; ++index) {
            text += (index == 0 ? "" : ",") + element;
        }
        return text + "]";
    };
    // The root array itself is one kept value.
    EXPECT_TRUE(ParseBoundedJson(array(kMaxJsonValues - 1, "0"), kKept, JSON_WHOLE_TEXT));
    EXPECT_FALSE(ParseBoundedJson(array(kMaxJsonValues, "0"), kKept, JSON_WHOLE_TEXT));
    const std::string dropped = R"({"ignored":)" + array(kMaxJsonValues * 2, "0") + "}";
    EXPECT_EQ(Dump(ParseBoundedJson(dropped, kKept, JSON_WHOLE_TEXT)), "{}");
}

TEST(BoundedJsonMembers, StringArrayAndFlagMembers) {
    const nlohmann::json value = nlohmann::json::parse(
        R"({"s":"text","a":[1],"n0":0,"n1":1,"neg":-1,"f":0.5,"t0":"0","t1":"1","tf":"false",)"
        R"("te":"","b":true,"bf":false,"nil":null,"o":{"x":1}})");
    ASSERT_NE(StringMember(value, "s"), nullptr);
    EXPECT_EQ(*StringMember(value, "s"), "text");
    EXPECT_EQ(StringMember(value, "a"), nullptr);
    EXPECT_EQ(StringMember(value, "missing"), nullptr);
    EXPECT_EQ(StringMember(nlohmann::json::array(), "s"), nullptr);
    ASSERT_NE(ArrayMember(value, "a"), nullptr);
    EXPECT_EQ(ArrayMember(value, "a")->size(), 1u);
    EXPECT_EQ(ArrayMember(value, "s"), nullptr);
    ASSERT_NE(ObjectMember(value, "o"), nullptr);
    EXPECT_EQ(ObjectMember(value, "o")->size(), 1u);
    EXPECT_EQ(ObjectMember(value, "a"), nullptr);
    EXPECT_EQ(ObjectMember(value, "missing"), nullptr);
    EXPECT_EQ(ObjectMember(nlohmann::json::array(), "o"), nullptr);
    struct Row {
        const char* name;
        bool set;
    };
    const Row rows[] = {{"n0", false}, {"n1", true},  {"neg", true},  {"f", true},
                        {"t0", false}, {"t1", true},  {"tf", false},  {"te", false},
                        {"b", true},   {"bf", false}, {"nil", false}, {"missing", false},
                        {"a", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FlagMemberSet(value, row.name), row.set);
    }
}

}  // namespace
}  // namespace quillmoth
