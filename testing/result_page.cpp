#include "testing/result_page.h"

namespace testing_support {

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
        page += (index > 0 ? "," : "");
        page += "{\"title\":\"p" + std::to_string(index) + "\",\"img\":\"" + escaped +
                "\",\"thumb\":\"t\"}";
    }
    return page + "]};</script></body></html>";
}

}  // namespace testing_support
