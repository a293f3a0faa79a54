// SPDX-License-Identifier: MIT
// The list of time servers: defaults and the BRASSWICK_TIME_SERVERS setting.

#include "time/time_servers.h"

#include <cstdlib>

namespace brasswick_internal {

// Their order here is the order in which ConfiguredTimeServers returns them. The size is repeated
// in the header's declaration, so both change together.
const char* const kDefaultTimeServers[4] = {
    "time.nist.gov",
    "time-a-g.nist.gov",
    "time-a-wwv.nist.gov",
    "ptbtime1.ptb.de",
};

namespace {

// Returns a view into the caller's text, not a copy. An all-blank text shrinks to empty, which
// ParseTimeServers then drops.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Writes the port only on success, so a refused text leaves the caller's default of 37 in place.
bool ReadPort(std::string_view text, unsigned short* port) {
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow. Leading zeros
    // count: "00037" reads as 37, "000037" is refused.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    if (value < 1 || value > 65535) {
        return false;
    }
    *port = static_cast<unsigned short>(value);
    return true;
}

// The entry must not be empty, because its first character is read at once; ParseTimeServers
// checks that.
TimeServer ParseEntry(std::string_view entry) {
    TimeServer server;
    std::string_view host = entry;
    std::string_view port;
    bool hasPort = false;
    if (entry.front() == '[') {
        const std::size_t close = entry.find(']');
        if (close == std::string_view::npos) {
            // A malformed bracket keeps the whole entry as host, with valid still false.
            server.host = std::string(entry);
            return server;
        }
        host = entry.substr(1, close - 1);
        const std::string_view rest = entry.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                server.host = std::string(entry);
                return server;
            }
            port = rest.substr(1);
            hasPort = true;
        }
    } else if (const std::size_t colon = entry.find(':');
               colon != std::string_view::npos &&
               entry.find(':', colon + 1) == std::string_view::npos) {
        // Reached with exactly one colon. "::1" has more, so it stays whole as a host with the
        // default port.
        host = entry.substr(0, colon);
        port = entry.substr(colon + 1);
        hasPort = true;
    }
    server.host = std::string(host);
    // hasPort tells "a", which is valid, from "a:", whose empty port is refused.
    server.valid = !host.empty() && (!hasPort || ReadPort(port, &server.port));
    return server;
}

}  // namespace

std::vector<TimeServer> ParseTimeServers(std::string_view setting) {
    std::vector<TimeServer> servers;
    while (!setting.empty()) {
        const std::size_t comma = setting.find(',');
        const std::string_view entry = Trimmed(setting.substr(0, comma));
        if (!entry.empty()) {
            servers.push_back(ParseEntry(entry));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        setting.remove_prefix(comma + 1);
    }
    return servers;
}

std::vector<TimeServer> ConfiguredTimeServers() {
    const char* setting = std::getenv("BRASSWICK_TIME_SERVERS");
    std::vector<TimeServer> servers = ParseTimeServers(setting != nullptr ? setting : "");
    // An invalid entry still counts: "a:x" alone does not bring back the defaults.
    if (servers.empty()) {
        for (const char* host : kDefaultTimeServers) {
            servers.push_back(TimeServer{host, kTimeProtocolPort, true});
        }
    }
    return servers;
}

}  // namespace brasswick_internal
