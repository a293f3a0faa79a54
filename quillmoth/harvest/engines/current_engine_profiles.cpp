#include "quillmoth/harvest/engines/current_engine_profiles.h"

#include "brasswick.h"

namespace quillmoth {
namespace {

constexpr PathArgument kKeyword{PathArgument::Keyword, 0, 0};
constexpr PathArgument Offset(std::int32_t step) {
    return PathArgument{PathArgument::Number, step, 0};
}

// clang-format off
constexpr CurrentEngineProfile kCurrentProfiles[SEARCH_ENGINE_COUNT] = {
    {SEARCH_ENGINE_BAIDU, String2UTF8Hex,
     {u"/search/acjson?tn=resultjson_com&ipn=rj&ct=201326592&fp=result&queryWord=%s"
      u"&cl=2&lm=-1&ie=utf-8&oe=utf-8&st=-1&ic=0&word=%s&face=0&istype=2&nc=1&pn=%d&rn=30",
      {kKeyword, kKeyword, Offset(30)}, 3},
     ANSWER_JSON},
    {SEARCH_ENGINE_BING, String2UTF8Hex,
     {u"/images/async?q=%s&first=%d&count=35&mmasync=1",
      {kKeyword, Offset(35)}, 2},
     ANSWER_HTML},
    {SEARCH_ENGINE_SOGOU, String2UTF8Hex,
     {u"/napi/pc/searchList?mode=1&start=%d&xml_len=48&query=%s",
      {Offset(48), kKeyword}, 2},
     ANSWER_JSON},
    {SEARCH_ENGINE_360, String2UTF8Hex,
     {u"/j?q=%s&src=srp&pn=60&sn=%d",
      {kKeyword, Offset(60)}, 2},
     ANSWER_JSON},
};
// clang-format on

}  // namespace

const CurrentEngineProfile& GetCurrentEngineProfile(ENUM_SEARCH_ENGINE engine) {
    return kCurrentProfiles[static_cast<int>(engine)];
}

CStringW FormatCurrentRequestPath(const CurrentEngineProfile& profile, const CStringW& keyword,
                                  std::int32_t k) {
    return FormatPathTemplate(profile.searchPage, keyword, CStringW(), k);
}

std::vector<CStringW> CurrentRequestHeaders(const EngineHost& host) {
    CStringW userAgent;
    userAgent.Format(u"User-Agent: %s", kCurrentUserAgent);
    CStringW acceptLanguage;
    acceptLanguage.Format(u"Accept-Language: %s", kCurrentAcceptLanguage);
    CStringW origin = CStrA2CStrW(CStringA(host.host.c_str()));
    if (host.port != 0) {
        origin.AppendFormat(u":%d", static_cast<int>(host.port));
    }
    CStringW referer;
    referer.Format(u"Referer: %s://%s/", host.secure ? u"https" : u"http", origin);
    return {userAgent, acceptLanguage, referer};
}

}  // namespace quillmoth
