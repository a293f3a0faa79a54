// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/network/crawl_connection.h"

#include <exception>

#include "brasswick.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/common/system_reason.h"

using platform::CHttpConnection;
using platform::CInternetException;
using platform::CInternetSession;
using platform::INTERNET_FLAG_SECURE;

namespace quillmoth {

ConnectionPtr OpenEngineConnection(CInternetSession& session, const EngineHost& host,
                                   DWORD* error) {
    try {
        const CStringW server = CStrA2CStrW(CStringA(host.host.c_str()));
        return ConnectionPtr(
            session.GetHttpConnection(server, host.secure ? INTERNET_FLAG_SECURE : 0, host.port));
    } catch (const CInternetException& e) {
        *error = e.m_dwError;
        return nullptr;
    }
}

FetchedPage FetchEnginePage(CHttpConnection* connection, DWORD connectionError,
                            const CStringW& path, const std::vector<CStringW>* headers) {
    FetchedPage page;
    if (connection == nullptr) {
        page.report.error = connectionError;
        return page;
    }
    BYTE* body = nullptr;
    try {
        page.result = HttpGetPage(connection, path, &body, &page.bytes, &page.report, headers);
    } catch (const std::exception&) {
        page.report.error = ERROR_NOT_ENOUGH_MEMORY;
    }
    page.body.reset(body);
    return page;
}

CStringW UnopenedReason(const FetchedPage& page) {
    if (page.result != 0) {
        return quillmoth::SystemReasonText(page.report.error);
    }
    if (page.report.status < 200 || page.report.status > 299) {
        return quillmoth::HttpStatusReason(static_cast<int>(page.report.status));
    }
    return {};
}

}  // namespace quillmoth
