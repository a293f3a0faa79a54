#include "quillmoth/harvest/engine_crawl.h"

#include <exception>
#include <memory>

#include "brasswick.h"
#include "quillmoth/harvest/engine_host.h"
#include "quillmoth/harvest/engine_profiles.h"
#include "quillmoth/harvest/page_fetcher.h"
#include "quillmoth/harvest/page_harvest.h"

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

ConnectionPtr OpenConnection(CInternetSession& session, const EngineHost& host) {
    try {
        const CStringW server = CStrA2CStrW(CStringA(host.host.c_str()));
        return ConnectionPtr(
            session.GetHttpConnection(server, host.secure ? INTERNET_FLAG_SECURE : 0, host.port));
    } catch (const CInternetException&) {
        return nullptr;
    }
}

// One page: fetched (its result is not consulted: whatever arrived is harvested), harvested,
// and its buffer released.
std::int32_t FetchAndHarvest(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                             CHttpConnection* connection, const CStringW& path,
                             std::int32_t pageNumber, const CStringW& engineFolder) {
    BYTE* body = nullptr;
    DWORD bodyBytes = 0;
    if (connection != nullptr) {
        try {
            (void)HttpGetPage(connection, path, &body, &bodyBytes);
        } catch (const std::exception&) {
            // A failure the fetcher does not report itself: harvest what arrived, if anything.
        }
    }
    const std::unique_ptr<BYTE[]> page(body);
    return HarvestPage(engine, run, pageNumber, page.get(), bodyBytes, engineFolder);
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
        if (GetEngineHost(profile, &host)) {
            hostName = CStrA2CStrW(CStringA(host.host.c_str()));
            connection = OpenConnection(session, host);
        }

        std::int32_t pageNumber = 1;
        std::int32_t result = FetchAndHarvest(run, engine, connection.get(),
                                              FormatRequestPath(profile, keyword, hostName, 0),
                                              pageNumber, engineFolder);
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
