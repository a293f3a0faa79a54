// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/current_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmoth/harvest/network/page_fetcher.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;

namespace quillmoth {
namespace {

struct Row {
    const char* name;
    ENUM_SEARCH_ENGINE engine;
    ENUM_ANSWER_FORM asked;
    std::string page;
    ENUM_CURRENT_PAGE_VERDICT verdict;
    ENUM_REFUSAL_REASON reason;
    std::vector<std::string> links;
};

void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CurrentPageLinks found = ExtractCurrentLinks(row.engine, row.page, row.asked);
        EXPECT_EQ(found.verdict, row.verdict);
        EXPECT_EQ(found.reason, row.reason);
        std::vector<std::string> links;
        for (const CStringW& link : found.links) {
            links.push_back(U8(link));
        }
        EXPECT_EQ(links, row.links);
    }
}

constexpr auto B = SEARCH_ENGINE_BAIDU;
constexpr auto G = SEARCH_ENGINE_BING;
constexpr auto S = SEARCH_ENGINE_SOGOU;
constexpr auto Q = SEARCH_ENGINE_360;
constexpr auto JSON = ANSWER_JSON;
constexpr auto HTML = ANSWER_HTML;
constexpr auto LINKS = CURRENT_PAGE_LINKS;
constexpr auto NONE = CURRENT_PAGE_NO_LINKS;
constexpr auto REFUSED = CURRENT_PAGE_REFUSED;

TEST(ExtractCurrentLinks, BingMetadataAndItsEscapes) {
    CheckRows({
        {"quotes and ampersands",
         G,
         HTML,
         R"(<a class="iusc" m="{&quot;cid&quot;:&quot;x&quot;,&quot;murl&quot;:&quot;)"
         R"(http://h.example/a.jpg?w=1&amp;h=2&quot;,&quot;turl&quot;:&quot;http://t/1&quot;}">)",
         LINKS,
         REFUSAL_NONE,
         {"http://h.example/a.jpg?w=1&h=2"}},
        {"numeric references",
         G,
         HTML,
         R"( m="{&quot;murl&quot;:&quot;https://h.example/&#39;x&#x27;&#26641;.png&quot;}")",
         LINKS,
         REFUSAL_NONE,
         {"https://h.example/'x'树.png"}},
        {"a reference is undone once",
         G,
         HTML,
         R"( m="{&quot;murl&quot;:&quot;http://h.example/a.jpg?q=&amp;quot;&quot;}")",
         LINKS,
         REFUSAL_NONE,
         {"http://h.example/a.jpg?q=&quot;"}},
        {"JSON escapes inside the attribute",
         G,
         HTML,
         R"( m="{&quot;murl&quot;:&quot;http:\/\/h.example\/\u6811.jpg&quot;}")",
         LINKS,
         REFUSAL_NONE,
         {"http://h.example/树.jpg"}},
        {"page order, broken and link-less results skipped",
         G,
         HTML,
         " m=\"{&quot;murl&quot;:&quot;http://h/1.jpg&quot;}\"\n"
         " m=\"{&quot;murl&quot;:&quot;http://h/2.jpg&quot;\"\n"  // the JSON misses its "}"
         " m=\"{&quot;turl&quot;:&quot;http://h/3.jpg&quot;}\"\n"
         " m=\"{&quot;murl&quot;:&quot;ftp://h/4.jpg&quot;}\"\n"
         " m=\"{&quot;murl&quot;:&quot;http://h/5.jpg&quot;}\"",
         LINKS,
         REFUSAL_NONE,
         {"http://h/1.jpg", "http://h/5.jpg"}},
        {"another attribute ending in m",
         G,
         HTML,
         R"(<a data-m="{&quot;murl&quot;:&quot;http://h/1.jpg&quot;}">)",
         NONE,
         REFUSAL_NONE,
         {}},
        {"the classic metadata holds no murl",
         G,
         HTML,
         R"( m="{ns:&quot;images.1_4&quot;,imgurl:&quot;http://h/1.jpg&quot;,ow:&quot;1&quot;}")",
         NONE,
         REFUSAL_NONE,
         {}},
        {"HTML is what Bing answers",
         G,
         JSON,
         "<html><body>nothing</body></html>",
         REFUSED,
         REFUSAL_NOT_SEARCH_RESULTS,
         {}},
    });
}

TEST(ExtractCurrentLinks, So360RecordsAndTheirFallbacks) {
    CheckRows({
        {"img",
         Q,
         JSON,
         R"({"total":2,"list":[{"img":"http:\/\/h\/1.jpg","thumb":"http:\/\/t\/1.jpg"},)"
         R"({"img":"https:\/\/h\/2.png"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://h/1.jpg", "https://h/2.png"}},
        {"thumb_bak, then thumb",
         Q,
         JSON,
         R"({"list":[{"img":"","thumb_bak":"http://b/1.jpg","thumb":"http://t/1.jpg"},)"
         R"({"img":"data:xx","thumb":"http://t/2.jpg"},{"dspurl":"x"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://b/1.jpg", "http://t/2.jpg"}},
        {"slashes escaped twice",
         Q,
         JSON,
         R"({"list":[{"img":"http:\\\/\\\/h\\\/1.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://h/1.jpg"}},
        {"the list alone",
         Q,
         JSON,
         R"([{"img":"http://h/1.jpg"}])",
         LINKS,
         REFUSAL_NONE,
         {"http://h/1.jpg"}},
        {"end of results", Q, JSON, R"({"total":0,"end":true,"list":[]})", NONE, REFUSAL_NONE, {}},
        {"HTML where JSON was asked",
         Q,
         JSON,
         "\xEF\xBB\xBF  \r\n<!DOCTYPE html><p>verify</p>",
         REFUSED,
         REFUSAL_NOT_SEARCH_RESULTS,
         {}},
    });
}

TEST(ExtractCurrentLinks, SogouAnswersAndBlocks) {
    CheckRows({
        {"napi items",
         S,
         JSON,
         R"({"status":0,"info":"ok","data":{"total":2,"items":[)"
         R"({"oriPicUrl":"http://o/1.jpg","picUrl":"http://p/1.jpg"},{"picUrl":"http://p/2.jpg"},)"
         R"({"oriPicUrl":"not a link","picUrl":"https://p/3.jpg"},{"title":"x"}]}})",
         LINKS,
         REFUSAL_NONE,
         {"http://o/1.jpg", "http://p/2.jpg", "https://p/3.jpg"}},
        {"initial state of the HTML page",
         S,
         HTML,
         "<html><script>window.__INITIAL_STATE__ = {\"searchList\":{\"searchList\":["
         "{\"picUrl\":\"http://p/1.jpg\"},{\"oriPicUrl\":\"http://o/2.jpg\"},"
         "{\"picUrl\":\"http://p/3.jpg\"}]}};(function(){var s;}());</script></html>",
         LINKS,
         REFUSAL_NONE,
         {"http://p/1.jpg", "http://p/3.jpg"}},
        {"forbid",
         S,
         JSON,
         R"({"status":1,"info":"forbid"})",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"forbid in other words",
         S,
         JSON,
         R"({"status":"2","info":"Forbidden: spider"})",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"another failure status",
         S,
         JSON,
         R"({"status":-1,"info":"system busy"})",
         REFUSED,
         REFUSAL_NOT_SEARCH_RESULTS,
         {}},
        {"end of results",
         S,
         JSON,
         R"({"status":0,"info":"ok","data":{"items":[]}})",
         NONE,
         REFUSAL_NONE,
         {}},
        {"HTML without a state where JSON was asked",
         S,
         JSON,
         "<html><body>antispider</body></html>",
         REFUSED,
         REFUSAL_NOT_SEARCH_RESULTS,
         {}},
        {"HTML without a state where HTML was asked",
         S,
         HTML,
         "<html><body>no results</body></html>",
         NONE,
         REFUSAL_NONE,
         {}},
    });
}

TEST(ExtractCurrentLinks, BaiduRecordsFieldByField) {
    const std::string obfuscated =
        "ippr_z2C$qAzdH3FAzdH3Ft42AzdH3Fw8_z&e3B3r2";  // http://img/a1.jpg
    CheckRows({
        {"replaceUrl first, ObjURL or ObjUrl",
         B,
         JSON,
         R"({"data":[{"replaceUrl":[{"ObjURL":"http://r/1.jpg"},{"ObjURL":"http://r/x.jpg"}],)"
         R"("objURL":"http://o/1.jpg"},{"replaceUrl":[{"FromURL":"x"},{"ObjUrl":"http://r/2.jpg"}],)"
         R"("objURL":"http://o/2.jpg"},{}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://r/1.jpg", "http://r/2.jpg"}},
        {"objURL obfuscated or plain",
         B,
         JSON,
         R"({"data":[{"replaceUrl":[{"ObjURL":""}],"objURL":")" + obfuscated +
             R"("},{"objURL":"https:\/\/o\/2.jpg","thumbURL":"http://t/2.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://img/a1.jpg", "https://o/2.jpg"}},
        {"hoverURL, middleURL, thumbURL",
         B,
         JSON,
         R"({"data":[{"objURL":"","hoverURL":"http://h/1.jpg","middleURL":"http://m/1.jpg"},)"
         R"({"middleURL":"http://m/2.jpg","thumbURL":"http://t/2.jpg"},{"thumbURL":"http://t/3.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://h/1.jpg", "http://m/2.jpg", "http://t/3.jpg"}},
        {"apostrophe escapes",
         B,
         JSON,
         R"({"data":[{"fromPageTitle":"it\'s","thumbURL":"http://t/it\'s.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://t/it's.jpg"}},
        {"an escaped backslash before an apostrophe stays",
         B,
         JSON,
         R"({"data":[{"thumbURL":"http://t/a\\'b.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://t/a\\'b.jpg"}},
        {"records of an HTML page",
         B,
         HTML,
         "<script>flip.setData('imgData', {\"data\":[{\"objURL\":\"http://o/1.jpg\","
         "\"fromPageTitle\":\"x\\'s\"},{}]});\napp.setData('imgInfo', {'imgData': {\"objURL\":\"" +
             obfuscated + "\"}});</script>",
         LINKS,
         REFUSAL_NONE,
         {"http://o/1.jpg", "http://img/a1.jpg"}},
        {"antiFlag",
         B,
         JSON,
         R"({"antiFlag":1,"message":"Forbid spider access","bfe_log_id":"12345"})",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"antiFlag as text",
         B,
         JSON,
         R"({"antiFlag":"1","message":"x"})",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"antiFlag in a body that is no JSON",
         B,
         JSON,
         R"({"antiFlag":1,"message":broken)",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"block message in HTML",
         B,
         HTML,
         "<html><p>Forbid spider access</p></html>",
         REFUSED,
         REFUSAL_SPIDER_FORBIDDEN,
         {}},
        {"antiFlag 0 with records",
         B,
         JSON,
         R"({"antiFlag":0,"data":[{"thumbURL":"http://t/1.jpg"}]})",
         LINKS,
         REFUSAL_NONE,
         {"http://t/1.jpg"}},
        {"verification page where JSON was asked",
         B,
         JSON,
         "<!DOCTYPE html><title>百度安全验证</title>",
         REFUSED,
         REFUSAL_NOT_SEARCH_RESULTS,
         {}},
        {"end of results",
         B,
         JSON,
         R"({"queryEnc":"x","listNum":0,"data":[{}]})",
         NONE,
         REFUSAL_NONE,
         {}},
    });
}

TEST(ExtractCurrentLinks, MalformedAnswersHoldNoLinks) {
    const std::string good = R"({"list":[{"img":"http://h/1.jpg"}]})";
    CheckRows({
        {"cut short", Q, JSON, good.substr(0, good.size() - 3), NONE, REFUSAL_NONE, {}},
        {"text behind the JSON", Q, JSON, good + "garbage", NONE, REFUSAL_NONE, {}},
        {"invalid UTF-8",
         Q,
         JSON,
         R"({"list":[{"img":"http://h/)"
         "\xC3\x28"
         R"(.jpg"}]})",
         NONE,
         REFUSAL_NONE,
         {}},
        {"a raw line break in a string",
         Q,
         JSON,
         "{\"list\":[{\"img\":\"http://h/\n1.jpg\"}]}",
         NONE,
         REFUSAL_NONE,
         {}},
        {"a bad escape",
         S,
         JSON,
         R"({"status":0,"data":{"items":[{"picUrl":"http://\q"}]}})",
         NONE,
         REFUSAL_NONE,
         {}},
        {"empty body", B, JSON, "", NONE, REFUSAL_NONE, {}},
        {"zero bytes", G, HTML, std::string(64, '\0'), NONE, REFUSAL_NONE, {}},
        {"a number too large",
         Q,
         JSON,
         R"({"total":1e999,"list":[{"img":"http://h/1.jpg"}]})",
         NONE,
         REFUSAL_NONE,
         {}},
        {"wrong types",
         S,
         JSON,
         R"({"status":0,"data":{"items":{"picUrl":"http://p/1.jpg"}}})",
         NONE,
         REFUSAL_NONE,
         {}},
    });
}

TEST(ExtractCurrentLinks, AddressesMustBePlausible) {
    const std::string longLink = "http://h/" + std::string(kMaxCurrentLinkBytes, 'a') + ".jpg";
    const std::string justFits = "http://h/" + std::string(kMaxCurrentLinkBytes - 9, 'a');
    CheckRows({
        {"schemes",
         Q,
         JSON,
         R"j([{"img":"HTTPS://h/1.jpg"},{"img":"javascript:alert(1)"},{"img":"//h/2.jpg"},)j"
         R"({"img":"http:///3.jpg"},{"img":"file:///etc/passwd"},{"img":"http://"}])",
         LINKS,
         REFUSAL_NONE,
         {"HTTPS://h/1.jpg"}},
        {"line breaks, blanks and NUL",
         Q,
         JSON,
         R"([{"img":"http://h/1.jpg\r\nX-Evil: 1"},{"img":"http://h/a b.jpg"},)"
         R"({"img":"http://h/\u0000.jpg"},{"img":"http://h/ok.jpg"}])",
         LINKS,
         REFUSAL_NONE,
         {"http://h/ok.jpg"}},
        {"length",
         Q,
         JSON,
         R"([{"img":")" + longLink + R"("},{"img":")" + justFits + R"("}])",
         LINKS,
         REFUSAL_NONE,
         {justFits}},
    });
}

// The largest page the page fetcher hands over.
constexpr std::size_t kLargestPage = MAX_PAGE_BYTES;

std::string Repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

TEST(ExtractCurrentLinks, HostilePagesOfTheLargestSizeEndWithoutLinks) {
    const std::string brackets(kLargestPage, '[');
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        const CurrentPageLinks found = ExtractCurrentLinks(engine, brackets, ANSWER_JSON);
        EXPECT_EQ(found.verdict, CURRENT_PAGE_NO_LINKS);
        EXPECT_TRUE(found.links.empty());
    }
    CheckRows({
        {"Bing attributes that never close their JSON",
         G,
         HTML,
         Repeated(R"( m="{&quot;murl&quot;:[[[[[[[[)", kLargestPage),
         NONE,
         REFUSAL_NONE,
         {}},
        {"Baidu markers each followed by more markers",
         B,
         HTML,
         Repeated("'imgData', ", kLargestPage),
         NONE,
         REFUSAL_NONE,
         {}},
        {"Sogou state nested past the depth limit",
         S,
         HTML,
         "window.__INITIAL_STATE__=" + Repeated(R"({"searchList":)", kLargestPage / 8),
         NONE,
         REFUSAL_NONE,
         {}},
        {"one address of the whole page",
         Q,
         JSON,
         R"([{"img":"http://h/)" + std::string(kLargestPage, 'a') + R"("}])",
         NONE,
         REFUSAL_NONE,
         {}},
    });
}

TEST(ExtractCurrentLinks, PagesFullOfResultsAreBounded) {
    // Far more results than any real page: the page yields its first kMaxCurrentLinksPerPage.
    const std::string bing =
        Repeated(R"( m="{&quot;murl&quot;:&quot;http://h/a.jpg&quot;}")", kLargestPage / 4);
    const CurrentPageLinks links = ExtractCurrentLinks(SEARCH_ENGINE_BING, bing, ANSWER_HTML);
    EXPECT_EQ(links.verdict, CURRENT_PAGE_LINKS);
    EXPECT_EQ(links.links.size(), kMaxCurrentLinksPerPage);
    // JSON with more kept values than the parse keeps is refused whole rather than held.
    const std::string records =
        "{\"data\":[" + Repeated(R"({"thumbURL":"http://t/1.jpg"},)", kLargestPage / 4) + "{}]}";
    const CurrentPageLinks none = ExtractCurrentLinks(SEARCH_ENGINE_BAIDU, records, ANSWER_JSON);
    EXPECT_EQ(none.verdict, CURRENT_PAGE_NO_LINKS);
    EXPECT_TRUE(none.links.empty());
}

}  // namespace
}  // namespace quillmoth
