#pragma once
// Test support: the links of a text as an unbounded Boost.Regex search finds them, one
// regex_search after another over the rest of the text, each from the end of the previous
// capture. It is the reference that the linear search (link_search.h) must agree with.

#include <boost/regex.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/harvest/link_search.h"

namespace harvest_test {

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

inline std::vector<std::string> LinearLinks(const harvest::CLinkSearch& search,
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

}  // namespace harvest_test
