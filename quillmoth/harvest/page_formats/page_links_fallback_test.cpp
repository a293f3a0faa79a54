// SPDX-License-Identifier: MIT
// FindPageLinks: the engine's link pattern first, today's formats on the same page when it
// finds nothing, and one processing for the links of both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmoth/harvest/page_formats/page_links.h"
#include "testing/fixtures.h"
#include "testing/plausible_link.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

using quillmoth::ANSWER_HTML;
using quillmoth::ANSWER_JSON;
using quillmoth::ENUM_ANSWER_FORM;

// What one FindPageLinks call returned, with a copy of each visited link in page order.
struct Found {
    PageLinksResult result;
    std::vector<PageLink> links;
};

// The page as the fetcher hands it over: the body and a zero byte behind it.
Found Find(ENUM_SEARCH_ENGINE engine, const std::string& body, ENUM_ANSWER_FORM asked,
           std::size_t stopAfter = 0, ENUM_PAGE_READING reading = READ_PATTERN_FIRST) {
    // The zero byte is not counted in the size passed below. It also keeps data() from being null
    // for an empty body, so such a page is tested as present but empty, not as missing.
    std::vector<BYTE> page(body.begin(), body.end());
    page.push_back(0);
    Found found;
    found.result = FindPageLinks(
        GetEngineProfile(engine), page.data(), static_cast<DWORD>(body.size()), asked,
        [&](const PageLink& link) {
            found.links.push_back(link);
            // The size is compared after the push, so it is at least 1 and a stopAfter of 0 never
            // ends the page. With 2, the second link is kept and its visit returns false.
            return found.links.size() != stopAfter;
        },
        {}, reading);
    return found;
}

// Runs with the default order, pattern first. The Bing and 360 fixtures give the pattern nothing,
// which page_links_test.cpp checks on the same files, so their counts come from the current
// formats.
TEST(FindPageLinks, TodaysRealPagesGiveTheirLinks) {
    SKIP_WITHOUT_FIXTURES();
    struct Row {
        const char* fixture;
        ENUM_SEARCH_ENGINE engine;
        ENUM_ANSWER_FORM asked;
        // An exact count, so a reading that loses or repeats a single result fails.
        std::size_t links;
    };
    const Row rows[] = {
        {"bing-async-1.html", SEARCH_ENGINE_BING, ANSWER_HTML, 35},
        {"bing-async-3.html", SEARCH_ENGINE_BING, ANSWER_HTML, 35},
        {"bing-search-2-trimmed.html", SEARCH_ENGINE_BING, ANSWER_HTML, 47},
        {"so360-j-1.json", SEARCH_ENGINE_360, ANSWER_JSON, 1},
        {"baidu-resultjson-2-prettyprinted.json", SEARCH_ENGINE_BAIDU, ANSWER_JSON, 30},
        // The pattern reads these itself; the fallback is not needed.
        {"baidu-resultjson-1.json", SEARCH_ENGINE_BAIDU, ANSWER_JSON, 30},
        {"sogou-pics-1.json", SEARCH_ENGINE_SOGOU, ANSWER_JSON, 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const Found found =
            Find(row.engine, ReadFixture(std::string("real/") + row.fixture), row.asked);
        EXPECT_EQ(found.result.result, 0);
        ASSERT_EQ(found.links.size(), row.links);
        for (const PageLink& link : found.links) {
            EXPECT_TRUE(LooksLikeAddress(link.link)) << U8(link.link);
            EXPECT_FALSE(link.fileName.IsEmpty());
            // A slash would turn the name into a path through another folder.
            EXPECT_EQ(link.fileName.Find(u'/'), -1) << U8(link.fileName);
        }
    }
}

TEST(FindPageLinks, ThePatternStaysTheFirstAttempt) {
    // Bing's classic result and today's side by side: only the pattern's link is taken.
    const std::string both =
        R"(<a m="{ns:&quot;images.1_4&quot;,imgurl:&quot;http://h/classic.jpg&quot;,ow:&quot;1&quot;}">)"
        "\n"
        R"(<a m="{&quot;murl&quot;:&quot;http://h/today.jpg&quot;}">)";
    const Found found = Find(SEARCH_ENGINE_BING, both, ANSWER_HTML);
    EXPECT_EQ(found.result.result, 0);
    // One link, not two: once the pattern has found a link, the current formats are not read at
    // all.
    ASSERT_EQ(found.links.size(), 1u);
    EXPECT_EQ(U8(found.links[0].link), "http://h/classic.jpg");
}

// Today's links are downloaded whole, as the page gives them; only their names drop the query.
TEST(FindPageLinks, TodaysLinksAreWholeAndNamedByTheirPath) {
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        ENUM_ANSWER_FORM asked;
        std::string page;
        const char* link;
        const char* fileName;
    };
    // Each row pairs the whole link with its shorter name. In the Bing row &amp; becomes & and the
    // query stays in the link, while the name stops before the question mark. The Sogou link is
    // named "proxy" although it ends in .jpg, because that ending belongs to the query. In the
    // last row the link keeps its percent escapes and only the name has them undone.
    const Row rows[] = {
        {"bing signed link", SEARCH_ENGINE_BING, ANSWER_HTML,
         R"(<a m="{&quot;murl&quot;:&quot;http://h/12_abc.jpg?w=300&amp;h=2&quot;}">)",
         "http://h/12_abc.jpg?w=300&h=2", "12_abc.jpg"},
        {"sogou proxy link", SEARCH_ENGINE_SOGOU, ANSWER_JSON,
         R"({"status":0,"data":{"items":[{"oriPicUrl":"http://h/proxy?url=aHR0cDovL2E.jpg"}]}})",
         "http://h/proxy?url=aHR0cDovL2E.jpg", "proxy"},
        {"360 escaped slashes", SEARCH_ENGINE_360, ANSWER_JSON,
         R"({"list":[{"img":"http:\/\/h\/q\/c.gif?w=300","thumb":"http:\/\/h\/t.jpg"}]})",
         "http://h/q/c.gif?w=300", "c.gif"},
        // A plain address keeps its digits and letters: it is not decoded a second time.
        {"baidu plain address", SEARCH_ENGINE_BAIDU, ANSWER_JSON,
         R"({"data":[{"replaceUrl":[{"ObjURL":"http:\/\/img9.h\/p\/a1.jpg?x=1"}]},{}]})",
         "http://img9.h/p/a1.jpg?x=1", "a1.jpg"},
        {"baidu obfuscated address", SEARCH_ENGINE_BAIDU, ANSWER_JSON,
         R"({"data":[{"thumbURL":"x","objURL":"ippr_z2C$qAzdH3FAzdH3Ft42AzdH3Fw8_z&e3B3r2"}]})",
         "http://img/a1.jpg", "a1.jpg"},
        {"escaped name", SEARCH_ENGINE_360, ANSWER_JSON,
         R"({"list":[{"img":"http://h/%E7%8C%AB%20a?s=1"}]})", "http://h/%E7%8C%AB%20a?s=1",
         "猫 a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Pattern first would not do here: the pattern matches a Baidu objURL itself, and its
        // links go through ProcessLink, which cuts the query and leaves nameByType false.
        const Found found = Find(row.engine, row.page, row.asked, 0, READ_CURRENT_FIRST);
        EXPECT_EQ(found.result.result, 0);
        ASSERT_EQ(found.links.size(), 1u);
        EXPECT_EQ(U8(found.links[0].link), row.link);
        EXPECT_EQ(U8(found.links[0].fileName), row.fileName);
        // Only WholeLink sets this flag, so it also proves which of the two readings gave the
        // link.
        EXPECT_TRUE(found.links[0].nameByType);
    }
}

// Covers the ways a page can end without a link. The default order is used, so a refusal shows up
// only after the pattern has failed on the same body.
TEST(FindPageLinks, RefusalsAndPagesWithoutLinks) {
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        ENUM_ANSWER_FORM asked;
        std::string page;
        std::int32_t result;
        quillmoth::ENUM_REFUSAL_REASON refusal;
    };
    // Two rows share this body and differ only in the form asked for: it is a refusal where JSON
    // was expected, and merely a page without links where HTML was.
    const std::string verification = "<html><body>请输入验证码</body></html>";
    const Row rows[] = {
        {"baidu antiFlag", SEARCH_ENGINE_BAIDU, ANSWER_JSON,
         R"({"antiFlag":1,"message":"Forbid spider access"})", HARVEST_REFUSED,
         quillmoth::REFUSAL_SPIDER_FORBIDDEN},
        {"sogou forbid", SEARCH_ENGINE_SOGOU, ANSWER_JSON, R"({"status":1,"info":"forbid"})",
         HARVEST_REFUSED, quillmoth::REFUSAL_SPIDER_FORBIDDEN},
        {"HTML where JSON was asked", SEARCH_ENGINE_360, ANSWER_JSON, verification, HARVEST_REFUSED,
         quillmoth::REFUSAL_NOT_SEARCH_RESULTS},
        {"HTML where HTML was asked", SEARCH_ENGINE_360, ANSWER_HTML, verification,
         HARVEST_NO_LINKS, quillmoth::REFUSAL_NONE},
        {"an answer without pictures", SEARCH_ENGINE_360, ANSWER_JSON, R"({"list":[]})",
         HARVEST_NO_LINKS, quillmoth::REFUSAL_NONE},
        {"an empty converted page keeps the conversion's code", SEARCH_ENGINE_BAIDU, ANSWER_JSON,
         "", 87, quillmoth::REFUSAL_NONE},
        {"an empty page as it came", SEARCH_ENGINE_BING, ANSWER_HTML, "", HARVEST_NO_LINKS,
         quillmoth::REFUSAL_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Found found = Find(row.engine, row.page, row.asked);
        EXPECT_EQ(found.result.result, row.result);
        // Every result other than HARVEST_REFUSED must leave the reason at REFUSAL_NONE.
        EXPECT_EQ(found.result.refusal, row.refusal);
        EXPECT_TRUE(found.links.empty());
    }
}

TEST(FindPageLinks, TheVisitorEndsTodaysLinksToo) {
    const std::string page =
        R"({"list":[{"img":"http://h/1.jpg"},{"img":"http://h/2.jpg"},{"img":"http://h/3.jpg"}]})";
    // Without a limit all three links arrive, so the two below are the visitor's doing and not a
    // gap in the reading.
    EXPECT_EQ(Find(SEARCH_ENGINE_360, page, ANSWER_JSON).links.size(), 3u);
    const Found stopped = Find(SEARCH_ENGINE_360, page, ANSWER_JSON, 2);
    // A visitor's false is not a stop: the result stays 0, unlike HARVEST_STOPPED, which needs the
    // stopped callback and no link found.
    EXPECT_EQ(stopped.result.result, 0);
    EXPECT_EQ(stopped.links.size(), 2u);
}

}  // namespace

namespace {

TEST(FindPageLinks, AStopEndsTheReadingOfTodaysFormats) {
    // Ten thousand results without a picture: the reading asks between them.
    std::string page;
    // Each result takes 27 bytes, 270,000 in all. That is less than a mebibyte, so the pattern's
    // scan, which asks once per mebibyte and link, uses up few of the hundred questions and the
    // stop falls into the second reading.
    for (int result = 0; result < 10000; ++result) {
        page += R"(<a m="{&quot;cid&quot;:1}">)";
    }
    page.push_back('\0');
    const auto* bytes = reinterpret_cast<const BYTE*>(page.data());
    // Leaves out the zero byte pushed above, as the fetcher's size does.
    const DWORD size = static_cast<DWORD>(page.size() - 1);
    const EngineProfile& bing = GetEngineProfile(SEARCH_ENGINE_BING);
    const auto none = [](const PageLink&) { return true; };
    int asked = 0;
    // False for the first hundred questions, true from the 101st on. It stays true, which
    // ReadCurrentFormats relies on when it asks once more after the extraction.
    const auto stopAtHundred = [&asked] { return ++asked > 100; };
    // The control: without a stop the same page ends as HARVEST_NO_LINKS, so the next result can
    // only come from the stop.
    EXPECT_EQ(FindPageLinks(bing, bytes, size, ANSWER_HTML, none).result, HARVEST_NO_LINKS);
    EXPECT_EQ(FindPageLinks(bing, bytes, size, ANSWER_HTML, none, stopAtHundred).result,
              HARVEST_STOPPED);
    // The bound leaves room for a few questions after the 101st, but a reading that went on would
    // ask thousands of times.
    EXPECT_LT(asked, 200) << "the reading went on after the stop";
}

}  // namespace
