// SPDX-License-Identifier: MIT
#pragma once
// The crawl of one engine inside its worker frame: the first result page, then follow-up pages
// one after another, each harvested before the next is fetched.

#include <cstdint>

#include "platform/cstring.h"
#include "platform/internet/internet.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/run/harvest_run.h"

namespace quillmoth {

// Crawls `engine` for `run`: one connection is opened from `session` to the engine's host (its
// setting, see engine_host.h) and reused for every request. A host setting that cannot be
// parsed means no connection (reason 12005).
//
// Requests, as run->m_nEngineApi chooses (engine_api.h):
// - classic: the profile's paths (engine_profiles.h), keyword encoded as the profile says, with
//   the classic headers;
// - current: first the engine's home page (kCurrentHomePath) once, so that its cookies are there
//   (the session keeps them), then today's paths (current_engine_profiles.h), keyword as UTF-8,
//   with today's headers (CurrentSearchHeaders); cumulative paging counts the distinct links
//   the crawl has met;
// - auto: the classic first page; when it yields no link or the engine refused it, the home
//   page, then one request of today's first page, and when that yields links kCurrentApiLine is
//   written before its first picture and the crawl goes on with today's paging; otherwise the
//   classic crawl goes on.
// Every page is harvested as page_harvest.h says: a classic request's page with the pattern
// first, a page of today's requests with today's formats first (their links whole).
//
// Ends:
// - A first page (or, in current mode, the home page) that cannot be fetched at all (no
//   connection, name not resolved, refused, TLS, timed out, cut short, or for the first page an
//   HTTP status other than 2xx) writes kPageUnopenedLine with the reason (the library's text of
//   the error without its line end, or "HTTP 状态 <status>") and ends the crawl, except when a
//   stop abandoned it.
// - A first page without links writes the engine's no-results line and ends the crawl (in
//   classic and current mode a first page whose text cannot be converted starts the paging
//   instead; in auto mode it is one that yields no link).
// - Follow-up pages are fetched while the run is running, until three follow-up pages in a row
//   yield no new link (none matched, all were met before in this crawl, the page could not be
//   converted, or it could not be fetched); with today's cumulative paging the first follow-up
//   without a new link ends the crawl.
// - A refused request (engine_refusal.h: 403, 429, a redirect to a verification page, the
//   engine's block answer, HTML where JSON was asked for) is asked again after RefusalWaits()[0],
//   and once more after RefusalWaits()[1] (harvest_settings.h); a stop ends the wait and the
//   crawl. The third refusal in a row writes kRefusedLine with the reason and ends the crawl. In
//   auto mode a refused classic first page is not asked again: today's is asked instead.
// The connection is closed and deleted before returning. Returns the last page's harvest result
// (HARVEST_REFUSED after a refusal). Never throws. Runs on the engine's worker thread.
std::int32_t CrawlEngine(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                         platform::CInternetSession& session, const CStringW& engineFolder);

// The line of an engine whose first result page cannot be fetched: engine name, reason.
inline constexpr const char16_t* kPageUnopenedLine = u"%s图片搜索页无法打开，原因是：%s";

// The line of an engine whose crawl goes on with today's requests: engine name.
inline constexpr const char16_t* kCurrentApiLine = u"%s图片改用新版搜索接口...";

// Follow-up pages in a row without a new link after which a crawl ends by itself.
constexpr int kDryFollowUpPagesToEnd = 3;

// Refusals of one request in a row after which a crawl ends.
constexpr int kRefusalsToEnd = 3;

}  // namespace quillmoth
