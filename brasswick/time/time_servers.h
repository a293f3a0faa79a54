// SPDX-License-Identifier: MIT
#pragma once
// Inside the library: the RFC 868 time servers that GetInternetTime asks, in order.
//
// The setting BRASSWICK_TIME_SERVERS lists them, comma-separated, each "host" or "host:port"
// ("[v6-address]:port" for a numeric IPv6 address with a port; an IPv6 address without brackets
// takes the default port). The port defaults to 37. Blanks around an entry and empty entries are
// ignored; a setting without any entry (unset or blank) means the four default servers.

#include <string>
#include <string_view>
#include <vector>

namespace brasswick_internal {

constexpr unsigned short kTimeProtocolPort = 37;

struct TimeServer {
    std::string host;
    unsigned short port = kTimeProtocolPort;
    // False for an entry that names no host or no valid port (1 to 65535): it is kept in its
    // place so that the caller reports it, but never contacted.
    bool valid = false;
};

// The four public servers used when the setting names none.
extern const char* const kDefaultTimeServers[4];

// The servers of a setting's value, in order; empty when the value names none.
std::vector<TimeServer> ParseTimeServers(std::string_view setting);

// The servers to ask now: those of BRASSWICK_TIME_SERVERS, or the defaults.
std::vector<TimeServer> ConfiguredTimeServers();

}  // namespace brasswick_internal
