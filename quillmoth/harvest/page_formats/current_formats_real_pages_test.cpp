// SPDX-License-Identifier: MIT
// The recorded real engine pages through the current-format readers, checked against the
// counts the pages hold and against the engine simulator's Python reader of the same formats
// (tools/engine_simulator/harvest_emulation.py, written with Python's json and html modules).

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "quillmoth/harvest/engines/engine_keys.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/page_formats/current_formats.h"
#include "quillmoth/harvest/page_formats/link_decoding.h"
#include "quillmoth/harvest/page_formats/page_links.h"
#include "testing/fixtures.h"
#include "testing/plausible_link.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace std::chrono_literals;
using namespace quillmoth;
using namespace testing_support;

namespace quillmoth {
namespace {

struct RealPage {
    const char* fixture;
    ENUM_SEARCH_ENGINE engine;
    ENUM_ANSWER_FORM asked;
    ENUM_CURRENT_PAGE_VERDICT verdict;
    std::size_t links;
};

// The counts are the records each page holds that carry a picture address (checked with
// Python's json module): Baidu's acjson bodies hold 30 records and a trailing {}, the flip page
// 60 and a trailing {}, the index page one inline record, the Sogou page 48 records of the
// /pics ajax answer.
constexpr RealPage kRealPages[] = {
    {"baidu-resultjson-1.json", SEARCH_ENGINE_BAIDU, ANSWER_JSON, CURRENT_PAGE_LINKS, 30},
    {"baidu-resultjson-2-prettyprinted.json", SEARCH_ENGINE_BAIDU, ANSWER_JSON, CURRENT_PAGE_LINKS,
     30},
    {"baidu-flip-1.html", SEARCH_ENGINE_BAIDU, ANSWER_HTML, CURRENT_PAGE_LINKS, 60},
    {"baidu-index-1.html", SEARCH_ENGINE_BAIDU, ANSWER_HTML, CURRENT_PAGE_LINKS, 1},
    {"bing-async-1.html", SEARCH_ENGINE_BING, ANSWER_HTML, CURRENT_PAGE_LINKS, 35},
    {"bing-async-3.html", SEARCH_ENGINE_BING, ANSWER_HTML, CURRENT_PAGE_LINKS, 35},
    {"bing-search-2-trimmed.html", SEARCH_ENGINE_BING, ANSWER_HTML, CURRENT_PAGE_LINKS, 47},
    {"so360-j-1.json", SEARCH_ENGINE_360, ANSWER_JSON, CURRENT_PAGE_LINKS, 1},
    {"sogou-pics-1.json", SEARCH_ENGINE_SOGOU, ANSWER_JSON, CURRENT_PAGE_LINKS, 48},
};

// The Python reader's verdict line and links for a fixture.
std::vector<std::string> OracleLines(const RealPage& page) {
    CSpawnedProgram oracle({QUILLMOTH_PYTHON, "-B",
                            QUILLMOTH_SOURCE_DIR "/tools/engine_simulator/harvest_emulation.py",
                            std::string(EngineKey(page.engine)),
                            page.asked == ANSWER_JSON ? "json" : "html",
                            (FixturesDir() / "real" / page.fixture).string()});
    EXPECT_EQ(oracle.Wait(60s), 0) << oracle.Errors();
    std::vector<std::string> lines;
    std::istringstream output(oracle.Output());
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(CurrentFormatsRealPages, EveryPageGivesTheLinksItHolds) {
    SKIP_WITHOUT_FIXTURES();
    for (const RealPage& page : kRealPages) {
        SCOPED_TRACE(page.fixture);
        const std::string body = ReadFixture(std::string("real/") + page.fixture);
        const CurrentPageLinks found = ExtractCurrentLinks(page.engine, body, page.asked);
        EXPECT_EQ(found.verdict, page.verdict);
        EXPECT_EQ(found.reason, REFUSAL_NONE);
        ASSERT_EQ(found.links.size(), page.links);
        for (const CStringW& link : found.links) {
            EXPECT_TRUE(LooksLikeAddress(link)) << U8(link);
        }
    }
}

TEST(CurrentFormatsRealPages, LinksAgreeWithThePythonReader) {
    SKIP_WITHOUT_FIXTURES();
    for (const RealPage& page : kRealPages) {
        SCOPED_TRACE(page.fixture);
        const std::string body = ReadFixture(std::string("real/") + page.fixture);
        const CurrentPageLinks found = ExtractCurrentLinks(page.engine, body, page.asked);
        std::vector<std::string> expected = OracleLines(page);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.front(), page.verdict == CURRENT_PAGE_LINKS ? "links -" : "no-links -");
        expected.erase(expected.begin());
        std::vector<std::string> links;
        for (const CStringW& link : found.links) {
            links.push_back(U8(link));
        }
        EXPECT_EQ(links, expected);
    }
}

// The page of one of today's requests gives every link it holds whole: exactly the Python
// reader's links, none cut at its query. `cutByCleanUp` pins how many of them the clean-up of
// the link patterns would have cut short (or changed), so the rows show what is at stake.
TEST(CurrentFormatsRealPages, TodaysRequestsTakeEveryLinkWhole) {
    SKIP_WITHOUT_FIXTURES();
    struct Row {
        const char* fixture;
        std::size_t cutByCleanUp;
    };
    const Row rows[] = {
        {"baidu-resultjson-1.json", 0},     {"baidu-resultjson-2-prettyprinted.json", 0},
        {"baidu-flip-1.html", 5},           {"baidu-index-1.html", 0},
        {"bing-async-1.html", 0},           {"bing-async-3.html", 4},
        {"bing-search-2-trimmed.html", 17}, {"so360-j-1.json", 0},
        {"sogou-pics-1.json", 4},
    };
    ASSERT_EQ(std::size(rows), std::size(kRealPages));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const RealPage& page = kRealPages[index];
        SCOPED_TRACE(page.fixture);
        ASSERT_STREQ(rows[index].fixture, page.fixture);
        const std::string body = ReadFixture(std::string("real/") + page.fixture);
        std::vector<std::string> links;
        std::size_t cut = 0;
        const PageLinksResult found = FindPageLinks(
            GetEngineProfile(page.engine), reinterpret_cast<const BYTE*>(body.data()),
            static_cast<DWORD>(body.size()), page.asked,
            [&](const PageLink& link) {
                links.push_back(U8(link.link));
                CStringW cleaned = link.link;
                CleanUpLink(cleaned);
                cut += cleaned == link.link ? 0 : 1;
                EXPECT_TRUE(link.nameByType);
                EXPECT_EQ(link.fileName.FindOneOf(u"?/"), -1) << U8(link.fileName);
                return true;
            },
            {}, READ_CURRENT_FIRST);
        EXPECT_EQ(found.result, 0);
        std::vector<std::string> expected = OracleLines(page);
        ASSERT_FALSE(expected.empty());
        expected.erase(expected.begin());
        EXPECT_EQ(links, expected);
        EXPECT_EQ(cut, rows[index].cutByCleanUp);
    }
}

// Where the link pattern reads a page too (Baidu's HTML pages carry objURL as the pattern
// expects it), both find the same pictures in the same order.
TEST(CurrentFormatsRealPages, BaiduHtmlPagesAgreeWithTheLinkPattern) {
    SKIP_WITHOUT_FIXTURES();
    for (const char* fixture : {"baidu-flip-1.html", "baidu-index-1.html"}) {
        SCOPED_TRACE(fixture);
        const std::string body = ReadFixture(std::string("real/") + fixture);
        std::vector<std::string> patternLinks;
        const std::int32_t scanned = ScanPageLinks(
            GetEngineProfile(SEARCH_ENGINE_BAIDU), reinterpret_cast<const BYTE*>(body.data()),
            static_cast<DWORD>(body.size()), [&](const PageLink& link) {
                patternLinks.push_back(U8(link.link));
                return true;
            });
        ASSERT_EQ(scanned, 0);
        std::vector<std::string> currentLinks;
        for (CStringW link : ExtractCurrentLinks(SEARCH_ENGINE_BAIDU, body, ANSWER_HTML).links) {
            CleanUpLink(link);  // the pattern's links come cleaned up
            currentLinks.push_back(U8(link));
        }
        EXPECT_EQ(currentLinks, patternLinks);
    }
}

}  // namespace
}  // namespace quillmoth
