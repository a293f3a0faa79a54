// SPDX-License-Identifier: MIT
#pragma once
// Today's search requests of the four engines, as data beside the engine profile table of
// engine_profiles.h: the path of the first page and of every follow-up page, the form of each
// answer, how the pages count their place, and the headers a current desktop browser sends.
// The home page is asked once per session before the first search, so that the engine's
// cookies are there.

#include <cstdint>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/answer_form.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

// How today's follow-up requests of an engine say where they go on.
enum ENUM_CURRENT_PAGING : int {
    // Page k asks from a fixed offset; an engine out of results repeats its last ones.
    CURRENT_PAGING_OFFSET,
    // The request carries the number of results received so far, and every answer holds all
    // the results from the first on (360's list grows: 85, 176, 234, ...): only the results not
    // met before are new, and a follow-up answer without one ends the crawl.
    CURRENT_PAGING_CUMULATIVE,
};

struct CurrentEngineProfile {
    ENUM_SEARCH_ENGINE engine;
    KeywordEncoder encodeKeyword;  // UTF-8 percent-encoding for every engine
    PathTemplate firstPage;        // page 1 (k = 0)
    ENUM_ANSWER_FORM firstForm;
    PathTemplate followUpPage;  // page k + 1 (k = 1, 2, ...)
    ENUM_ANSWER_FORM followUpForm;
    ENUM_CURRENT_PAGING paging;
    // The follow-ups name the first page as their Referer (Baidu's acjson is called from its
    // index page); otherwise every search names the home page.
    bool followUpsReferToFirstPage;
};

inline constexpr const char16_t* kCurrentHomePath = u"/";

inline constexpr const char16_t* kCurrentUserAgent =
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/131.0.0.0 Safari/537.36";
inline constexpr const char16_t* kCurrentAcceptLanguage = u"zh-CN,zh;q=0.9,en;q=0.8";
// What a browser's script accepts when it asks for JSON.
inline constexpr const char16_t* kCurrentJsonAccept = u"application/json, text/plain, */*";

// The row of `engine` (one of the four values).
[[nodiscard]] const CurrentEngineProfile& GetCurrentEngineProfile(ENUM_SEARCH_ENGINE engine);

// The path of page k (k = 0 for the first page) for the percent-encoded `keyword`; `received`
// is the number of results the crawl has received so far (read by cumulative paging).
[[nodiscard]] CStringW FormatCurrentRequestPath(const CurrentEngineProfile& profile,
                                                const CStringW& keyword, std::int32_t k,
                                                std::int32_t received = 0);

// The form the answer to page k has.
[[nodiscard]] ENUM_ANSWER_FORM CurrentAnswerForm(const CurrentEngineProfile& profile,
                                                 std::int32_t k);

// The header lines today's requests carry, in this order: "User-Agent: <kCurrentUserAgent>",
// "Accept-Language: <kCurrentAcceptLanguage>", "Referer: <scheme>://<host>[:<port>]/" (the
// port only when `host` names one).
[[nodiscard]] std::vector<CStringW> CurrentRequestHeaders(const EngineHost& host);

// The header lines of today's request for page k: CurrentRequestHeaders, with the Referer
// naming `firstPagePath` instead of "/" for a follow-up of an engine whose follow-ups refer to
// the first page, and "Accept: <kCurrentJsonAccept>" added when the answer is JSON.
[[nodiscard]] std::vector<CStringW> CurrentSearchHeaders(const CurrentEngineProfile& profile,
                                                         const EngineHost& host,
                                                         const CStringW& firstPagePath,
                                                         std::int32_t k);

}  // namespace quillmoth
