// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_profiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "brasswick.h"
#include "platform/code_page.h"

using namespace platform;
using namespace quillmoth;

namespace {

const std::u16string T6 = u"\t\t\t\t\t\t ";
const std::u16string T7 = u"\t\t\t\t\t\t\t ";
const std::u16string KW = u"%E6%A0%91%E8%8E%93%E6%B4%BE";  // 树莓派 in UTF-8

struct PathCase {
    const char* name;
    ENUM_SEARCH_ENGINE engine;
    int followUp;
    std::u16string expected;
};

TEST(FormatRequestPath, PagesOneTwoAndThreeOfEveryEngine) {
    const std::u16string b2 = u"/i?tn=resultjson_com&ipn=rj&ct=201326592&cl=2&lm=-1&st=-1" + T7 +
                              u"&fm=result&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1" +
                              T7 +
                              u"&showtab=0&fb=0&width=&height=&face=0&istype=2&ie=utf-8&word=" +
                              KW + T7 + u"&oe=utf-8&rn=60&pn=";
    const std::u16string g2 = u"/images/async?q=" + KW + u"&async=content&first=";
    const std::u16string g2tail = u"&count=35" + T7 +
                                  u"&dgst=ro_u775*&IID=images.1&SFX=2&IG="
                                  u"9e1d3c7a5f2b8e0d6c4a9f1e3b7d5c2a" +
                                  T7 + u"&CW=1423&CH=772&CT=1425625978733&dgsrr=false&form=QBILPG";
    const std::u16string s2 = u"/pics?query=" + KW +
                              u"&mood=0&picformat=0&mode=1&di=2&p=40030500&dp=1" + T7 +
                              u"&w=05009900&dr=1&_asf=pic.example&_ast=1425634154&start=";
    const std::u16string s2tail = u"&reqType=ajax&tn=0&reqFrom=result";
    const PathCase cases[] = {
        {"baidu 1", SEARCH_ENGINE_BAIDU, 0,
         u"/i?tn=baiduimage&ipn=r&ct=201326592&cl=2&lm=-1&st=-1&fm=result" + T6 +
             u"&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1&showtab=0" + T6 +
             u"&fb=0&width=&height=&face=0&istype=2" + T6 + u"&ie=utf-8&word=" + KW},
        {"baidu 2", SEARCH_ENGINE_BAIDU, 1, b2 + u"60"},
        {"baidu 3", SEARCH_ENGINE_BAIDU, 2, b2 + u"120"},
        {"bing 1", SEARCH_ENGINE_BING, 0,
         u"/images/search?q=" + KW + u"&go=%E6%8F%90%E4%BA%A4" + T6 + u"&qs=n&form=QBILPG&pq=" +
             KW + u"&sc=8-3&sp=-1&sk="},
        {"bing 2", SEARCH_ENGINE_BING, 1, g2 + u"36" + g2tail},
        {"bing 3", SEARCH_ENGINE_BING, 2, g2 + u"71" + g2tail},
        {"sogou 1", SEARCH_ENGINE_SOGOU, 0,
         u"/pics?query=" + KW + u"&p=40030500&dp=1&di=2&_asf=pic.example" + T6 +
             u"&_ast=1425633817&w=05009900&sut=1&sst0=1425634130613"},
        {"sogou 2", SEARCH_ENGINE_SOGOU, 1, s2 + u"48" + s2tail},
        {"sogou 3", SEARCH_ENGINE_SOGOU, 2, s2 + u"96" + s2tail},
        {"360 1", SEARCH_ENGINE_360, 0, u"/i?q=" + KW + u"&src=srp"},
        {"360 2", SEARCH_ENGINE_360, 1, u"/j?q=" + KW + u"&src=srp&sn=30&pn=30"},
        {"360 3", SEARCH_ENGINE_360, 2, u"/j?q=" + KW + u"&src=srp&sn=60&pn=30"},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CStringW path = FormatRequestPath(GetEngineProfile(row.engine), CStringW(KW),
                                                u"pic.example", row.followUp);
        EXPECT_EQ(path.Str(), row.expected);
    }
}

TEST(EngineProfiles, KeywordEncodings) {
    setenv("BRASSWICK_ANSI_CODEPAGE", "gb18030", 1);
    ReloadAnsiCodePage();
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        const char16_t* keyword;
        const char16_t* expected;
    };
    const Row rows[] = {
        {"baidu utf-8", SEARCH_ENGINE_BAIDU, u"树莓派", u"%E6%A0%91%E8%8E%93%E6%B4%BE"},
        {"bing utf-8", SEARCH_ENGINE_BING, u"树莓派", u"%E6%A0%91%E8%8E%93%E6%B4%BE"},
        {"sogou ansi", SEARCH_ENGINE_SOGOU, u"树莓派", u"%CA%F7%DD%AE%C5%C9"},
        {"360 utf-8", SEARCH_ENGINE_360, u"树莓派", u"%E6%A0%91%E8%8E%93%E6%B4%BE"},
        {"ascii and blank", SEARCH_ENGINE_BAIDU, u"a b", u"%61%20%62"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW encoded;
        GetEngineProfile(row.engine).encodeKeyword(row.keyword, encoded);
        EXPECT_EQ(encoded, row.expected);
    }
    // A code page that lacks a character puts its replacement byte in its place.
    setenv("BRASSWICK_ANSI_CODEPAGE", "windows-936", 1);
    ReloadAnsiCodePage();
    CStringW encoded;
    GetEngineProfile(SEARCH_ENGINE_SOGOU).encodeKeyword(u"树😀", encoded);
    EXPECT_EQ(encoded, u"%CA%F7%3F");
    unsetenv("BRASSWICK_ANSI_CODEPAGE");
    ReloadAnsiCodePage();
}

TEST(EngineProfiles, RowsFollowEngineOrder) {
    const char16_t* names[] = {u"百度", u"必应", u"搜狗", u"360"};
    const char16_t* agents[] = {u"BaiduSession", u"BiyingSession", u"SougouSession", u"360Session"};
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        const EngineProfile& profile = GetEngineProfile(engine);
        EXPECT_EQ(profile.engine, engine);
        EXPECT_EQ(CStringW(profile.name), names[engine]);
        EXPECT_EQ(CStringW(profile.sessionAgent), agents[engine]);
        EXPECT_EQ(CStringW(profile.startLine), CStringW(names[engine]) + u"图片下载线程开启...");
        EXPECT_EQ(CStringW(profile.endLine), CStringW(names[engine]) + u"图片下载结束...");
        EXPECT_EQ(CStringW(profile.noResultsLine),
                  CStringW(names[engine]) + u"图片无任何搜索结果...");
    }
}

}  // namespace
