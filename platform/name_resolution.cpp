// SPDX-License-Identifier: MIT
// Name resolution. getaddrinfo is asked for stream sockets only, so that each address comes
// once and the first one is the resolver's first choice.

#include "platform/name_resolution.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

namespace {

struct CAddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

std::uint32_t ParseIPv4Literal(const char* text) {
    return text == nullptr ? INADDR_NONE_VALUE : ::inet_addr(text);
}

std::optional<std::uint32_t> ResolveIPv4(const char* name) {
    if (name == nullptr || *name == '\0') {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, CAddressListFree> list(found);
    if (list->ai_addr == nullptr || list->ai_addrlen < sizeof(sockaddr_in)) {
        return std::nullopt;
    }
    sockaddr_in address{};
    std::memcpy(&address, list->ai_addr, sizeof address);
    return address.sin_addr.s_addr;
}

}  // namespace platform
