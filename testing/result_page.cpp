// SPDX-License-Identifier: MIT
#include "testing/result_page.h"

namespace testing_support {

// Each builder wraps one entry per link, in the order given, in a minimal page, so an empty list
// still gives a whole page, just without entries.
std::string So360ResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><body><script>var data = {\"list\":[";
    for (std::size_t index = 0; index < links.size(); ++index) {
        std::string escaped;
        for (const char c : links[index]) {
            if (c == '/') {
                escaped += '\\';
            }
            escaped += c;
        }
        // A comma goes before every entry but the first, which keeps the list valid JSON.
        page += (index > 0 ? "," : "");
        page += "{\"title\":\"p" + std::to_string(index) + "\",\"img\":\"" + escaped +
                "\",\"thumb\":\"t\"}";
    }
    return page + "]};</script></body></html>";
}

std::string BingResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><body>\n";
    for (std::size_t index = 0; index < links.size(); ++index) {
        // The quotes inside m are HTML entities because a bare one would end the attribute.
        page += "<a class=\"iusc\" m=\"{ns:&quot;images.1_4&quot;,k:&quot;" +
                std::to_string(index) + "&quot;,imgurl:&quot;" + links[index] +
                "&quot;,ow:&quot;640&quot;,oh:&quot;480&quot;}\">p</a>\n";
    }
    return page + "</body></html>";
}

}  // namespace testing_support
