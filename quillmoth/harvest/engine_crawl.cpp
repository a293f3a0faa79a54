#include "quillmoth/harvest/engine_crawl.h"

#include <exception>
#include <memory>

#include "brasswick.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/engine_host.h"
#include "quillmoth/harvest/engine_profiles.h"
#include "quillmoth/harvest/page_fetcher.h"
#include "quillmoth/harvest/page_harvest.h"
#include "quillmoth/harvest/system_reason.h"

namespace quillmoth {

using platform::CHttpConnection;
using platform::CInternetException;
using platform::CInternetSession;
using platform::DWORD_PTR;
using platform::INTERNET_FLAG_SECURE;

namespace {

struct ConnectionCloser {
    void operator()(CHttpConnection* connection) const {
        connection->Close();
        delete connection;
    }
};
using ConnectionPtr = std::unique_ptr<CHttpConnection, ConnectionCloser>;

// The connection to the engine's host, or null with the reason in *error.
ConnectionPtr OpenConnection(CInternetSession& session, const EngineHost& host, DWORD* error) {
    try {
        const CStringW server = CStrA2CStrW(CStringA(host.host.c_str()));
        return ConnectionPtr(
            session.GetHttpConnection(server, host.secure ? INTERNET_FLAG_SECURE : 0, host.port));
    } catch (const CInternetException& e) {
        *error = e.m_dwError;
        return nullptr;
    }
}

// One fetched page: its body (null when none arrived), the fetcher's result and its report.
struct FetchedPage {
    std::unique_ptr<BYTE[]> body;
    DWORD bytes = 0;
    int result = -1;
    PageFetchReport report;
};

// Fetches `path`; without a connection the page fails with `connectionError`.
FetchedPage FetchPage(CHttpConnection* connection, DWORD connectionError, const CStringW& path) {
    FetchedPage page;
    if (connection == nullptr) {
        page.report.error = connectionError;
        return page;
    }
    BYTE* body = nullptr;
    try {
        page.result = HttpGetPage(connection, path, &body, &page.bytes, &page.report);
    } catch (const std::exception&) {
        // Out of memory, which the fetcher does not report itself; what arrived, if anything,
        // is still handed on.
        page.report.error = ERROR_NOT_ENOUGH_MEMORY;
    }
    page.body.reset(body);
    return page;
}

// Why a page is no page at all (the fetch failed, or the server answered with a status other
// than 2xx), or empty when it is one.
CStringW UnopenedReason(const FetchedPage& page) {
    if (page.result != 0) {
        return quillmoth::SystemReasonText(page.report.error);
    }
    if (page.report.status < 200 || page.report.status > 299) {
        CStringW reason;
        reason.Format(u"HTTP 状态 %d", static_cast<int>(page.report.status));
        return reason;
    }
    return {};
}

// One follow-up page: fetched (a failed fetch is harvested for what arrived, so it counts as a
// page without links), harvested, and its buffer released.
std::int32_t FetchAndHarvest(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                             CHttpConnection* connection, const CStringW& path,
                             std::int32_t pageNumber, const CStringW& engineFolder) {
    const FetchedPage page = FetchPage(connection, ERROR_INTERNET_INVALID_OPERATION, path);
    return HarvestPage(engine, run, pageNumber, page.body.get(), page.bytes, engineFolder);
}

}  // namespace

std::int32_t CrawlEngine(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, CInternetSession& session,
                         const CStringW& engineFolder) {
    const EngineProfile& profile = GetEngineProfile(engine);
    try {
        CStringW keyword;
        profile.encodeKeyword(run->m_strKeyword, keyword);
        EngineHost host;
        ConnectionPtr connection;
        CStringW hostName;
        DWORD connectionError = ERROR_INTERNET_INVALID_URL;  // a host setting that cannot be used
        if (GetEngineHost(profile, &host)) {
            hostName = CStrA2CStrW(CStringA(host.host.c_str()));
            connection = OpenConnection(session, host, &connectionError);
        }

        std::int32_t pageNumber = 1;
        FetchedPage first = FetchPage(connection.get(), connectionError,
                                      FormatRequestPath(profile, keyword, hostName, 0));
        if (const CStringW reason = UnopenedReason(first); !reason.IsEmpty()) {
            // A fetch that a stop abandoned is no fault of the engine's: nothing to report.
            const bool stopped = first.report.error == ERROR_INTERNET_OPERATION_CANCELLED &&
                                 run->m_nRunState.load() != RUN_STATE_RUNNING;
            if (!stopped) {
                CStringW line;
                line.Format(kPageUnopenedLine, profile.name, reason);
                run->AppendLog(line);
            }
            return first.result != 0 ? first.result : -1;
        }
        std::int32_t result =
            HarvestPage(engine, run, pageNumber, first.body.get(), first.bytes, engineFolder);
        first.body.reset();
        if (result == HARVEST_NO_LINKS) {
            run->AppendLog(profile.noResultsLine);
            return result;
        }
        int dryPages = 0;
        while (run->m_nRunState.load() == RUN_STATE_RUNNING && dryPages < kDryFollowUpPagesToEnd) {
            const CStringW path = FormatRequestPath(profile, keyword, hostName, pageNumber);
            ++pageNumber;
            result = FetchAndHarvest(run, engine, connection.get(), path, pageNumber, engineFolder);
            dryPages = result == 0 ? 0 : dryPages + 1;
        }
        return result;
    } catch (const std::exception&) {
        return -1;  // out of memory in the middle of a page: the worker ends as usual
    }
}

}  // namespace quillmoth
