#pragma once
// The crawl of one engine inside its worker frame: the first result page, then follow-up pages
// one after another, each harvested before the next is fetched.

#include <cstdint>

#include "platform/cstring.h"
#include "platform/internet.h"
#include "quillmoth/harvest/harvest_run.h"
#include "quillmoth/harvest/search_engine.h"

namespace quillmoth {

// Crawls `engine` for `run`: the keyword is percent-encoded as the profile says, one connection
// is opened from `session` to the engine's host (its setting, see engine_host.h) and reused for
// every page. A first page without links writes the engine's no-results line and ends the
// crawl; otherwise follow-up pages are fetched while the run is running, until three follow-up
// pages in a row yield no link (none matched, or the page could not be converted). A host
// setting that cannot be parsed, or a connection that cannot be opened, means no page at all.
// The connection is closed and deleted before returning. Returns the last page's harvest
// result. Never throws. Runs on the engine's worker thread.
std::int32_t CrawlEngine(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                         platform::CInternetSession& session, const CStringW& engineFolder);

// Follow-up pages in a row without a link after which a crawl ends by itself.
constexpr int kDryFollowUpPagesToEnd = 3;

}  // namespace quillmoth
