// SPDX-License-Identifier: MIT
#pragma once
// CTcpClient: one blocking TCP client connection over BSD sockets, in the place of a Winsock
// client socket. Every wait has a limit, so a silent or unreachable peer costs at most that.
//
// Status codes are the Winsock ones (platform/win_error.h): 10061 refused, 10060 when a limit
// passes, 11001 / 11002 / 11004 when the host name does not resolve, otherwise the code of the
// failed socket call from the errno table. The socket is closed when the object goes.

#include <cstddef>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/win_types.h"

namespace platform {

class PLATFORM_API CTcpClient {
  public:
    CTcpClient() = default;
    CTcpClient(const CTcpClient&) = delete;
    CTcpClient& operator=(const CTcpClient&) = delete;

    // Resolves `host` (a name or a numeric IPv4 / IPv6 address) and connects to `port`, trying
    // the addresses in the resolver's order until one answers or `limitMs` has passed in all.
    // Returns 0 once connected, otherwise the status of the last address tried. Closes any
    // earlier connection first.
    [[nodiscard]] DWORD Connect(const std::string& host, unsigned short port, DWORD limitMs);

    // One receive of at most `capacity` bytes, waiting at most `limitMs` for data. Returns 0 with
    // *received set (0 means the peer closed the connection without sending), otherwise a status
    // (10060 when the limit passed) with *received 0. 87 for null pointers, 10057 when not
    // connected.
    [[nodiscard]] DWORD Receive(void* buffer, std::size_t capacity, DWORD limitMs,
                                std::size_t* received);

    bool IsConnected() const { return m_hSocket.IsValid(); }
    void Close() { m_hSocket.Reset(); }

  private:
    CFileDescriptor m_hSocket;
};

}  // namespace platform
