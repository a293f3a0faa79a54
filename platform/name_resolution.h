// SPDX-License-Identifier: MIT
#pragma once
// IPv4 name resolution in the manner of Winsock's inet_addr and gethostbyname, over the C
// library's inet_addr and getaddrinfo (thread-safe, unlike gethostbyname). Addresses are in
// network byte order: the first octet is the lowest-addressed byte.

#include <cstdint>
#include <optional>

#include "platform/win_types.h"

namespace platform {

// INADDR_NONE: the "none" value of a dotted literal that does not read (255.255.255.255 too).
constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;

// The address of a dotted IPv4 literal, in every form inet_addr reads ("127.0.0.1", "127.1",
// "0x7f.1"), or INADDR_NONE_VALUE.
PLATFORM_API std::uint32_t ParseIPv4Literal(const char* text);

// The first IPv4 address the resolver gives for `name` (hosts file, DNS, ...), or nothing.
PLATFORM_API std::optional<std::uint32_t> ResolveIPv4(const char* name);

}  // namespace platform
