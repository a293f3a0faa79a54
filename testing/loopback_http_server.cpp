/*
 * Runs an HTTP server on a loopback port that plays back whatever the caller's handler scripts.
 * The constructor opens the listener and starts one accepting thread, which hands each connection
 * to a worker running Serve: collect a request head, record it, ask the handler, send the reply.
 * While the threads run, one mutex guards the recorded requests, the open descriptors and the
 * worker list; the counters and the stop flag are atomic. Destruction raises the flag, shuts the
 * sockets down to wake blocked threads, and joins them in a fixed order.
 */
#include "testing/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "testing/loopback_socket.h"

namespace testing_support {

namespace {

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// makes a vanished peer an error return instead of a SIGPIPE that would end the program.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

CLoopbackHttpServer::CLoopbackHttpServer(ReplyHandler handler) : m_clsHandler(std::move(handler)) {
    m_hListener = ListenOnLoopback(&m_nPort);
    m_clsAcceptor = std::thread([this] { AcceptLoop(); });
}

CLoopbackHttpServer::~CLoopbackHttpServer() {
    m_bStopping = true;
    ::shutdown(m_hListener, SHUT_RDWR);
    // The acceptor is joined first: after that m_clsWorkers can no longer grow, so the loop over
    // it below needs no lock.
    m_clsAcceptor.join();
    {
        std::lock_guard<std::mutex> lock(m_clsMutex);
        for (const int fd : m_clsOpen) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // The mutex is free again here because a worker takes it on its way out; joining under it
    // would deadlock.
    for (std::thread& worker : m_clsWorkers) {
        worker.join();
    }
    ::close(m_hListener);
}

std::string CLoopbackHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

std::vector<RecordedRequest> CLoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_clsMutex);
    return m_clsRequests;
}

void CLoopbackHttpServer::AcceptLoop() {
    while (!m_bStopping) {
        pollfd waiting{m_hListener, POLLIN, 0};
        // The timeout brings the loop back to the stop flag even when nobody connects.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int fd = ::accept4(m_hListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int connection = ++m_nConnections;
        std::lock_guard<std::mutex> lock(m_clsMutex);
        // Listed before its worker exists, so the destructor can wake that worker and the worker
        // finds an entry to remove.
        m_clsOpen.push_back(fd);
        m_clsWorkers.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

void CLoopbackHttpServer::Serve(int fd, int connection) {
    // Sleeps in 10 ms steps so that a long scripted stall does not hold up the destructor.
    auto pause = [this](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_bStopping && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    std::string received;
    bool open = true;
    while (open && !m_bStopping) {
        std::size_t headEnd = received.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            char data[4096];
            const ssize_t got = ::recv(fd, data, sizeof data, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            received.append(data, static_cast<std::size_t>(got));
            continue;
        }
        RecordedRequest request;
        request.head = received.substr(0, headEnd + 2);
        request.connection = connection;
        const std::size_t firstSpace = request.head.find(' ');
        const std::size_t secondSpace = request.head.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
            request.target = request.head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        }
        // Bytes behind the blank line stay for the next round, so a second request from the same
        // read is answered without another recv.
        received.erase(0, headEnd + 4);
        {
            std::lock_guard<std::mutex> lock(m_clsMutex);
            m_clsRequests.push_back(request);
        }
        // Called without the mutex, so a handler may use Requests(), which already holds this
        // request. Handlers of different connections can run at the same time.
        const ScriptedReply reply = m_clsHandler(request);
        pause(reply.delayMs);
        // Ten bytes with pieceBytes 4 go out as 4, 4 and 2, with the delay only between pieces. An
        // empty reply never enters the loop.
        const std::size_t piece = reply.pieceBytes > 0 ? reply.pieceBytes : reply.bytes.size();
        for (std::size_t offset = 0; open && offset < reply.bytes.size(); offset += piece) {
            const std::size_t size = std::min(piece, reply.bytes.size() - offset);
            open = SendAll(fd, reply.bytes.data() + offset, size);
            m_nBytesSent += open ? size : 0;
            if (reply.pieceDelayMs > 0 && offset + size < reply.bytes.size()) {
                pause(reply.pieceDelayMs);
            }
        }
        pause(reply.stallMs);
        if (reply.close) {
            break;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(m_clsMutex);
    // Erased and closed under one lock, so the destructor cannot shut down a number that already
    // belongs to another descriptor.
    m_clsOpen.erase(std::remove(m_clsOpen.begin(), m_clsOpen.end(), fd), m_clsOpen.end());
    ::close(fd);
}

std::string CLoopbackHttpServer::Response(int status, const std::string& body,
                                          const std::vector<std::string>& headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    bool sized = false;
    for (const std::string& header : headers) {
        std::string lower = header;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // "x-unsized" is a marker for the server itself: it suppresses Content-Length and is not
        // sent.
        sized = sized || lower.rfind("content-length:", 0) == 0 ||
                lower.rfind("transfer-encoding:", 0) == 0 || lower == "x-unsized";
        if (lower != "x-unsized") {
            text += header + "\r\n";
        }
    }
    if (!sized) {
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

// Sizes are written in hex without leading zeros: 26 bytes at 16 per chunk give "10", "a" and the
// closing "0". chunkBytes must be above 0, since the offset advances by it.
std::string CLoopbackHttpServer::Chunked(const std::string& body, std::size_t chunkBytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::size_t offset = 0; offset < body.size(); offset += chunkBytes) {
        const std::size_t size = std::min(chunkBytes, body.size() - offset);
        std::string length;
        for (std::size_t n = size; n > 0; n >>= 4) {
            length.insert(length.begin(), HEX[n & 0x0F]);
        }
        text += length + "\r\n" + body.substr(offset, size) + "\r\n";
    }
    return text + "0\r\n\r\n";
}

}  // namespace testing_support
