#include "quillmoth/harvest/page_links.h"

#include <boost/regex.hpp>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "brasswick.h"
#include "quillmoth/harvest/link_decoding.h"

namespace quillmoth {

namespace {

// Compiled once per process: a boost::regex is safe to share for matching.
const boost::regex& EnginePattern(ENUM_SEARCH_ENGINE engine) {
    static const boost::regex patterns[SEARCH_ENGINE_COUNT] = {
        boost::regex(GetEngineProfile(SEARCH_ENGINE_BAIDU).linkPattern),
        boost::regex(GetEngineProfile(SEARCH_ENGINE_BING).linkPattern),
        boost::regex(GetEngineProfile(SEARCH_ENGINE_SOGOU).linkPattern),
        boost::regex(GetEngineProfile(SEARCH_ENGINE_360).linkPattern)};
    return patterns[engine];
}

PageLink ProcessLink(ENUM_LINK_PROCESSING processing, CStringW captured) {
    PageLink result;
    switch (processing) {
        case LINK_DECODE_CLEAN_NAME:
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
    result.link = std::move(captured);
    return result;
}

std::int32_t ScanText(const EngineProfile& profile, std::string_view text,
                      const PageLinkVisitor& visit) {
    const boost::regex& pattern = EnginePattern(profile.engine);
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    bool found = false;
    boost::cmatch match;
    while (true) {
        try {
            if (!boost::regex_search(position, end, match, pattern)) {
                break;
            }
        } catch (const std::exception&) {
            break;  // complexity limit or another failure of the search: no further match
        }
        found = true;
        const std::string capture = match[1].str();
        if (!visit(ProcessLink(profile.linkProcessing, CStrA2CStrW(CStringA(capture.c_str()))))) {
            break;
        }
        // Every pattern has text before its group, so the end of the group always moves on;
        // the check only guards against a pattern that would match empty.
        if (match[1].second <= position) {
            break;
        }
        position = match[1].second;
    }
    return found ? 0 : HARVEST_NO_LINKS;
}

}  // namespace

std::int32_t ScanPageLinks(const EngineProfile& profile, const BYTE* page, DWORD pageBytes,
                           const PageLinkVisitor& visit) {
    const char* body = reinterpret_cast<const char*>(page);
    if (!profile.pageIsUtf8) {
        if (body == nullptr) {
            return HARVEST_NO_LINKS;
        }
        return ScanText(profile, std::string_view(body, strnlen(body, pageBytes)), visit);
    }
    if (body == nullptr || pageBytes == 0) {
        return static_cast<std::int32_t>(ERROR_INVALID_PARAMETER);
    }
    std::string text;
    try {
        text.assign(2 * static_cast<std::size_t>(pageBytes), '\0');
    } catch (const std::bad_alloc&) {
        return static_cast<std::int32_t>(ERROR_OUTOFMEMORY);
    }
    DWORD converted = 0;
    const DWORD status = UTF8ToChar(body, pageBytes, text.data(), &converted);
    if (status != ERROR_SUCCESS) {
        return static_cast<std::int32_t>(status);
    }
    text.resize(strnlen(text.data(), converted));
    return ScanText(profile, text, visit);
}

}  // namespace quillmoth
