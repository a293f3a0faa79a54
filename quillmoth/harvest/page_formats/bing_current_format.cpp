// SPDX-License-Identifier: MIT
// Bing's results: the JSON in each result's m="..." attribute, field murl.

#include <array>
#include <exception>
#include <string>

#include "quillmoth/harvest/page_formats/bounded_json.h"
#include "quillmoth/harvest/page_formats/current_format_readers.h"
#include "quillmoth/harvest/page_formats/html_entities.h"

namespace quillmoth::current_formats_internal {

void ReadBingPage(std::string_view page, PageReading& reading) {
    static constexpr std::array<std::string_view, 1> kKeptMembers = {"murl"};
    // The attribute value holds no raw quote (the JSON's own are &quot;), so each match ends
    // at the next quote and the search stays linear in the page.
    static const boost::regex kMetadata(R"re(\sm="(\{[^"]*)")re");
    const char* position = page.data();
    const char* const end = page.data() + page.size();
    boost::cmatch match;
    // A page can hold millions of attributes: a stop is seen between them.
    while (!reading.links.Full() && !reading.Stopped()) {
        try {
            if (!boost::regex_search(position, end, match, kMetadata)) {
                break;
            }
        } catch (const std::exception&) {
            break;  // the regex library's complexity limit: no further result
        }
        const std::string metadata = DecodeHtmlEntities(
            std::string_view(match[1].first, static_cast<std::size_t>(match[1].length())));
        if (const auto result = ParseBoundedJson(metadata, kKeptMembers, JSON_WHOLE_TEXT)) {
            if (const std::string* murl = StringMember(*result, "murl")) {
                reading.links.Offer(*murl);
            }
        }
        position = match[0].second;
    }
}

}  // namespace quillmoth::current_formats_internal
