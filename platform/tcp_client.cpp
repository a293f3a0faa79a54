// SPDX-License-Identifier: MIT
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/deadline.h"
#include "platform/win_error.h"

namespace platform {

namespace {

// Opens and reads one TCP connection through non-blocking calls and poll, so that waiting on the
// socket ends at a deadline. Connect resolves the host and hands its addresses in turn to
// ConnectAddress until one succeeds; Receive then waits on the socket kept in m_hSocket and reads
// from it. One CDeadline serves a whole call, so a retry or a further address uses what is left of
// the limit. Errors from errno, SO_ERROR and the resolver become status codes on the way out.
struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// A socket's own timeout reads as the Winsock one, not as the file layer's ERROR_TIMEOUT.
DWORD SocketStatus(int errnoValue) {
    return errnoValue == ETIMEDOUT ? WSAETIMEDOUT : Win32ErrorFromErrno(errnoValue);
}

DWORD ResolverStatus(int code) {
    switch (code) {
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_NONAME:
        case EAI_FAIL:
            return WSAHOST_NOT_FOUND;
        case EAI_MEMORY:
            return WSAENOBUFS;
        // Here the resolver leaves the real reason in errno, which must be read before another
        // call changes it.
        case EAI_SYSTEM:
            return SocketStatus(errno);
        default:
            return WSANO_DATA;
    }
}

// Waits for `events` on `fd` until the deadline; 0 when ready, WSAETIMEDOUT when it passed.
DWORD WaitFor(int fd, short events, const CDeadline& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        // The timeout is taken from the deadline on each pass, so a wait resumed after a signal
        // does not start the limit anew.
        const int ready = poll(&entry, 1, deadline.PollTimeout());
        // poll also counts an error or a hang-up as ready, so the caller must still learn the
        // outcome from its next socket call.
        if (ready > 0) {
            return 0;
        }
        if (ready == 0) {
            return WSAETIMEDOUT;
        }
        if (errno != EINTR) {
            return SocketStatus(errno);
        }
    }
}

// One address: a non-blocking connect, so that the wait for the handshake keeps the limit.
DWORD ConnectAddress(const addrinfo& address, const CDeadline& deadline, CFileDescriptor* out) {
    CFileDescriptor socketFd(socket(address.ai_family,
                                    address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                    address.ai_protocol));
    if (!socketFd.IsValid()) {
        return SocketStatus(errno);
    }
    if (connect(socketFd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
        // An interrupted connect goes on in the background just like one in progress, so both are
        // waited for and not called again.
        if (errno != EINPROGRESS && errno != EINTR) {
            return SocketStatus(errno);
        }
        const DWORD waited = WaitFor(socketFd.Get(), POLLOUT, deadline);
        if (waited != 0) {
            return waited;
        }
        // Writable means only that the attempt is over. SO_ERROR tells how: ECONNREFUSED there,
        // for example, comes back as the refusal status, and 0 means connected.
        int failure = 0;
        socklen_t length = sizeof failure;
        if (getsockopt(socketFd.Get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0) {
            return SocketStatus(errno);
        }
        if (failure != 0) {
            return SocketStatus(failure);
        }
    }
    *out = std::move(socketFd);
    return 0;
}

}  // namespace

DWORD CTcpClient::Connect(const std::string& host, unsigned short port, DWORD limitMs) {
    Close();
    const CDeadline deadline(limitMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        return ResolverStatus(resolved);
    }
    const AddressList addresses(found);
    // Stands only if the list is empty; otherwise the status of the last address tried replaces
    // it.
    DWORD status = WSAHOST_NOT_FOUND;
    for (const addrinfo* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        if (deadline.HasPassed()) {
            return WSAETIMEDOUT;
        }
        // m_hSocket is filled on success alone, so after a failed attempt IsConnected stays false.
        status = ConnectAddress(*address, deadline, &m_hSocket);
        if (status == 0) {
            return 0;
        }
    }
    return status;
}

DWORD CTcpClient::Receive(void* buffer, std::size_t capacity, DWORD limitMs,
                          std::size_t* received) {
    if (buffer == nullptr || received == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *received = 0;
    if (!m_hSocket.IsValid()) {
        return WSAENOTCONN;
    }
    const CDeadline deadline(limitMs);
    for (;;) {
        const DWORD waited = WaitFor(m_hSocket.Get(), POLLIN, deadline);
        if (waited != 0) {
            return waited;
        }
        // Readiness can prove false by the time of the read. MSG_DONTWAIT keeps recv from blocking
        // past the limit then, and EAGAIN leads back to the wait.
        const ssize_t count = recv(m_hSocket.Get(), buffer, capacity, MSG_DONTWAIT);
        // Zero counts as success: it is how the end of the stream shows.
        if (count >= 0) {
            *received = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return SocketStatus(errno);
        }
    }
}

}  // namespace platform
