// SPDX-License-Identifier: MIT
#pragma once
// Test support: the links of a text as an unbounded Boost.Regex search finds them, one
// regex_search after another over the rest of the text, each from the end of the previous
// capture. It is the reference that the linear search (link_search.h) must agree with.

#include <boost/regex.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "brasswick.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/page_formats/link_search.h"

namespace testing_support {

struct OracleLinks {
    std::vector<std::string> links;
    bool complete = true;  // false: the regex library gave up (complexity limit) part way
};

inline OracleLinks UnboundedLinks(const std::string& pattern, std::string_view text) {
    const boost::regex compiled(pattern);
    OracleLinks result;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    boost::cmatch match;
    while (true) {
        try {
            if (!boost::regex_search(position, end, match, compiled)) {
                break;
            }
        } catch (const std::exception&) {
            result.complete = false;
            break;
        }
        result.links.emplace_back(match[1].first, match[1].second);
        if (match[1].second <= position) {
            break;
        }
        position = match[1].second;
    }
    return result;
}

inline std::vector<std::string> LinearLinks(const quillmoth::CLinkSearch& search,
                                            std::string_view text) {
    std::vector<std::string> links;
    (void)search.ForEachLink(text,
                             [&](std::string_view link) {
                                 links.emplace_back(link);
                                 return true;
                             },
                             {});
    return links;
}

// The page text as the harvest matches it: converted from UTF-8 for the engines that serve it,
// read up to its first zero byte for the others.
inline std::string MatchedText(const quillmoth::EngineProfile& profile, const std::string& body) {
    if (!profile.pageIsUtf8) {
        return std::string(body.c_str());
    }
    std::string text(2 * body.size() + 1, '\0');
    DWORD converted = 0;
    if (body.empty() || UTF8ToChar(body.data(), static_cast<DWORD>(body.size()), text.data(),
                                   &converted) != ERROR_SUCCESS) {
        return {};
    }
    text.resize(strnlen(text.data(), converted));
    return text;
}

}  // namespace testing_support
