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
// every page. A first page that cannot be fetched at all (no connection, name not resolved,
// refused, TLS, timed out, cut short, or an HTTP status other than 2xx) writes
// kPageUnopenedLine with the reason (the library's text of the error without its line end, or
// "HTTP 状态 <status>") and ends the crawl, except when a stop abandoned it. A first page
// without links writes the engine's no-results line and ends the crawl; otherwise follow-up
// pages are fetched while the run is running, until three follow-up pages in a row yield no
// link (none matched, the page could not be converted, or it could not be fetched). A host
// setting that cannot be parsed means no connection (reason 12005).
// The connection is closed and deleted before returning. Returns the last page's harvest
// result. Never throws. Runs on the engine's worker thread.
std::int32_t CrawlEngine(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                         platform::CInternetSession& session, const CStringW& engineFolder);

// The line of an engine whose first result page cannot be fetched: engine name, reason.
inline constexpr const char16_t* kPageUnopenedLine = u"%s图片搜索页无法打开，原因是：%s";

// Follow-up pages in a row without a link after which a crawl ends by itself.
constexpr int kDryFollowUpPagesToEnd = 3;

}  // namespace quillmoth
