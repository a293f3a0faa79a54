// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/engine_crawl.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "brasswick.h"
#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/engines/current_engine_profiles.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/engines/engine_refusal.h"
#include "quillmoth/harvest/network/crawl_connection.h"
#include "quillmoth/harvest/run/page_harvest.h"
#include "quillmoth/harvest/waits/run_clock.h"

using platform::CInternetSession;

namespace quillmoth {

namespace {

using quillmoth::ENUM_ANSWER_FORM;

// One request of a crawl.
struct PageRequest {
    CStringW path;
    bool current = false;  // one of today's, sent with `headers`
    ENUM_ANSWER_FORM asked = quillmoth::ANSWER_HTML;
    std::vector<CStringW> headers;
};

// What asking for one page came to.
enum class PageOutcome {
    Harvested,  // it held links not met before, and they were harvested
    Dry,        // no new link (none, repeats, not converted, or a follow-up not fetched)
    Unopened,   // a first page that could not be fetched
    Refused,    // the engine refused the request
    Stopped,    // the run was stopped
};

// Which requests a crawl's pages are asked with.
enum class Requests {
    kClassic,  // the engines' old ones
    kCurrent,  // today's, with today's headers
};

// What a first page whose text could not be converted does to the crawl.
enum class UnconvertedPage {
    kEndsCrawl,  // it is a page without results
    kPagesOn,    // the follow-up pages are asked for all the same
};

struct AskedPage {
    PageOutcome outcome = PageOutcome::Dry;
    std::int32_t result = HARVEST_NO_LINKS;
    CStringW reason;  // Unopened, Refused
};

class CEngineCrawl {
  public:
    CEngineCrawl(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, CInternetSession& session,
                 const CStringW& engineFolder)
        : m_pRun(run),
          m_nEngine(engine),
          m_clsProfile(GetEngineProfile(engine)),
          m_clsCurrent(quillmoth::GetCurrentEngineProfile(engine)),
          m_strEngineFolder(engineFolder),
          m_clsFlight(run, engine, run->m_nParallel) {
        m_clsProfile.encodeKeyword(run->m_strKeyword, m_strKeyword);
        m_clsCurrent.encodeKeyword(run->m_strKeyword, m_strCurrentKeyword);
        if (GetEngineHost(m_clsProfile, &m_clsHost)) {
            m_strHostName = CStrA2CStrW(CStringA(m_clsHost.host.c_str()));
            m_clsConnection = OpenEngineConnection(session, m_clsHost, &m_nConnectionError);
        }
    }

    std::int32_t Run() {
        switch (m_pRun->m_nEngineApi) {
            case ENGINE_API_CLASSIC:
                return Conclude(Ask(ClassicPage(0), 1, kRefusalsToEnd), Requests::kClassic,
                                UnconvertedPage::kPagesOn);
            case ENGINE_API_CURRENT: {
                if (const AskedPage home = AskHome(); home.outcome != PageOutcome::Harvested) {
                    return Conclude(home, Requests::kCurrent, UnconvertedPage::kEndsCrawl);
                }
                return Conclude(Ask(CurrentPage(0), 1, kRefusalsToEnd), Requests::kCurrent,
                                UnconvertedPage::kPagesOn);
            }
            case ENGINE_API_AUTO:
                break;
        }
        // A refused classic page is not asked again: today's request may well be answered.
        const AskedPage classic = Ask(ClassicPage(0), 1, 1);
        if (classic.outcome != PageOutcome::Dry && classic.outcome != PageOutcome::Refused) {
            return Conclude(classic, Requests::kClassic, UnconvertedPage::kPagesOn);
        }
        // Today's requests go out as a browser's session would: its cookies first.
        if (const AskedPage home = AskHome(); home.outcome != PageOutcome::Harvested) {
            return Conclude(home, Requests::kCurrent, UnconvertedPage::kEndsCrawl);
        }
        const auto announce = [this] { Log(kCurrentApiLine); };
        return Conclude(Ask(CurrentPage(0), 1, kRefusalsToEnd, announce), Requests::kCurrent,
                        UnconvertedPage::kEndsCrawl);
    }

  private:
    bool Running() const { return m_pRun->CrawlGoesOn(m_nEngine); }

    EngineTally& Tally() { return m_pRun->m_clsTally[m_nEngine]; }
    CEngineActivity& Activity() const { return m_pRun->m_clsActivity[m_nEngine]; }

    void Log(const char16_t* format, const CStringW& reason = {}) {
        CStringW line;
        line.Format(format, m_clsProfile.name, reason);
        m_pRun->AppendLog(line);
    }

    PageRequest ClassicPage(std::int32_t k) const {
        return {FormatRequestPath(m_clsProfile, m_strKeyword, m_strHostName, k),
                false,
                quillmoth::ANSWER_HTML,
                {}};
    }

    // Page k of today's requests; cumulative paging counts the results received so far.
    PageRequest CurrentPage(std::int32_t k) const {
        const CStringW firstPath =
            quillmoth::FormatCurrentRequestPath(m_clsCurrent, m_strCurrentKeyword, 0);
        return {quillmoth::FormatCurrentRequestPath(m_clsCurrent, m_strCurrentKeyword, k,
                                                    static_cast<std::int32_t>(m_clsSeen.Size())),
                true, quillmoth::CurrentAnswerForm(m_clsCurrent, k),
                quillmoth::CurrentSearchHeaders(m_clsCurrent, m_clsHost, firstPath, k)};
    }

    // A fetch a stop abandoned is no fault of the engine's.
    bool StoppedDuring(const FetchedPage& page) const {
        return page.report.error == ERROR_INTERNET_OPERATION_CANCELLED && !Running();
    }

    // The home page, once: only whether the host answers at all is judged (Harvested: it did).
    AskedPage AskHome() {
        // As a browser asks for an address typed in: today's agent and languages, no referer.
        std::vector<CStringW> headers = quillmoth::CurrentRequestHeaders(m_clsHost);
        headers.resize(2);
        const FetchedPage page = FetchEnginePage(m_clsConnection.get(), m_nConnectionError,
                                                 quillmoth::kCurrentHomePath, &headers);
        if (page.result == 0) {
            return {PageOutcome::Harvested, 0, {}};
        }
        if (StoppedDuring(page)) {
            return {PageOutcome::Stopped, page.result, {}};
        }
        return {PageOutcome::Unopened, page.result, quillmoth::SystemReasonText(page.report.error)};
    }

    // `request` asked once for page `pageNumber` and harvested.
    AskedPage AskOnce(const PageRequest& request, std::int32_t pageNumber,
                      const std::function<void()>& beforeFirst) {
        Activity().Set(EngineActivity::kSearching);
        FetchedPage page = FetchEnginePage(m_clsConnection.get(), m_nConnectionError, request.path,
                                           request.current ? &request.headers : nullptr);
        if (page.result == 0) {
            ++Tally().pagesFetched;
        }
        if (StoppedDuring(page)) {
            return {PageOutcome::Stopped, page.result, {}};
        }
        const int status = static_cast<int>(page.report.status);
        if (const quillmoth::ENUM_REFUSAL_REASON refusal =
                quillmoth::RefusalOfResponse(status, page.report.location);
            refusal != quillmoth::REFUSAL_NONE) {
            return {PageOutcome::Refused, HARVEST_REFUSED,
                    quillmoth::RefusalReasonText(refusal, status)};
        }
        if (pageNumber == 1) {
            if (const CStringW reason = UnopenedReason(page); !reason.IsEmpty()) {
                return {PageOutcome::Unopened, page.result != 0 ? page.result : -1, reason};
            }
        }
        // A follow-up page that failed is harvested for what arrived, if anything.
        Activity().Set(EngineActivity::kDownloading);
        const PageLinksResult harvested =
            HarvestPage(m_nEngine, m_pRun, pageNumber, page.body.get(), page.bytes,
                        m_strEngineFolder, request.asked, m_clsSeen, m_clsFlight, beforeFirst,
                        request.current ? READ_CURRENT_FIRST : READ_PATTERN_FIRST);
        switch (harvested.result) {
            case 0:
                return {PageOutcome::Harvested, 0, {}};
            case HARVEST_REFUSED:
                return {PageOutcome::Refused, HARVEST_REFUSED,
                        quillmoth::RefusalReasonText(harvested.refusal, status)};
            case HARVEST_STOPPED:
                return {PageOutcome::Stopped, HARVEST_STOPPED, {}};
            default:
                return {PageOutcome::Dry, harvested.result, {}};
        }
    }

    // `request` asked until it is not refused, at most `attempts` times, with the waits between.
    AskedPage Ask(const PageRequest& request, std::int32_t pageNumber, int attempts,
                  const std::function<void()>& beforeFirst = {}) {
        for (int refusals = 0;;) {
            AskedPage asked = AskOnce(request, pageNumber, beforeFirst);
            if (asked.outcome != PageOutcome::Refused || ++refusals >= attempts) {
                return asked;
            }
            if (!WaitAfterRefusal(refusals)) {
                return {PageOutcome::Stopped, HARVEST_STOPPED, {}};
            }
        }
    }

    // Waits out the pause after the `refusals`-th refusal; false when the run stopped meanwhile.
    bool WaitAfterRefusal(int refusals) const {
        Activity().Set(EngineActivity::kWaitingAfterRefusal);
        const auto waits = RefusalWaits();
        IRunClock& clock = SystemRunClock();
        return clock.WaitUntil(
            clock.Now() + waits[static_cast<std::size_t>(std::min(refusals, 2) - 1)],
            [this] { return !Running(); });
    }

    // What the first page (`first`, asked with `requests`) means for the crawl: its end with
    // the line that says why, or the paging. `unconverted`: what a first page whose text could
    // not be converted does. The crawl's end is recorded in its tally (engine_tally.h) on every
    // path.
    std::int32_t Conclude(const AskedPage& first, Requests requests, UnconvertedPage unconverted) {
        switch (first.outcome) {
            case PageOutcome::Harvested:
                return PageOn(requests);
            case PageOutcome::Dry:
                if (unconverted == UnconvertedPage::kPagesOn && first.result != HARVEST_NO_LINKS &&
                    first.result != HARVEST_REPEATED) {
                    return PageOn(requests);
                }
                m_pRun->AppendLog(m_clsProfile.noResultsLine);
                Tally().NoteCrawlEnd(CrawlEnd::kDry);
                return first.result;
            case PageOutcome::Unopened:
                Log(kPageUnopenedLine, first.reason);
                Tally().NoteCrawlEnd(CrawlEnd::kUnreachable);
                return first.result;
            case PageOutcome::Refused:
                Log(quillmoth::kRefusedLine, first.reason);
                Tally().NoteCrawlEnd(CrawlEnd::kRefused);
                return first.result;
            case PageOutcome::Stopped:
                break;
        }
        Tally().NoteCrawlEnd(CrawlEnd::kStopped);
        return first.result;
    }

    // The follow-up pages, while the run is running and pages keep yielding new links. An
    // answer that repeats the earlier ones whole has nothing more to give.
    std::int32_t PageOn(Requests requests) {
        const int dryPagesToEnd =
            requests == Requests::kCurrent &&
                    m_clsCurrent.paging == quillmoth::CURRENT_PAGING_CUMULATIVE
                ? 1
                : kDryFollowUpPagesToEnd;
        std::int32_t result = 0;
        int dryPages = 0;
        for (std::int32_t k = 1; Running() && dryPages < dryPagesToEnd; ++k) {
            const AskedPage asked =
                Ask(requests == Requests::kCurrent ? CurrentPage(k) : ClassicPage(k), k + 1,
                    kRefusalsToEnd);
            result = asked.result;
            if (asked.outcome == PageOutcome::Refused) {
                Log(quillmoth::kRefusedLine, asked.reason);
                Tally().NoteCrawlEnd(CrawlEnd::kRefused);
                return result;
            }
            dryPages = asked.outcome == PageOutcome::Harvested ? 0 : dryPages + 1;
        }
        Tally().NoteCrawlEnd(dryPages >= dryPagesToEnd ? CrawlEnd::kDry : CrawlEnd::kStopped);
        return result;
    }

    CHarvestRun* m_pRun;
    ENUM_SEARCH_ENGINE m_nEngine;
    const EngineProfile& m_clsProfile;
    const quillmoth::CurrentEngineProfile& m_clsCurrent;
    CStringW m_strEngineFolder;
    CStringW m_strKeyword;
    CStringW m_strCurrentKeyword;
    CStringW m_strHostName;
    EngineHost m_clsHost;
    ConnectionPtr m_clsConnection;
    DWORD m_nConnectionError = ERROR_INTERNET_INVALID_URL;  // a host setting that cannot be used
    CSeenLinks m_clsSeen;
    // Declared last: its pictures are settled before the rest of the crawl goes.
    CPictureFlight m_clsFlight;
};

}  // namespace

std::int32_t CrawlEngine(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, CInternetSession& session,
                         const CStringW& engineFolder) {
    try {
        return CEngineCrawl(run, engine, session, engineFolder).Run();
    } catch (const std::exception&) {
        return -1;  // out of memory in the middle of a page: the worker ends as usual
    }
}

}  // namespace quillmoth
