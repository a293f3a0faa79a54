// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/current_engine_profiles.h"

#include "brasswick.h"

namespace quillmoth {
namespace {

constexpr PathArgument kKeyword{PathArgument::Keyword, 0, 0};
constexpr PathArgument kReceived{PathArgument::Received, 0, 0};
constexpr PathArgument Number(std::int32_t factor, std::int32_t offset) {
    return PathArgument{PathArgument::Number, factor, offset};
}

// Baidu: the index page renders the first 30 records inline; its script asks acjson from
// pn=30 on, with gsm (pn in hexadecimal) and newReq=1.
// Bing: first counts from 1; mkt names the market the keyword's results come from.
// Sogou: the page's own HTML carries its records in window.__INITIAL_STATE__ (the napi JSON
// answers non-browser clients with "forbid").
// 360: pn and sn both carry the number of results received so far.
// clang-format off
constexpr CurrentEngineProfile kCurrentProfiles[SEARCH_ENGINE_COUNT] = {
    {SEARCH_ENGINE_BAIDU, String2UTF8Hex,
     {u"/search/index?tn=baiduimage&word=%s", {kKeyword}, 1},
     ANSWER_HTML,
     {u"/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=%s"
      u"&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=%s&face=0&istype=2&nc=1"
      u"&pn=%d&rn=30&gsm=%x&newReq=1",
      {kKeyword, kKeyword, Number(30, 0), Number(30, 0)}, 4},
     ANSWER_JSON, CURRENT_PAGING_OFFSET, true},
    {SEARCH_ENGINE_BING, String2UTF8Hex,
     {u"/images/async?q=%s&async=1&first=%d&count=35&mkt=zh-CN",
      {kKeyword, Number(35, 1)}, 2},
     ANSWER_HTML,
     {u"/images/async?q=%s&async=1&first=%d&count=35&mkt=zh-CN",
      {kKeyword, Number(35, 1)}, 2},
     ANSWER_HTML, CURRENT_PAGING_OFFSET, false},
    {SEARCH_ENGINE_SOGOU, String2UTF8Hex,
     {u"/pics?query=%s&start=%d", {kKeyword, Number(48, 0)}, 2},
     ANSWER_HTML,
     {u"/pics?query=%s&start=%d", {kKeyword, Number(48, 0)}, 2},
     ANSWER_HTML, CURRENT_PAGING_OFFSET, false},
    {SEARCH_ENGINE_360, String2UTF8Hex,
     {u"/j?q=%s&src=srp&pn=%d&sn=%d", {kKeyword, kReceived, kReceived}, 3},
     ANSWER_JSON,
     {u"/j?q=%s&src=srp&pn=%d&sn=%d", {kKeyword, kReceived, kReceived}, 3},
     ANSWER_JSON, CURRENT_PAGING_CUMULATIVE, false},
};
// clang-format on

CStringW Origin(const EngineHost& host) {
    CStringW origin;
    origin.Format(u"%s://%s", host.secure ? u"https" : u"http",
                  CStrA2CStrW(CStringA(host.host.c_str())));
    if (host.port != 0) {
        origin.AppendFormat(u":%d", static_cast<int>(host.port));
    }
    return origin;
}

}  // namespace

const CurrentEngineProfile& GetCurrentEngineProfile(ENUM_SEARCH_ENGINE engine) {
    return kCurrentProfiles[static_cast<int>(engine)];
}

CStringW FormatCurrentRequestPath(const CurrentEngineProfile& profile, const CStringW& keyword,
                                  std::int32_t k, std::int32_t received) {
    return FormatPathTemplate(k == 0 ? profile.firstPage : profile.followUpPage, keyword,
                              CStringW(), k, received);
}

ENUM_ANSWER_FORM CurrentAnswerForm(const CurrentEngineProfile& profile, std::int32_t k) {
    return k == 0 ? profile.firstForm : profile.followUpForm;
}

std::vector<CStringW> CurrentRequestHeaders(const EngineHost& host) {
    CStringW userAgent;
    userAgent.Format(u"User-Agent: %s", kCurrentUserAgent);
    CStringW acceptLanguage;
    acceptLanguage.Format(u"Accept-Language: %s", kCurrentAcceptLanguage);
    CStringW referer;
    referer.Format(u"Referer: %s/", Origin(host));
    return {userAgent, acceptLanguage, referer};
}

std::vector<CStringW> CurrentSearchHeaders(const CurrentEngineProfile& profile,
                                           const EngineHost& host, const CStringW& firstPagePath,
                                           std::int32_t k) {
    std::vector<CStringW> headers = CurrentRequestHeaders(host);
    if (k > 0 && profile.followUpsReferToFirstPage) {
        headers[2].Format(u"Referer: %s%s", Origin(host), firstPagePath);
    }
    if (CurrentAnswerForm(profile, k) == ANSWER_JSON) {
        CStringW accept;
        accept.Format(u"Accept: %s", kCurrentJsonAccept);
        headers.push_back(accept);
    }
    return headers;
}

}  // namespace quillmoth
