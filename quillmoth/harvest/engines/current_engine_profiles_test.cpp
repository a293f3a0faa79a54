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
        std::string expected;
    };
    const std::string baidu =
        "/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=" + KW +
        "&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=" + KW + "&face=0&istype=2&nc=1&pn=";
    const Row rows[] = {
        {"baidu 1", SEARCH_ENGINE_BAIDU, 0, baidu + "0&rn=30"},
        {"baidu 2", SEARCH_ENGINE_BAIDU, 1, baidu + "30&rn=30"},
        {"baidu 3", SEARCH_ENGINE_BAIDU, 2, baidu + "60&rn=30"},
        {"bing 1", SEARCH_ENGINE_BING, 0, "/images/async?q=" + KW + "&first=0&count=35&mmasync=1"},
        {"bing 2", SEARCH_ENGINE_BING, 1, "/images/async?q=" + KW + "&first=35&count=35&mmasync=1"},
        {"bing 3", SEARCH_ENGINE_BING, 2, "/images/async?q=" + KW + "&first=70&count=35&mmasync=1"},
        {"sogou 1", SEARCH_ENGINE_SOGOU, 0,
         "/napi/pc/searchList?mode=1&start=0&xml_len=48&query=" + KW},
        {"sogou 2", SEARCH_ENGINE_SOGOU, 1,
         "/napi/pc/searchList?mode=1&start=48&xml_len=48&query=" + KW},
        {"sogou 3", SEARCH_ENGINE_SOGOU, 2,
         "/napi/pc/searchList?mode=1&start=96&xml_len=48&query=" + KW},
        {"360 1", SEARCH_ENGINE_360, 0, "/j?q=" + KW + "&src=srp&pn=60&sn=0"},
        {"360 2", SEARCH_ENGINE_360, 1, "/j?q=" + KW + "&src=srp&pn=60&sn=60"},
        {"360 3", SEARCH_ENGINE_360, 2, "/j?q=" + KW + "&src=srp&pn=60&sn=120"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CurrentEngineProfile& profile = GetCurrentEngineProfile(row.engine);
        EXPECT_EQ(profile.engine, row.engine);
        CStringW keyword;
        profile.encodeKeyword(u"树莓派", keyword);
        EXPECT_EQ(U8(FormatCurrentRequestPath(profile, keyword, row.k)), row.expected);
    }
}

TEST(CurrentEngineProfiles, AnswerFormsAndHeaders) {
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_BAIDU).answerForm, ANSWER_JSON);
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_BING).answerForm, ANSWER_HTML);
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_SOGOU).answerForm, ANSWER_JSON);
    EXPECT_EQ(GetCurrentEngineProfile(SEARCH_ENGINE_360).answerForm, ANSWER_JSON);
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
