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
// 60 and a trailing {}, the index page one inline record. The Sogou page is the older pic_url
// format, which only the link pattern reads.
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
    {"sogou-pics-1.json", SEARCH_ENGINE_SOGOU, ANSWER_JSON, CURRENT_PAGE_NO_LINKS, 0},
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
