// SPDX-License-Identifier: MIT
#pragma once
// A look at what the engines answer, for a user whose harvest stopped finding pictures: the
// first result page of a keyword asked in each API, judged as the crawl judges it, without
// downloading a single picture.

#include <cstddef>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/engine_api.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

enum ENUM_PAGE_FORMAT : int {
    PAGE_FORMAT_NONE,     // no link could be read from the page
    PAGE_FORMAT_PATTERN,  // the engine's classic link pattern read it
    PAGE_FORMAT_CURRENT,  // today's formats read it (current_formats.h)
};

struct EngineCheckRow {
    ENUM_SEARCH_ENGINE engine = SEARCH_ENGINE_BAIDU;
    ENUM_ENGINE_API api = ENGINE_API_CLASSIC;  // classic or current
    bool reached = false;  // the page came (whatever its status, unless that is a refusal)
    bool refused = false;  // the engine refused the search (engine_refusal.h)
    CStringW reason;       // why it was not reached, or why it counts as refused
    ENUM_PAGE_FORMAT format = PAGE_FORMAT_NONE;
    std::size_t links = 0;
    CStringW firstLink;  // as the harvest would download it; empty without links
};

// The first page of `keyword` from `engine` in the classic API (the profile's first path and
// headers, engine_profiles.h) and in today's (the home page first in a session of its own,
// then today's first path and headers, current_engine_profiles.h): two rows, classic first.
// The host is the engine's setting (engine_host.h). Each request is asked once: a refusal is
// reported, not waited out. Runs on the caller's thread; never throws.
[[nodiscard]] std::vector<EngineCheckRow> CheckEngine(ENUM_SEARCH_ENGINE engine,
                                                      const CStringW& keyword);

// Whether `rows` (of one engine) give links in the mode `api` a run would use: the classic
// row for classic, today's row for current, either for auto.
[[nodiscard]] bool EngineCheckPasses(const std::vector<EngineCheckRow>& rows, ENUM_ENGINE_API api);

// One row as a line without its line end, e.g.
// "百度 classic：已连接，未被拒绝，页面格式：经典链接模式，链接 30 个，第一个：http://..." or
// "必应 current：无法连接，原因是：..."; control characters of the reason and the link are
// written out (outside_text.h).
[[nodiscard]] CStringW EngineCheckLine(const EngineCheckRow& row);

}  // namespace quillmoth
