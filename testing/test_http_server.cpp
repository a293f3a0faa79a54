// SPDX-License-Identifier: MIT
#include "testing/test_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "testing/loopback_socket.h"

namespace testing_support {

namespace {

// How often a blocked read or send looks at the stop flag again.
constexpr int kPollMs = 100;

}  // namespace

// Accepts loopback connections on one thread and serves each on its own worker, where the handler
// reads heads and sends bytes through a connection object. Blocking steps wait in short slices or
// on a condition variable, so that they notice m_bStopping. m_clsMutex guards the list of open
// sockets, which lets the destructor shut down those in use while Serve alone closes them. The
// destructor then joins the acceptor before the workers.
CTestHttpConnection::CTestHttpConnection(CTestHttpServer& server, int fd, int number)
    : m_clsServer(server), m_hSocket(fd), m_nNumber(number) {}

std::string CTestHttpConnection::ReadHead(const HeadPatience& patience) {
    // The largest duration stands for no limit. Elapsed time is compared, as adding that value to
    // the start would overflow.
    const bool timed = patience.time != std::chrono::milliseconds::max();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Looks in the buffer before reading, since an earlier recv may have brought several
        // heads. With "GET / HTTP/1.1", the blank line and "POST" buffered, the end is found at
        // 14, 18 bytes are returned and "POST" stays.
        if (const std::size_t end = m_strReceived.find("\r\n\r\n"); end != std::string::npos) {
            std::string head = m_strReceived.substr(0, end + 4);
            m_strReceived.erase(0, end + 4);
            return head;
        }
        // The size is checked between reads of up to 4096 bytes, so the buffer can exceed the
        // limit, and a head that is already complete is still returned.
        if (m_clsServer.Stopping() || m_strReceived.size() >= patience.bytes ||
            (timed && std::chrono::steady_clock::now() - start >= patience.time)) {
            return {};
        }
        pollfd waiting{m_hSocket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return {};
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(m_hSocket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return {};
        }
        m_strReceived.append(buffer, static_cast<std::size_t>(got));
    }
}

bool CTestHttpConnection::Send(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0 && !m_clsServer.Stopping()) {
        pollfd waiting{m_hSocket, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;  // the client is not reading: look at the stop flag again
        }
        if ((waiting.revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
        // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end
        // the test program. MSG_DONTWAIT makes send take only what fits, so a large body cannot
        // block past the stop flag.
        const ssize_t sent = ::send(m_hSocket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return size == 0;
}

bool CTestHttpConnection::Pause(int milliseconds) {
    return m_clsServer.Pause(milliseconds);
}

void CTestHttpConnection::ResetOnClose() {
    // Only noted here; Serve acts on it after the handler has returned, so the handler can still
    // send.
    m_bReset = true;
}

CTestHttpServer::CTestHttpServer(ConnectionHandler handler) : m_clsHandler(std::move(handler)) {
    // The port is known before the acceptor starts, so it can be read as soon as the constructor
    // returns.
    m_hListener = ListenOnLoopback(&m_nPort);
    m_clsAcceptor = std::thread([this] { AcceptLoop(); });
}

CTestHttpServer::~CTestHttpServer() {
    {
        // Setting the flag under the mutex means that Pause cannot miss the wake-up between its
        // check and its sleep, and that a socket AcceptLoop has just accepted is either in the
        // list shut down here or closed by AcceptLoop itself.
        std::lock_guard<std::mutex> lock(m_clsMutex);
        m_bStopping = true;
        for (const int fd : m_vecOpen) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    m_clsStopped.notify_all();
    ::shutdown(m_hListener, SHUT_RDWR);
    // Only the acceptor adds workers, so once it has ended the list can be walked without the
    // mutex. Holding it here would deadlock, as Serve needs it to finish.
    m_clsAcceptor.join();
    for (std::thread& worker : m_vecWorkers) {
        worker.join();
    }
    ::close(m_hListener);
}

std::string CTestHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

void CTestHttpServer::AcceptLoop() {
    while (!m_bStopping.load()) {
        const int fd = ::accept4(m_hListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // the listener was shut down
        }
        std::lock_guard<std::mutex> lock(m_clsMutex);
        // Checked again under the mutex: the destructor may have walked the open list since the
        // accept, and a socket added now would not be shut down.
        if (m_bStopping.load()) {
            ::close(fd);
            return;
        }
        const int number = ++m_nAccepted;
        m_vecOpen.push_back(fd);
        m_vecWorkers.emplace_back([this, fd, number] { Serve(fd, number); });
    }
}

bool CTestHttpServer::Pause(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_clsMutex);
    // wait_for returns the predicate's value, so the negation gives true when the full time passed
    // and false when the server is stopping.
    return !m_clsStopped.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_bStopping.load(); });
}

void CTestHttpServer::Serve(int fd, int number) {
    CTestHttpConnection connection(*this, fd, number);
    m_clsHandler(connection);
    {
        std::lock_guard<std::mutex> lock(m_clsMutex);
        if (connection.m_bReset) {
            // A linger time of zero turns the close into a reset.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        } else {
            ::shutdown(fd, SHUT_RDWR);
        }
        // Removal and close share one lock, so the destructor cannot shut down a descriptor number
        // the system has already given to something else.
        m_vecOpen.erase(std::remove(m_vecOpen.begin(), m_vecOpen.end(), fd), m_vecOpen.end());
        ::close(fd);
    }
    // Counted after the close, so a test that sees the count rise knows the socket is gone.
    ++m_nFinished;
}

std::string RequestTarget(const std::string& head) {
    const std::size_t first = head.find(' ');
    const std::size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
    if (second == std::string::npos) {
        return {};
    }
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives 10 - 3 - 1 = 6 characters
    // from position 4: "/a?b=1".
    return head.substr(first + 1, second - first - 1);
}

}  // namespace testing_support
