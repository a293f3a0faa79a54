// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/engine_check.h"

#include <exception>
#include <string_view>

#include "brasswick.h"
#include "platform/internet/internet.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/engines/current_engine_profiles.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/engines/engine_refusal.h"
#include "quillmoth/harvest/network/crawl_connection.h"
#include "quillmoth/harvest/page_formats/current_formats.h"
#include "quillmoth/harvest/page_formats/page_links.h"

namespace quillmoth {
namespace {

using platform::CInternetSession;
using platform::INTERNET_FLAG_DONT_CACHE;
using platform::INTERNET_OPEN_TYPE_PRECONFIG;

EngineCheckRow RowOf(ENUM_SEARCH_ENGINE engine, ENUM_ENGINE_API api) {
    EngineCheckRow row;
    row.engine = engine;
    row.api = api;
    return row;
}

// One request of the check: what to ask and how to read the answer.
struct CheckRequest {
    CStringW path;
    const std::vector<CStringW>* headers;  // null: the classic ones
    ENUM_ANSWER_FORM asked;
    ENUM_PAGE_READING reading;
};

// Reads `page` as the crawl would, noting which reading found the links.
void ReadPage(const EngineProfile& profile, const FetchedPage& page, const CheckRequest& request,
              EngineCheckRow& row) {
    ENUM_PAGE_FORMAT format = PAGE_FORMAT_NONE;
    const PageLinksResult found = FindPageLinks(
        profile, page.body.get(), page.bytes, request.asked,
        [&](const PageLink& link) {
            // Today's links are whole (nameByType); the pattern's are not.
            format = link.nameByType ? PAGE_FORMAT_CURRENT : PAGE_FORMAT_PATTERN;
            if (row.links++ == 0) {
                row.firstLink = link.link;
            }
            return true;
        },
        {}, request.reading);
    row.format = format;
    if (found.result == HARVEST_REFUSED) {
        row.refused = true;
        row.reason = RefusalReasonText(found.refusal, static_cast<int>(page.report.status));
    }
}

void Ask(const EngineProfile& profile, platform::CHttpConnection* connection, DWORD connectionError,
         const CheckRequest& request, EngineCheckRow& row) {
    const FetchedPage page =
        FetchEnginePage(connection, connectionError, request.path, request.headers);
    const int status = static_cast<int>(page.report.status);
    if (const ENUM_REFUSAL_REASON refusal = RefusalOfResponse(status, page.report.location);
        refusal != REFUSAL_NONE) {
        row.reached = true;
        row.refused = true;
        row.reason = RefusalReasonText(refusal, status);
        return;
    }
    if (const CStringW reason = UnopenedReason(page); !reason.IsEmpty()) {
        row.reason = reason;
        return;
    }
    row.reached = true;
    ReadPage(profile, page, request, row);
}

EngineCheckRow CheckClassic(const EngineProfile& profile, const EngineHost& host,
                            const CStringW& keyword) {
    EngineCheckRow row = RowOf(profile.engine, ENGINE_API_CLASSIC);
    CInternetSession session(profile.sessionAgent, 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                             nullptr, INTERNET_FLAG_DONT_CACHE);
    DWORD error = ERROR_INTERNET_INVALID_URL;
    const ConnectionPtr connection = OpenEngineConnection(session, host, &error);
    CStringW encoded;
    profile.encodeKeyword(keyword, encoded);
    const CStringW hostName = CStrA2CStrW(CStringA(host.host.c_str()));
    Ask(profile, connection.get(), error,
        {FormatRequestPath(profile, encoded, hostName, 0), nullptr, ANSWER_HTML,
         READ_PATTERN_FIRST},
        row);
    return row;
}

EngineCheckRow CheckCurrent(const EngineProfile& profile, const EngineHost& host,
                            const CStringW& keyword) {
    EngineCheckRow row = RowOf(profile.engine, ENGINE_API_CURRENT);
    const CurrentEngineProfile& current = GetCurrentEngineProfile(profile.engine);
    CInternetSession session(profile.sessionAgent, 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                             nullptr, INTERNET_FLAG_DONT_CACHE);
    DWORD error = ERROR_INTERNET_INVALID_URL;
    const ConnectionPtr connection = OpenEngineConnection(session, host, &error);
    // The home page's cookies first, as the crawl does; only whether it answers is judged.
    std::vector<CStringW> homeHeaders = CurrentRequestHeaders(host);
    homeHeaders.resize(2);
    if (const FetchedPage home =
            FetchEnginePage(connection.get(), error, kCurrentHomePath, &homeHeaders);
        home.result != 0) {
        row.reason = SystemReasonText(home.report.error);
        return row;
    }
    CStringW encoded;
    current.encodeKeyword(keyword, encoded);
    const CStringW path = FormatCurrentRequestPath(current, encoded, 0);
    const std::vector<CStringW> headers = CurrentSearchHeaders(current, host, path, 0);
    Ask(profile, connection.get(), error,
        {path, &headers, CurrentAnswerForm(current, 0), READ_CURRENT_FIRST}, row);
    return row;
}

}  // namespace

std::vector<EngineCheckRow> CheckEngine(ENUM_SEARCH_ENGINE engine, const CStringW& keyword) {
    const EngineProfile& profile = GetEngineProfile(engine);
    EngineHost host;
    if (!GetEngineHost(profile, &host)) {
        EngineCheckRow classic = RowOf(engine, ENGINE_API_CLASSIC);
        classic.reason = SystemReasonText(ERROR_INTERNET_INVALID_URL);
        EngineCheckRow current = classic;
        current.api = ENGINE_API_CURRENT;
        return {classic, current};
    }
    try {
        return {CheckClassic(profile, host, keyword), CheckCurrent(profile, host, keyword)};
    } catch (const std::exception&) {
        EngineCheckRow classic = RowOf(engine, ENGINE_API_CLASSIC);
        classic.reason = SystemReasonText(ERROR_NOT_ENOUGH_MEMORY);
        EngineCheckRow current = classic;
        current.api = ENGINE_API_CURRENT;
        return {classic, current};
    }
}

bool EngineCheckPasses(const std::vector<EngineCheckRow>& rows, ENUM_ENGINE_API api) {
    for (const EngineCheckRow& row : rows) {
        const bool counts = api == ENGINE_API_AUTO || row.api == api;
        if (counts && row.reached && !row.refused && row.links > 0) {
            return true;
        }
    }
    return false;
}

CStringW EngineCheckLine(const EngineCheckRow& row) {
    const char16_t* api = row.api == ENGINE_API_CLASSIC ? u"classic" : u"current";
    CStringW line;
    line.Format(u"%s %s：", GetEngineProfile(row.engine).name, api);
    if (!row.reached) {
        line.AppendFormat(u"无法连接，原因是：%s", ShowableText(row.reason));
        return line;
    }
    if (row.refused) {
        line.AppendFormat(u"已连接，被拒绝，原因是：%s，", ShowableText(row.reason));
    } else {
        line += u"已连接，未被拒绝，";
    }
    static constexpr const char16_t* kFormats[] = {u"无法识别", u"经典链接模式", u"新版格式"};
    line.AppendFormat(u"页面格式：%s，链接 %d 个", kFormats[row.format],
                      static_cast<int>(row.links));
    if (row.links > 0) {
        line.AppendFormat(u"，第一个：%s", ShowableText(row.firstLink));
    }
    return line;
}

}  // namespace quillmoth
