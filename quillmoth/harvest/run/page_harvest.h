// SPDX-License-Identifier: MIT
#pragma once
// The harvest of one result page: every link the page yields is handed to the engine's pictures
// in flight (picture_flight.h), which number, download, decide and log each.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "platform/cstring.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/engines/answer_form.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/page_formats/page_links.h"
#include "quillmoth/harvest/run/harvest_run.h"
#include "quillmoth/harvest/run/picture_flight.h"

namespace quillmoth {

// Result of a page whose every link was met before in the crawl: engines that run dry repeat
// their last results.
constexpr std::int32_t HARVEST_REPEATED = 99995;

// The links a crawl has met so far, by the address that is downloaded.
class CSeenLinks {
  public:
    [[nodiscard]] bool Contains(const CStringW& link) const {
        return m_clsLinks.contains(link.Str());
    }
    void Add(const CStringW& link) { m_clsLinks.insert(link.Str()); }
    [[nodiscard]] std::size_t Size() const { return m_clsLinks.size(); }

  private:
    std::unordered_set<std::u16string> m_clsLinks;
};

// Harvests `page` (`pageBytes` bytes followed by a zero byte; null when the fetch produced
// none) for `engine`, logging under `pageNumber`; `asked` is the form its request asked for.
// The links are those of FindPageLinks (page_links.h). When every one of them is in `seen`,
// nothing is downloaded and the result is HARVEST_REPEATED. Otherwise `beforeFirst` (may be
// empty) runs once, then every link (of today's requests: every link not in `seen` yet) is added
// to `seen` and handed to `flight` (CPictureFlight::Harvest: numbered in link order, downloaded,
// then decided and logged), and at the end of the links the page ends there
// (CPictureFlight::EndPage). Before every picture, and during the scan for links, the crawl is
// asked whether it goes on (CHarvestRun::CrawlGoesOn), and once it does not the page ends.
// Returns the FindPageLinks result (0, HARVEST_NO_LINKS, HARVEST_STOPPED, HARVEST_REFUSED with its
// reason, or the conversion's code) or HARVEST_REPEATED. `reading` says which reading of the page
// comes first (page_links.h). Runs on the engine's worker thread.
[[nodiscard]] PageLinksResult HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run,
                                          std::int32_t pageNumber, const BYTE* page,
                                          DWORD pageBytes, const CStringW& engineFolder,
                                          quillmoth::ENUM_ANSWER_FORM asked, CSeenLinks& seen,
                                          CPictureFlight& flight,
                                          const std::function<void()>& beforeFirst = {},
                                          ENUM_PAGE_READING reading = READ_PATTERN_FIRST);

}  // namespace quillmoth
