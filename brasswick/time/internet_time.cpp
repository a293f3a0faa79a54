// SPDX-License-Identifier: MIT
// The current time from RFC 868 time servers over TCP.

#include "platform/tcp_client.h"
#include "time/time_format.h"
#include "time/time_servers.h"

using brasswick_internal::ConfiguredTimeServers;
using brasswick_internal::FormatTimeString;
using brasswick_internal::TimeServer;

using platform::CTcpClient;

namespace {

// Connecting and the one receive each give up after this long, so a silent server delays the
// next one by at most that.
constexpr DWORD kTimeServerLimitMs = 10000;

// Seconds from 1900-01-01 00:00:00 UTC, the protocol's origin, to 1970-01-01 00:00:00 UTC.
constexpr std::uint32_t kTimeProtocolEpochShift = 2208988800u;

// One attempt: 0 with *seconds (since 1900) set, or the status of the failed step.
DWORD AskTimeServer(const TimeServer& server, std::uint32_t* seconds) {
    if (!server.valid) {
        return WSAEINVAL;
    }
    CTcpClient client;
    const DWORD connected = client.Connect(server.host, server.port, kTimeServerLimitMs);
    if (connected != 0) {
        return connected;
    }
    unsigned char reply[8] = {};
    std::size_t received = 0;
    const DWORD status = client.Receive(reply, sizeof reply, kTimeServerLimitMs, &received);
    if (status == 0 && received == 0) {
        // Closed without a byte: RFC 868's way of saying "no time here".
        return ERROR_INTERNET_CONNECTION_ABORTED;
    }
    // A failed receive leaves the reply zero, and a short one its missing low-order bytes.
    const std::uint32_t value = (std::uint32_t{reply[0]} << 24) | (std::uint32_t{reply[1]} << 16) |
                                (std::uint32_t{reply[2]} << 8) | std::uint32_t{reply[3]};
    if (value == 0) {
        return ERROR_INTERNET_CANNOT_CONNECT;
    }
    *seconds = value;
    return 0;
}

}  // namespace

DWORD GetInternetTime(CStringW* result, DWORD format) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD status = ERROR_INTERNET_CANNOT_CONNECT;
    for (const TimeServer& server : ConfiguredTimeServers()) {
        std::uint32_t seconds = 0;
        status = AskTimeServer(server, &seconds);
        if (status != 0) {
            continue;
        }
        const std::uint32_t unixTime = seconds - kTimeProtocolEpochShift;
        CStringW text;
        if (format == 0) {
            text.Format(u"%u", unixTime);
        } else {
            text = FormatTimeString(CTime(static_cast<std::int64_t>(unixTime)), format);
        }
        *result = text;
        return 0;
    }
    return status;
}
