// SPDX-License-Identifier: MIT
#pragma once
// The link half of a page's harvest: the page text made ready for matching, the engine's link
// pattern searched over it, and every captured link processed into the address to download and
// the file name to save it under. No network, no run record: page_harvest.h adds those.

#include <cstdint>
#include <functional>

#include "platform/cstring.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/engines/answer_form.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/engines/engine_refusal.h"

namespace quillmoth {

// Result of a page that holds no match of the engine's pattern.
constexpr std::int32_t HARVEST_NO_LINKS = 99998;
// Result of a page whose scan was stopped before it found a link.
constexpr std::int32_t HARVEST_STOPPED = 99997;
// Result of a page by which the engine refused the search.
constexpr std::int32_t HARVEST_REFUSED = 99996;

struct PageLink {
    CStringW link;      // the processed link: the address to download, shown when it fails
    CStringW fileName;  // the name the picture is saved under (without its number); every
                        // control character of the link is "_" here
    // A whole link's name takes the extension of its picture's type when it has none of a
    // picture (picture_file_name.h).
    bool nameByType = false;
};

// Called for every link in page order; returns false to end the page (a stop).
using PageLinkVisitor = std::function<bool(const PageLink& link)>;

// Asked during the scan whether the run was stopped; true ends the page.
using PageScanStopped = std::function<bool()>;

// Finds the links of one page. The page text is the body converted from UTF-8 to ANSI for an
// engine whose pages are UTF-8 (a failed conversion is returned at once: 87 for no body), or
// the body as it came, read up to its first zero byte. Links are widened with the ANSI code
// page and processed as the profile says (a Baidu link is decoded only when it is not already a
// plain http/https address). Returns 0 when the page held at least one link, HARVEST_NO_LINKS
// when it held none (also for a missing body of an unconverted engine), HARVEST_STOPPED when
// `stopped` ended the scan before any link, or the conversion's code.
//
// The scan takes time linear in the page for any page (link_search.h), and `stopped` (may be
// empty) is asked before every link and after every mebibyte scanned, so that a stop ends even
// the scan of the largest page at once. A link the regex library refuses to complete (its
// complexity limit) is passed over.
[[nodiscard]] std::int32_t ScanPageLinks(const EngineProfile& profile, const BYTE* page,
                                         DWORD pageBytes, const PageLinkVisitor& visit,
                                         const PageScanStopped& stopped = {});

// Which reading of a page comes first: the engine's link pattern (the page of a classic
// request) or today's formats (the page of one of today's requests).
enum ENUM_PAGE_READING : int {
    READ_PATTERN_FIRST,
    READ_CURRENT_FIRST,
};

struct PageLinksResult {
    std::int32_t result = HARVEST_NO_LINKS;
    quillmoth::ENUM_REFUSAL_REASON refusal = quillmoth::REFUSAL_NONE;  // with HARVEST_REFUSED
};

// The links of one page, read two ways: the engine's link pattern (ScanPageLinks) and the
// engine's current formats (ExtractCurrentLinks of current_formats.h; `asked` is the form the
// request asked for), the one `reading` names first and the other only when the first finds no
// link (for the pattern: HARVEST_NO_LINKS or a failed conversion). The pattern's links are
// processed as the profile says; the current formats' links are whole: downloaded as the page
// gives them (its escapes undone, nothing cut), named by FileNameFromWholeLink
// (link_file_name.h). `stopped` is asked during both readings. Result: 0 when either found a
// link; HARVEST_STOPPED when `stopped` ended the readings before any; HARVEST_REFUSED with the
// reason when the current formats read the body as the engine's refusal (its block answer, or
// HTML where JSON was asked for) and the pattern found no link; otherwise the pattern's result.
[[nodiscard]] PageLinksResult FindPageLinks(const EngineProfile& profile, const BYTE* page,
                                            DWORD pageBytes, quillmoth::ENUM_ANSWER_FORM asked,
                                            const PageLinkVisitor& visit,
                                            const PageScanStopped& stopped = {},
                                            ENUM_PAGE_READING reading = READ_PATTERN_FIRST);

}  // namespace quillmoth
