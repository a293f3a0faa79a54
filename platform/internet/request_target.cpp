// SPDX-License-Identifier: MIT
#include <cstring>

#include "platform/internet/internet.h"

namespace platform {

// HTTP allows neither controls, the blank, DEL, bytes above 0x7E nor these in a request target;
// everything else, '%' of an existing escape included, is the caller's and goes unchanged.
std::string EncodeRequestTarget(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string target;
    target.reserve(path.size());
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool forbidden = byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", ch);
        if (forbidden) {
            target += '%';
            target += HEX[byte >> 4];
            target += HEX[byte & 0x0F];
        } else {
            target += ch;
        }
    }
    return target;
}

}  // namespace platform
