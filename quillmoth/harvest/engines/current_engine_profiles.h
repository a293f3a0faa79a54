#pragma once
// Today's search requests of the four engines, as data beside the engine profile table of
// engine_profiles.h (whose paths stay the first attempt): the path of every page, the form of
// the answer, the page that sets the engine's cookies, and the headers a current desktop
// browser sends.

#include <cstdint>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/answer_form.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

struct CurrentEngineProfile {
    ENUM_SEARCH_ENGINE engine;
    KeywordEncoder encodeKeyword;  // UTF-8 percent-encoding for every engine
    PathTemplate searchPage;       // page k (k = 0, 1, 2, ...): offset 30k, 35k, 48k, 60k
    ENUM_ANSWER_FORM answerForm;   // Bing answers HTML, the others JSON
};

// Asked once per session before the first search, so that the engine's cookies are there.
inline constexpr const char16_t* kCurrentHomePath = u"/";

inline constexpr const char16_t* kCurrentUserAgent =
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/131.0.0.0 Safari/537.36";
inline constexpr const char16_t* kCurrentAcceptLanguage = u"zh-CN,zh;q=0.9,en;q=0.8";

// The row of `engine` (one of the four values).
[[nodiscard]] const CurrentEngineProfile& GetCurrentEngineProfile(ENUM_SEARCH_ENGINE engine);

// The path of page k (k = 0 for the first page) for the percent-encoded `keyword`.
[[nodiscard]] CStringW FormatCurrentRequestPath(const CurrentEngineProfile& profile,
                                                const CStringW& keyword, std::int32_t k);

// The header lines today's requests carry, in this order: "User-Agent: <kCurrentUserAgent>",
// "Accept-Language: <kCurrentAcceptLanguage>", "Referer: <scheme>://<host>[:<port>]/" (the
// port only when `host` names one).
[[nodiscard]] std::vector<CStringW> CurrentRequestHeaders(const EngineHost& host);

}  // namespace quillmoth
