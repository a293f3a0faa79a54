// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/current_formats.h"

#include <exception>
#include <string>

#include "brasswick.h"
#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/page_formats/bounded_json.h"
#include "quillmoth/harvest/page_formats/current_format_readers.h"

namespace quillmoth {
namespace current_formats_internal {

bool IsPlainHttpAddress(std::string_view candidate) {
    const std::size_t scheme = candidate.find("://");
    if (scheme != 4 && scheme != 5) {
        return false;
    }
    const std::string lower = LowerAscii(candidate.substr(0, scheme));
    const std::size_t host = scheme + 3;
    return (lower == "http" || lower == "https") && host < candidate.size() &&
           candidate[host] != '/';
}

bool CLinkCollector::Offer(std::string_view candidate) {
    if (Full() || candidate.size() > kMaxCurrentLinkBytes || !IsPlainHttpAddress(candidate)) {
        return false;
    }
    for (const char c : candidate) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return false;  // a blank, a line break or a NUL is no part of a served address
        }
    }
    CStringW link;
    if (UTF8ToUnicodeString(std::string(candidate).c_str(), &link) != 0 || link.IsEmpty()) {
        return false;
    }
    m_links.push_back(std::move(link));
    return true;
}

bool CLinkCollector::Full() const {
    return m_links.size() >= kMaxCurrentLinksPerPage;
}

bool OfferFirstMember(const nlohmann::json& record, std::initializer_list<std::string_view> names,
                      CLinkCollector& links) {
    for (const std::string_view name : names) {
        const std::string* address = StringMember(record, name);
        if (address != nullptr && links.Offer(*address)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> TextsAfterMarker(std::string_view page, const boost::regex& marker) {
    std::vector<std::string_view> texts;
    const char* position = page.data();
    const char* const end = page.data() + page.size();
    boost::cmatch match;
    while (static_cast<int>(texts.size()) < kMaxEmbeddedDocuments) {
        try {
            if (!boost::regex_search(position, end, match, marker)) {
                break;
            }
        } catch (const std::exception&) {
            break;  // the regex library's complexity limit
        }
        const char* const after = match[0].second;
        texts.emplace_back(after, static_cast<std::size_t>(end - after));
        if (after == position) {
            break;  // an empty match at the end of the search
        }
        position = after;
    }
    return texts;
}

}  // namespace current_formats_internal

namespace {

using namespace current_formats_internal;

// HTML (a verification page, an error page) starts with its first tag; JSON never does.
bool LooksLikeHtml(std::string_view page) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (page.starts_with(kByteOrderMark)) {
        page.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = page.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && page[first] == '<';
}

}  // namespace

CurrentPageLinks ExtractCurrentLinks(ENUM_SEARCH_ENGINE engine, std::string_view page,
                                     ENUM_ANSWER_FORM asked, const std::function<bool()>& stopped) {
    PageReading reading;
    reading.stopped = stopped;
    switch (engine) {
        case SEARCH_ENGINE_BAIDU:
            ReadBaiduPage(page, reading);
            break;
        case SEARCH_ENGINE_BING:
            ReadBingPage(page, reading);
            break;
        case SEARCH_ENGINE_SOGOU:
            ReadSogouPage(page, reading);
            break;
        case SEARCH_ENGINE_360:
            Read360Page(page, reading);
            break;
    }
    CurrentPageLinks result;
    if (!reading.links.Empty()) {
        result.verdict = CURRENT_PAGE_LINKS;
        result.links = reading.links.TakeLinks();
    } else if (reading.refusal != REFUSAL_NONE) {
        result.verdict = CURRENT_PAGE_REFUSED;
        result.reason = reading.refusal;
    } else if (asked == ANSWER_JSON && LooksLikeHtml(page)) {
        result.verdict = CURRENT_PAGE_REFUSED;
        result.reason = REFUSAL_NOT_SEARCH_RESULTS;
    }
    return result;
}

}  // namespace quillmoth
