// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_profiles.h"

#include "brasswick.h"
#include "platform/format_args.h"

namespace quillmoth {

namespace {

constexpr PathArgument kKeyword{PathArgument::Keyword, 0, 0};
constexpr PathArgument kHostName{PathArgument::HostName, 0, 0};
constexpr PathArgument Number(std::int32_t factor, std::int32_t offset) {
    return PathArgument{PathArgument::Number, factor, offset};
}

// The paths carry their runs of tabs and blanks on purpose: the engines' own pages sent them so.
#define QM_T6 u"\t\t\t\t\t\t "
#define QM_T7 u"\t\t\t\t\t\t\t "

// clang-format off
constexpr EngineProfile kProfiles[SEARCH_ENGINE_COUNT] = {
    {SEARCH_ENGINE_BAIDU, u"百度", u"BaiduSession",
     u"百度图片下载线程开启...", u"百度图片下载结束...",
     "QUILLMOTH_BAIDU_HOST", "https://image.baidu.com", String2UTF8Hex,
     {u"/i?tn=baiduimage&ipn=r&ct=201326592&cl=2&lm=-1&st=-1&fm=result" QM_T6
      u"&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1&showtab=0" QM_T6
      u"&fb=0&width=&height=&face=0&istype=2" QM_T6
      u"&ie=utf-8&word=%s",
      {kKeyword}, 1},
     {u"/i?tn=resultjson_com&ipn=rj&ct=201326592&cl=2&lm=-1&st=-1" QM_T7
      u"&fm=result&fr=&sf=1&fmq=1425437734117_R&pv=&ic=0&nc=1&z=&se=1" QM_T7
      u"&showtab=0&fb=0&width=&height=&face=0&istype=2&ie=utf-8&word=%s" QM_T7
      u"&oe=utf-8&rn=%d&pn=%d",
      {kKeyword, Number(0, 60), Number(60, 0)}, 3},
     true, R"re("objURL":"(\S*?)")re", LINK_DECODE_CLEAN_NAME,
     u"百度下载“%s”第%d页 第%d张...%s", u"百度图片无任何搜索结果..."},

    {SEARCH_ENGINE_BING, u"必应", u"BiyingSession",
     u"必应图片下载线程开启...", u"必应图片下载结束...",
     "QUILLMOTH_BING_HOST", "https://cn.bing.com", String2UTF8Hex,
     {u"/images/search?q=%s&go=%%E6%%8F%%90%%E4%%BA%%A4" QM_T6
      u"&qs=n&form=QBILPG&pq=%s&sc=8-3&sp=-1&sk=",
      {kKeyword, kKeyword}, 2},
     {u"/images/async?q=%s&async=content&first=%d&count=%d" QM_T7
      u"&dgst=ro_u775*&IID=images.1&SFX=2&IG=9e1d3c7a5f2b8e0d6c4a9f1e3b7d5c2a" QM_T7
      u"&CW=1423&CH=772&CT=1425625978733&dgsrr=false&form=QBILPG",
      {kKeyword, Number(35, 1), Number(0, 35)}, 3},
     false, R"re(m="\{ns:\S*?imgurl:&quot;(\S*?)&quot;,ow:)re", LINK_NAME_CLEAN,
     u"必应下载“%s”第%d页 第%d张...%s", u"必应图片无任何搜索结果..."},

    {SEARCH_ENGINE_SOGOU, u"搜狗", u"SougouSession",
     u"搜狗图片下载线程开启...", u"搜狗图片下载结束...",
     "QUILLMOTH_SOGOU_HOST", "https://pic.sogou.com", String2ANSIHex,
     {u"/pics?query=%s&p=40030500&dp=1&di=2&_asf=%s" QM_T6
      u"&_ast=1425633817&w=05009900&sut=1&sst0=1425634130613",
      {kKeyword, kHostName}, 2},
     {u"/pics?query=%s&mood=0&picformat=0&mode=1&di=2&p=40030500&dp=1" QM_T7
      u"&w=05009900&dr=1&_asf=%s&_ast=1425634154&start=%d&reqType=ajax&tn=0&reqFrom=result",
      {kKeyword, kHostName, Number(48, 0)}, 3},
     false, R"re("pic_url":"(\S*?)","similarUrlFirst":)re", LINK_NAME_CLEAN,
     u"搜狗下载“%s”第%d页 第%d张...%s", u"搜狗图片无任何搜索结果..."},

    {SEARCH_ENGINE_360, u"360", u"360Session",
     u"360图片下载线程开启...", u"360图片下载结束...",
     "QUILLMOTH_360_HOST", "https://image.so.com", String2UTF8Hex,
     {u"/i?q=%s&src=srp",
      {kKeyword}, 1},
     {u"/j?q=%s&src=srp&sn=%d&pn=%d",
      {kKeyword, Number(30, 0), Number(0, 30)}, 3},
     true, R"re(","img":"(\S*?)","thumb":)re", LINK_CLEAN_NAME,
     u"360下载“%s”第%d页 第%d张...%s", u"360图片无任何搜索结果..."},
};
// clang-format on

#undef QM_T6
#undef QM_T7

}  // namespace

const EngineProfile& GetEngineProfile(ENUM_SEARCH_ENGINE engine) {
    return kProfiles[static_cast<int>(engine)];
}

CStringW FormatPathTemplate(const PathTemplate& path, const CStringW& keyword,
                            const CStringW& hostName, std::int32_t k, std::int32_t received) {
    FormatArg values[4];
    for (int index = 0; index < path.argumentCount; ++index) {
        const PathArgument& argument = path.arguments[index];
        switch (argument.kind) {
            case PathArgument::Keyword:
                values[index] = FormatArg(keyword);
                break;
            case PathArgument::HostName:
                values[index] = FormatArg(hostName);
                break;
            case PathArgument::Number:
                values[index] = FormatArg(argument.factor * k + argument.offset);
                break;
            case PathArgument::Received:
                values[index] = FormatArg(received);
                break;
        }
    }
    CStringW result;
    result.Format(path.format, values[0], values[1], values[2], values[3]);
    return result;
}

CStringW FormatRequestPath(const EngineProfile& profile, const CStringW& keyword,
                           const CStringW& hostName, std::int32_t followUp) {
    return FormatPathTemplate(followUp == 0 ? profile.firstPage : profile.followUpPage, keyword,
                              hostName, followUp);
}

}  // namespace quillmoth
