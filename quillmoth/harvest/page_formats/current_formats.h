// SPDX-License-Identifier: MIT
#pragma once
// The picture links of a result page in the formats the engines serve today, beside the link
// patterns of engine_profiles.h (which stay the first attempt on every page):
// - Baidu: the records of the acjson JSON ("data": [...]), or the records an HTML page carries
//   after 'imgData'; per record the first address of replaceUrl[*].ObjURL (or ObjUrl),
//   objURL (Baidu's obfuscation undone unless it is a plain http address), hoverURL,
//   middleURL, thumbURL. The body's "\'" escapes, which strict JSON lacks, are undone first.
// - Bing: the JSON inside each result's m="..." attribute, character references undone, field
//   murl.
// - Sogou: data.items[] of the napi JSON (oriPicUrl, else picUrl), items[] of the /pics ajax
//   JSON or that array alone (pic_url, else ori_pic_url), or the HTML page's
//   window.__INITIAL_STATE__ JSON (searchList.searchList[].picUrl).
// - 360: list[] of the /j JSON, or a body that is that array alone (img, else thumb_bak, else
//   thumb), any "\/" left in a value undone.
// Pure: no network, no run record, no log; safe on any thread.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/answer_form.h"
#include "quillmoth/harvest/engines/engine_refusal.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

// At most this many links are taken from one page; real pages hold 30 to 60.
inline constexpr std::size_t kMaxCurrentLinksPerPage = 1000;
// A longer "address" is not taken as one.
inline constexpr std::size_t kMaxCurrentLinkBytes = 4096;

enum ENUM_CURRENT_PAGE_VERDICT : int {
    CURRENT_PAGE_LINKS,     // `links` holds at least one address
    CURRENT_PAGE_NO_LINKS,  // a search answer without pictures, or nothing readable
    CURRENT_PAGE_REFUSED,   // the engine refused the search; `reason` says how
};

struct CurrentPageLinks {
    ENUM_CURRENT_PAGE_VERDICT verdict = CURRENT_PAGE_NO_LINKS;
    ENUM_REFUSAL_REASON reason = REFUSAL_NONE;  // REFUSAL_SPIDER_FORBIDDEN or
                                                // REFUSAL_NOT_SEARCH_RESULTS when refused
    // Page order. Each is a plain http:// or https:// address (scheme in any case), decoded
    // from the page's escapes and from Baidu's obfuscation, at most kMaxCurrentLinkBytes of
    // UTF-8 without blanks or control characters, correctly widened from UTF-8. Not yet cleaned
    // up or named: the engine's link processing (page_links.h) applies to them as to the
    // pattern's links, and leaves a Baidu plain address undecoded.
    std::vector<CStringW> links;
};

// The links of `page` (the body as served, UTF-8; any size, any bytes) read with `engine`'s
// current formats. `asked` is the form the request asked for: a page that yields no link is
// REFUSED with REFUSAL_SPIDER_FORBIDDEN when it is the engine's block answer (Baidu
// "antiFlag":1 or "Forbid spider access"; Sogou a non-zero "status" whose "info" mentions
// "forbid"), with REFUSAL_NOT_SEARCH_RESULTS when it is HTML (it begins with "<") although JSON
// was asked for or a Sogou answer with another non-zero "status"; otherwise NO_LINKS. Malformed
// JSON, and JSON deeper or larger than bounded_json.h allows, is read as holding no link.
// `stopped` (may be empty) is asked between the results of a page that holds many; once it
// says true the reading ends with the links found so far.
[[nodiscard]] CurrentPageLinks ExtractCurrentLinks(ENUM_SEARCH_ENGINE engine, std::string_view page,
                                                   ENUM_ANSWER_FORM asked,
                                                   const std::function<bool()>& stopped = {});

}  // namespace quillmoth
