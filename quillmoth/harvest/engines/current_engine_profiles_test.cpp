// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/current_engine_profiles.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/wide_text.h"

using namespace quillmoth;

using testing_support::U8;

namespace quillmoth {
namespace {

const std::string KW = "%E6%A0%91%E8%8E%93%E6%B4%BE";  // 树莓派 in UTF-8

TEST(FormatCurrentRequestPath, FirstThreePagesOfEveryEngine) {
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        int k;
        int received;
        std::string expected;
        ENUM_ANSWER_FORM form;
    };
    const std::string acjson =
        "/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=" + KW +
        "&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=" + KW + "&face=0&istype=2&nc=1&pn=";
    const std::string bing = "/images/async?q=" + KW + "&async=1&first=";
    const Row rows[] = {
        // Baidu's index page renders the first 30; acjson goes on from 30, gsm in hexadecimal.
        {"baidu 1", SEARCH_ENGINE_BAIDU, 0, 0, "/search/index?tn=baiduimage&word=" + KW,
         ANSWER_HTML},
        {"baidu 2", SEARCH_ENGINE_BAIDU, 1, 30, acjson + "30&rn=30&gsm=1e&newReq=1", ANSWER_JSON},
        {"baidu 3", SEARCH_ENGINE_BAIDU, 2, 60, acjson + "60&rn=30&gsm=3c&newReq=1", ANSWER_JSON},
        // first counts from 1.
        {"bing 1", SEARCH_ENGINE_BING, 0, 0, bing + "1&count=35&mkt=zh-CN", ANSWER_HTML},
        {"bing 2", SEARCH_ENGINE_BING, 1, 35, bing + "36&count=35&mkt=zh-CN", ANSWER_HTML},
        {"bing 3", SEARCH_ENGINE_BING, 2, 70, bing + "71&count=35&mkt=zh-CN", ANSWER_HTML},
        {"sogou 1", SEARCH_ENGINE_SOGOU, 0, 0, "/pics?query=" + KW + "&start=0", ANSWER_HTML},
        {"sogou 2", SEARCH_ENGINE_SOGOU, 1, 48, "/pics?query=" + KW + "&start=48", ANSWER_HTML},
        {"sogou 3", SEARCH_ENGINE_SOGOU, 2, 96, "/pics?query=" + KW + "&start=96", ANSWER_HTML},
        // 360 counts what it has received, whatever the page.
        {"360 1", SEARCH_ENGINE_360, 0, 0, "/j?q=" + KW + "&src=srp&pn=0&sn=0", ANSWER_JSON},
        {"360 2", SEARCH_ENGINE_360, 1, 85, "/j?q=" + KW + "&src=srp&pn=85&sn=85", ANSWER_JSON},
        {"360 3", SEARCH_ENGINE_360, 2, 176, "/j?q=" + KW + "&src=srp&pn=176&sn=176", ANSWER_JSON},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CurrentEngineProfile& profile = GetCurrentEngineProfile(row.engine);
        EXPECT_EQ(profile.engine, row.engine);
        CStringW keyword;
        profile.encodeKeyword(u"树莓派", keyword);
        EXPECT_EQ(U8(FormatCurrentRequestPath(profile, keyword, row.k, row.received)),
                  row.expected);
        EXPECT_EQ(CurrentAnswerForm(profile, row.k), row.form);
    }
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_360).paging, CURRENT_PAGING_CUMULATIVE);
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_BING).paging, CURRENT_PAGING_OFFSET);
}

TEST(CurrentEngineProfiles, SearchHeaders) {
    const EngineHost host{true, "image.example.com", 0};
    const CStringW first = u"/search/index?tn=baiduimage&word=%E7%8C%AB";
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        int k;
        const char* referer;
        const char* accept;  // null: no Accept line
    };
    const Row rows[] = {
        {"baidu index page", SEARCH_ENGINE_BAIDU, 0, "https://image.example.com/", nullptr},
        {"baidu acjson names its index page", SEARCH_ENGINE_BAIDU, 1,
         "https://image.example.com/search/index?tn=baiduimage&word=%E7%8C%AB",
         "application/json, text/plain, */*"},
        {"bing follow-up", SEARCH_ENGINE_BING, 1, "https://image.example.com/", nullptr},
        {"360 follow-up", SEARCH_ENGINE_360, 2, "https://image.example.com/",
         "application/json, text/plain, */*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<CStringW> headers =
            CurrentSearchHeaders(GetCurrentEngineProfile(row.engine), host, first, row.k);
        ASSERT_EQ(headers.size(), row.accept != nullptr ? 4u : 3u);
        EXPECT_EQ(U8(headers[0]).rfind("User-Agent: Mozilla/5.0 ", 0), 0u);
        EXPECT_EQ(U8(headers[1]), "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8");
        EXPECT_EQ(U8(headers[2]), std::string("Referer: ") + row.referer);
        if (row.accept != nullptr) {
            EXPECT_EQ(U8(headers[3]), std::string("Accept: ") + row.accept);
        }
    }
}

TEST(CurrentEngineProfiles, Headers) {
    EXPECT_EQ(U8(kCurrentHomePath), "/");

    // The host's parts, not an EngineHost: GCC 12 at -O3 misjudges an array of strings in
    // aggregates as used uninitialised.
    struct Row {
        const char* name;
        bool secure;
        const char* host;
        unsigned short port;
        const char* referer;
    };
    const Row rows[] = {
        {"https, default port", true, "image.example.com", 0, "https://image.example.com/"},
        {"http with a port", false, "127.0.0.1", 8080, "http://127.0.0.1:8080/"},
        {"IPv6", false, "[::1]", 9, "http://[::1]:9/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EngineHost host{row.secure, row.host, row.port};
        const std::vector<CStringW> headers = CurrentRequestHeaders(host);
        ASSERT_EQ(headers.size(), 3u);
        const std::string agent = U8(headers[0]);
        EXPECT_EQ(agent.rfind("User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) ", 0), 0u);
        EXPECT_NE(agent.find(" Chrome/"), std::string::npos);
        EXPECT_EQ(agent.find("MSIE"), std::string::npos);
        EXPECT_EQ(U8(headers[1]), "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8");
        EXPECT_EQ(U8(headers[2]), std::string("Referer: ") + row.referer);
    }
}

}  // namespace
}  // namespace quillmoth
