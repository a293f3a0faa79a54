// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brasswick.h"
#include "quillmoth/harvest/page_formats/link_decoding.h"
#include "testing/fixtures.h"
#include "testing/plausible_link.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

struct Scan {
    // Matches no result these tests expect, so a Scan that was never filled in cannot pass for a
    // finished one.
    std::int32_t result = -2;
    std::vector<PageLink> links;
};

// The page as the fetcher hands it over: the body and a zero byte behind it.
Scan ScanBytes(ENUM_SEARCH_ENGINE engine, const std::string& body) {
    std::vector<BYTE> page(body.begin(), body.end());
    // Lies behind the size passed below, so the scan must find its end by the size and not by this
    // byte.
    page.push_back(0);
    Scan scan;
    scan.result = ScanPageLinks(GetEngineProfile(engine), page.data(),
                                static_cast<DWORD>(body.size()), [&](const PageLink& link) {
                                    scan.links.push_back(link);
                                    // Takes every link, and no stop callback is passed, so only
                                    // the end of the page ends the scan. Tests that need an early
                                    // end call ScanPageLinks themselves.
                                    return true;
                                });
    return scan;
}

TEST(ScanPageLinks, RealBaiduResultJsonDecodesThirtyAddresses) {
    SKIP_WITHOUT_FIXTURES();
    const Scan scan = ScanBytes(SEARCH_ENGINE_BAIDU, ReadFixture("real/baidu-resultjson-1.json"));
    EXPECT_EQ(scan.result, 0);
    ASSERT_EQ(scan.links.size(), 30u);
    for (const PageLink& link : scan.links) {
        // Traces the length of the link only, not its text.
        SCOPED_TRACE(testing::Message() << link.link.Str().size());
        EXPECT_TRUE(LooksLikeAddress(link.link));
        // Holds because Baidu's name is read after the clean-up, so it can be worked out again
        // from the finished link. It would fail for an engine that names first.
        EXPECT_EQ(link.fileName, FileNameFromLink(link.link));
    }
}

TEST(ScanPageLinks, RealBaiduFlipPageKeepsSixtyPlainLinks) {
    SKIP_WITHOUT_FIXTURES();
    const std::string page = ReadFixture("real/baidu-flip-1.html");
    const Scan scan = ScanBytes(SEARCH_ENGINE_BAIDU, page);
    EXPECT_EQ(scan.result, 0);
    ASSERT_EQ(scan.links.size(), 60u);
    for (const PageLink& link : scan.links) {
        EXPECT_TRUE(LooksLikeAddress(link.link));
        // Unchanged apart from the JSON escapes: the address is in the page as it stands.
        CStringW escaped = link.link;
        escaped.Replace(u"/", u"\\/");
        // The copy narrows each UTF-16 unit to one char, which is right for ASCII only; an address
        // with other characters would not be found in the page's bytes.
        const bool present = page.find(std::string(link.link.View().begin(),
                                                   link.link.View().end())) != std::string::npos;
        const bool presentEscaped =
            page.find(std::string(escaped.View().begin(), escaped.View().end())) !=
            std::string::npos;
        // Either spelling will do, since a page may write its slashes with or without the
        // backslash.
        EXPECT_TRUE(present || presentEscaped);
    }
}

TEST(ScanPageLinks, RealSogouPageGivesFortyEightLinks) {
    SKIP_WITHOUT_FIXTURES();
    const Scan scan = ScanBytes(SEARCH_ENGINE_SOGOU, ReadFixture("real/sogou-pics-1.json"));
    EXPECT_EQ(scan.result, 0);
    ASSERT_EQ(scan.links.size(), 48u);
    for (const PageLink& link : scan.links) {
        // The name is not compared with the link here: Sogou's is read before the clean-up and may
        // keep a query that the link has lost.
        EXPECT_TRUE(LooksLikeAddress(link.link));
    }
}

// The counterpart of the fallback test: FindPageLinks gets 35, 35, 47 and 1 links from these
// fixtures, and can do so only while the pattern finds none. A single match here would keep the
// current formats from being read.
TEST(ScanPageLinks, NewerBingAnd360FormatsYieldNoLinks) {
    SKIP_WITHOUT_FIXTURES();
    const struct {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        const char* fixture;
    } rows[] = {
        {"bing async", SEARCH_ENGINE_BING, "bing-async-1.html"},
        {"bing async 3", SEARCH_ENGINE_BING, "bing-async-3.html"},
        {"bing search", SEARCH_ENGINE_BING, "bing-search-2-trimmed.html"},
        {"360 j", SEARCH_ENGINE_360, "so360-j-1.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Scan scan = ScanBytes(row.engine, ReadFixture(std::string("real/") + row.fixture));
        EXPECT_EQ(scan.result, HARVEST_NO_LINKS);
        EXPECT_TRUE(scan.links.empty());
    }
}

TEST(ScanPageLinks, ProcessingOrderPerEngine) {
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        std::string page;
        const char16_t* link;
        const char16_t* fileName;
    };
    // Where the name is read first, the two expectations differ: Sogou's link ends at b.png but
    // its name is b.png?q=1. Where the clean-up comes first, as for 360, both lose the query. In
    // the control rows each control character becomes one underscore, so \x07\x7F gives two, while
    // the link keeps them.
    const Row rows[] = {
        {"baidu obfuscated", SEARCH_ENGINE_BAIDU,
         R"({"objURL":"ippr_z2C$qAzdH3FAzdH3Ft42AzdH3Fw8_z&e3B3r2"})", u"http://img/a1.jpg",
         u"a1.jpg"},
        {"baidu plain stays plain", SEARCH_ENGINE_BAIDU,
         R"({"objURL":"http:\/\/img.cwq.com\/p\/a.jpg?x=1"})", u"http://img.cwq.com/p/a.jpg",
         u"a.jpg"},
        {"bing names before clean-up", SEARCH_ENGINE_BING,
         R"(<a m="{ns:&quot;images.1_4&quot;,imgurl:&quot;http://h/12_abc.jpg?w=300&quot;,ow:&quot;1&quot;}">)",
         u"http://h/12_abc.jpg", u"12_abc.jpg?w=300"},
        {"sogou names before clean-up", SEARCH_ENGINE_SOGOU,
         R"({"pic_url":"http:\/\/h\/s\/b.png?q=1","similarUrlFirst":""})", u"http://h/s/b.png",
         u"b.png?q=1"},
        {"360 cleans before naming", SEARCH_ENGINE_360,
         R"({"x":"y","img":"http:\/\/h\/q\/c.gif?w=300","thumb":"t"})", u"http://h/q/c.gif",
         u"c.gif"},
        {"link without slash", SEARCH_ENGINE_360, R"(","img":"abc.jpg","thumb":)", u"abc.jpg",
         u"abc.jpg"},
        // The link is fetched as the page gave it; no control character reaches a file name.
        {"control bytes", SEARCH_ENGINE_BING,
         "<a m=\"{ns:x,imgurl:&quot;http://h/a\x1B]0;t\x07\x7F.jpg&quot;,ow:1\">",
         u"http://h/a\x1B]0;t\x07\x7F.jpg", u"a_]0;t__.jpg"},
        {"C1 control from UTF-8", SEARCH_ENGINE_360,
         "\",\"img\":\"http://h/b\xC2\x9B\xC2\x85.png\",\"thumb\":", u"http://h/b\u009B\u0085.png",
         u"b__.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Scan scan = ScanBytes(row.engine, row.page);
        EXPECT_EQ(scan.result, 0);
        // An assertion that ends the test, because the lines below index the first link.
        ASSERT_EQ(scan.links.size(), 1u);
        EXPECT_EQ(U8(scan.links[0].link), U8(row.link));
        EXPECT_EQ(U8(scan.links[0].fileName), U8(row.fileName));
    }
}

TEST(ScanPageLinks, MissingOrEmptyPages) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        const EngineProfile& profile = GetEngineProfile(engine);
        int visits = 0;
        // The comma expression counts the visit and then returns true, so the counter itself never
        // ends a page.
        const auto count = [&](const PageLink&) { return ++visits, true; };
        // Two different cases: a null page is turned away before its text is read, while the empty
        // one has a valid pointer and a size of 0.
        const std::int32_t none = ScanPageLinks(profile, nullptr, 0, count);
        const BYTE empty[1] = {0};
        const std::int32_t nothing = ScanPageLinks(profile, empty, 0, count);
        if (profile.pageIsUtf8) {
            // The value of ERROR_INVALID_PARAMETER, returned before any conversion is tried.
            EXPECT_EQ(none, 87);  // no page text to convert
            EXPECT_EQ(nothing, 87);
        } else {
            EXPECT_EQ(none, HARVEST_NO_LINKS);
            EXPECT_EQ(nothing, HARVEST_NO_LINKS);
        }
        EXPECT_EQ(visits, 0);
    }
}

TEST(ScanPageLinks, UnconvertedPagesEndAtTheirFirstZeroByte) {
    std::string page = R"({"pic_url":"http://h/1.jpg","similarUrlFirst":)";
    // Appended as a char: a string literal holding only a zero byte would add nothing. The size
    // passed on covers the second link too, so only the zero byte can hide it.
    page += '\0';
    page += R"({"pic_url":"http://h/2.jpg","similarUrlFirst":)";
    const Scan scan = ScanBytes(SEARCH_ENGINE_SOGOU, page);
    ASSERT_EQ(scan.links.size(), 1u);
    EXPECT_EQ(scan.links[0].link, u"http://h/1.jpg");
}

TEST(ScanPageLinks, VisitorEndsThePage) {
    const std::string page = R"("objURL":"http://a/1.jpg" "objURL":"http://a/2.jpg")";
    int visits = 0;
    const std::int32_t result = ScanPageLinks(
        GetEngineProfile(SEARCH_ENGINE_BAIDU), reinterpret_cast<const BYTE*>(page.c_str()),
        static_cast<DWORD>(page.size()), [&](const PageLink&) { return ++visits, false; });
    // The link was found before the visitor ended the page, so the result is that of a harvested
    // page.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(visits, 1);
}

TEST(ScanPageLinks, CraftedRunsBetweenLinksHideNeither) {
    // Every "m=\"{ns:" opens a lazy run to the end of the page that never finds its imgurl: an
    // unbounded search costs the square of the page there, until the regex library gave up and
    // the link behind the runs was lost.
    std::string page = R"(<a m="{ns:x,imgurl:&quot;http://h/ok.jpg&quot;,ow:1}">)";
    const std::string tail(64, 'a');
    // Each round adds 71 bytes, which makes about 8,450 openings. If each ran on to the end of the
    // page, 300,000 bytes away on average, the search would take some 2.5 billion steps.
    while (page.size() < 600000) {
        page += R"(m="{ns:)";
        page += tail;
    }
    page += R"( <a m="{ns:x,imgurl:&quot;http://h/behind.jpg&quot;,ow:1}">)";
    const Scan scan = ScanBytes(SEARCH_ENGINE_BING, page);
    EXPECT_EQ(scan.result, 0);
    // The first link shows that the page matches at all, the second that the scan got past every
    // opening without giving up.
    ASSERT_EQ(scan.links.size(), 2u);
    EXPECT_EQ(scan.links[0].link, u"http://h/ok.jpg");
    EXPECT_EQ(scan.links[1].link, u"http://h/behind.jpg");
}

TEST(ScanPageLinks, AStopEndsTheScan) {
    // 8 MiB of Sogou openings without a link, then one: the stop is seen before the scan gets
    // there, and the page then ended neither with links nor without any.
    std::string page;
    // The shift binds tighter than the comparison, so the loop runs up to 8,388,608 bytes.
    while (page.size() < 8u << 20) {
        page += R"("pic_url":")";
    }
    page += R"( "pic_url":"http://h/1.jpg","similarUrlFirst":)";
    std::vector<BYTE> bytes(page.begin(), page.end());
    bytes.push_back(0);
    int asked = 0;
    int visits = 0;
    const std::int32_t result = ScanPageLinks(
        GetEngineProfile(SEARCH_ENGINE_SOGOU), bytes.data(), static_cast<DWORD>(page.size()),
        [&](const PageLink&) { return ++visits, true; }, [&] { return ++asked > 1; });
    EXPECT_EQ(result, HARVEST_STOPPED);
    EXPECT_EQ(visits, 0);
    // Exactly two: after the true answer nothing asks again, and ScanText takes the stop from the
    // scan's ending.
    EXPECT_EQ(asked, 2);

    // Stopped after a link was found, the page counts as harvested.
    const std::string two = R"("objURL":"http://a/1.jpg" "objURL":"http://a/2.jpg")";
    // Both counters start again. The first question now lets the first link through and the
    // second, asked before the next link, ends the page: one visit, and a result of 0 although the
    // scan was stopped.
    asked = 0;
    visits = 0;
    EXPECT_EQ(ScanPageLinks(
                  GetEngineProfile(SEARCH_ENGINE_BAIDU), reinterpret_cast<const BYTE*>(two.c_str()),
                  static_cast<DWORD>(two.size()), [&](const PageLink&) { return ++visits, true; },
                  [&] { return ++asked > 1; }),
              0);
    EXPECT_EQ(visits, 1);
}

}  // namespace
