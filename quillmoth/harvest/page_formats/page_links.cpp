// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/page_links.h"

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "brasswick.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/page_formats/current_formats.h"
#include "quillmoth/harvest/page_formats/link_decoding.h"
#include "quillmoth/harvest/page_formats/link_file_name.h"
#include "quillmoth/harvest/page_formats/link_search.h"

namespace quillmoth {

namespace {

// Compiled once per process: a compiled pattern is safe to share for matching.
const quillmoth::CLinkSearch& EngineSearch(ENUM_SEARCH_ENGINE engine) {
    // The array is built once, on the first call, and is indexed by the enumerator itself, so the
    // entries must stand in the order of the enumerators' values and engine must be below
    // SEARCH_ENGINE_COUNT.
    static const quillmoth::CLinkSearch searches[SEARCH_ENGINE_COUNT] = {
        quillmoth::CLinkSearch(GetEngineProfile(SEARCH_ENGINE_BAIDU).linkPattern),
        quillmoth::CLinkSearch(GetEngineProfile(SEARCH_ENGINE_BING).linkPattern),
        quillmoth::CLinkSearch(GetEngineProfile(SEARCH_ENGINE_SOGOU).linkPattern),
        quillmoth::CLinkSearch(GetEngineProfile(SEARCH_ENGINE_360).linkPattern)};
    return searches[engine];
}

PageLink ProcessLink(ENUM_LINK_PROCESSING processing, CStringW captured) {
    PageLink result;
    switch (processing) {
        case LINK_DECODE_CLEAN_NAME:
            // Decoding replaces letters and digits one for another, so it would garble an address
            // that is already plain.
            if (!IsPlainAddress(captured)) {
                DecodeObjUrl(captured);
            }
            CleanUpLink(captured);
            result.fileName = FileNameFromLink(captured);
            break;
        case LINK_NAME_CLEAN:
            result.fileName = FileNameFromLink(captured);
            CleanUpLink(captured);
            break;
        case LINK_CLEAN_NAME:
            CleanUpLink(captured);
            result.fileName = FileNameFromLink(captured);
            break;
    }
    // Done after the switch so that it covers the name of each case; the link keeps its control
    // characters, because it is fetched as given.
    result.fileName = quillmoth::NameableText(result.fileName);
    result.link = std::move(captured);
    return result;
}

// A link of today's formats: the address as the page gives it.
PageLink WholeLink(CStringW link) {
    PageLink result;
    // The name has to be read before the next line moves the link away.
    result.fileName = FileNameFromWholeLink(link);
    result.link = std::move(link);
    result.nameByType = true;
    return result;
}

std::int32_t ScanText(const EngineProfile& profile, std::string_view text,
                      const PageLinkVisitor& visit, const PageScanStopped& stopped) {
    // Set by the scan when it finds a link. It is tested before the ending, so a page stopped
    // after its first link still counts as harvested.
    bool found = false;
    const quillmoth::CLinkSearch::Ending ending =
        EngineSearch(profile.engine)
            .ForEachLink(
                text,
                [&](std::string_view capture) {
                    // An empty capture stays empty through every step, so it takes none of them (a
                    // page can hold millions).
                    if (capture.empty()) {
                        // The visitor is still called, so it must cope with an empty link and an
                        // empty name.
                        return visit(PageLink{});
                    }
                    return visit(
                        ProcessLink(profile.linkProcessing, CStrA2CStrW(CStringA(capture))));
                },
                stopped, &found);
    if (found) {
        return 0;
    }
    return ending == quillmoth::CLinkSearch::Ending::Stopped ? HARVEST_STOPPED : HARVEST_NO_LINKS;
}

}  // namespace

std::int32_t ScanPageLinks(const EngineProfile& profile, const BYTE* page, DWORD pageBytes,
                           const PageLinkVisitor& visit, const PageScanStopped& stopped) {
    const char* body = reinterpret_cast<const char*>(page);
    if (!profile.pageIsUtf8) {
        // Has to come before strnlen, which would read through the null pointer.
        if (body == nullptr) {
            return HARVEST_NO_LINKS;
        }
        // A view of the caller's page, not a copy; the page must stay unchanged until the scan
        // returns.
        return ScanText(profile, std::string_view(body, strnlen(body, pageBytes)), visit, stopped);
    }
    if (body == nullptr || pageBytes == 0) {
        return static_cast<std::int32_t>(ERROR_INVALID_PARAMETER);
    }
    std::string text;
    try {
        // UTF8ToChar is given no buffer size, so the room must be there beforehand: two bytes for
        // each byte of the page. Widening before the multiplication keeps a large page from
        // wrapping in 64-bit builds: 2 * 3,000,000,000 would be 1,705,032,704 in a DWORD.
        text.assign(2 * static_cast<std::size_t>(pageBytes), '\0');
    } catch (const std::bad_alloc&) {
        return static_cast<std::int32_t>(ERROR_OUTOFMEMORY);
    }
    DWORD converted = 0;
    const DWORD status = UTF8ToChar(body, pageBytes, text.data(), &converted);
    if (status != ERROR_SUCCESS) {
        return static_cast<std::int32_t>(status);
    }
    // Drops the unused rest of the buffer and ends the text at its first zero byte, as for
    // unconverted pages.
    text.resize(strnlen(text.data(), converted));
    return ScanText(profile, text, visit, stopped);
}

namespace {

// The current formats' reading: kept apart from the pattern's so that either can come first.
struct CurrentReading {
    PageLinksResult found;
    bool readAny = false;  // it found links (and visited them)
};

// Gathers the links first and visits them afterwards, so a caller that sees readAny must not let
// the pattern visit the same page again.
CurrentReading ReadCurrentFormats(const EngineProfile& profile, const BYTE* page, DWORD pageBytes,
                                  quillmoth::ENUM_ANSWER_FORM asked, const PageLinkVisitor& visit,
                                  const PageScanStopped& stopped) {
    CurrentReading reading;
    quillmoth::CurrentPageLinks current = quillmoth::ExtractCurrentLinks(
        profile.engine, std::string_view(reinterpret_cast<const char*>(page), pageBytes), asked,
        stopped);
    // The verdict does not tell a reading cut short from a finished one, so the stop is asked for
    // again. Links already extracted win over a stop. An empty function must not be called: it
    // would throw.
    if (current.verdict != quillmoth::CURRENT_PAGE_LINKS && stopped && stopped()) {
        reading.found.result = HARVEST_STOPPED;
        return reading;
    }
    switch (current.verdict) {
        case quillmoth::CURRENT_PAGE_LINKS:
            reading.found.result = 0;
            reading.readAny = true;
            for (CStringW& link : current.links) {
                // A visitor that ends the page leaves the result at 0, since links were found.
                if (!visit(WholeLink(std::move(link)))) {
                    break;
                }
            }
            break;
        case quillmoth::CURRENT_PAGE_REFUSED:
            reading.found.result = HARVEST_REFUSED;
            reading.found.refusal = current.reason;
            break;
        case quillmoth::CURRENT_PAGE_NO_LINKS:
            break;
    }
    return reading;
}

}  // namespace

PageLinksResult FindPageLinks(const EngineProfile& profile, const BYTE* page, DWORD pageBytes,
                              quillmoth::ENUM_ANSWER_FORM asked, const PageLinkVisitor& visit,
                              const PageScanStopped& stopped, ENUM_PAGE_READING reading) {
    // A null page takes the pattern's path below, which has a result for it and builds no
    // string_view on it.
    if (reading == READ_CURRENT_FIRST && page != nullptr) {
        const CurrentReading current =
            ReadCurrentFormats(profile, page, pageBytes, asked, visit, stopped);
        if (current.readAny || current.found.result == HARVEST_STOPPED) {
            return current.found;
        }
        PageLinksResult found;
        found.result = ScanPageLinks(profile, page, pageBytes, visit, stopped);
        // A refusal is held back until the pattern has had its try, and is reported only when that
        // found nothing and was not stopped.
        if (found.result == 0 || found.result == HARVEST_STOPPED ||
            current.found.result != HARVEST_REFUSED) {
            return found;
        }
        return current.found;
    }
    PageLinksResult found;
    found.result = ScanPageLinks(profile, page, pageBytes, visit, stopped);
    if (found.result == 0 || found.result == HARVEST_STOPPED || page == nullptr) {
        return found;
    }
    const CurrentReading current =
        ReadCurrentFormats(profile, page, pageBytes, asked, visit, stopped);
    // An empty page of a converted engine thus keeps the 87 from ScanPageLinks.
    if (current.found.result == HARVEST_NO_LINKS) {
        return found;  // the pattern's own result: no match, or the conversion's code
    }
    return current.found;
}

}  // namespace quillmoth
