/*
 * Runs an HTTP server on threads: one accepts connections and starts a worker for each, which
 * reads one request head, picks a route by its target and plays that route's behaviour to its end.
 * Routes, targets and open descriptors are shared under one mutex; the counters and the stop flag
 * are atomic. Waits on a client are cut into short polls so that the flag is looked at often.
 * Stopping sets the flag, shuts the open sockets down, wakes pausing workers and joins the
 * threads, the acceptor first.
 */
#include "testing/hostile_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "testing/loopback_socket.h"

namespace testing_support {

namespace {

using namespace std::chrono_literals;

// A request head longer than this, or slower than this, is not waited for.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr auto kHeadPatience = 10s;
// The longest a single poll blocks, and so about how late a waiting thread notices the stop flag.
constexpr int kPollMs = 100;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// With `honestLength` the length is the body's own size and `declaredBytes` is ignored; otherwise
// a `declaredBytes` of 0 leaves the header out. `route.headers` must bring its own line ends,
// since only the closing blank line is added after it.
std::string StatusAndHeaders(const HostileRoute& route, bool honestLength) {
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                       ReasonPhrase(route.status) + "\r\nContent-Type: " + route.contentType +
                       "\r\nConnection: close\r\n";
    if (honestLength) {
        head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    } else if (route.declaredBytes > 0) {
        head += "Content-Length: " + std::to_string(route.declaredBytes) + "\r\n";
    }
    head += route.headers;
    return head + "\r\n";
}

// The request head up to its blank line; empty when the client sent none in time.
std::string ReadHead(int fd, const std::atomic<bool>& stopping) {
    std::string head;
    const auto limit = std::chrono::steady_clock::now() + kHeadPatience;
    while (!stopping.load() && std::chrono::steady_clock::now() < limit &&
           head.size() < kMaxHeadBytes) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return {};
        }
        // A timeout or an interrupted poll goes back to the loop's tests of stop flag and time
        // limit.
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return {};
        }
        head.append(buffer, static_cast<std::size_t>(got));
        // The whole head is searched, not just the new bytes, because the blank line may be split
        // between two reads. Anything after it is dropped.
        if (const std::size_t end = head.find("\r\n\r\n"); end != std::string::npos) {
            return head.substr(0, end + 4);
        }
    }
    return {};
}

// Takes what stands between the first two spaces: in "GET /a.jpg HTTP/1.1" they are at 3 and 10,
// so the result is the 6 characters "/a.jpg". Without two spaces it is empty.
std::string TargetOf(const std::string& head) {
    const std::size_t first = head.find(' ');
    const std::size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
    if (second == std::string::npos) {
        return {};
    }
    return head.substr(first + 1, second - first - 1);
}

}  // namespace

// The lengths are given because these literals contain zero bytes, at which a plain C string would
// end.
const std::string kJpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00",
                             20);
const std::string kPngStart("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x10\x00\x00\x00\x10",
                            24);
const std::string kGifStart("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13);

HostileRoute HostileReply(int status, std::string contentType, std::string body) {
    HostileRoute route;
    route.behaviour = HOSTILE_REPLY;
    route.status = status;
    route.contentType = std::move(contentType);
    route.body = std::move(body);
    return route;
}

HostileRoute HostileDrip(std::string head, std::uint64_t declaredBytes, unsigned bytesPerSecond) {
    HostileRoute route;
    route.behaviour = HOSTILE_DRIP;
    route.contentType = "image/jpeg";
    route.body = std::move(head);
    route.declaredBytes = declaredBytes;
    // At least 1, because Serve divides by a number of sends derived from this rate.
    route.bytesPerSecond = std::max(1u, bytesPerSecond);
    return route;
}

HostileRoute HostileEndless(std::string head) {
    HostileRoute route;
    route.behaviour = HOSTILE_ENDLESS;
    route.contentType = "image/jpeg";
    route.body = std::move(head);
    return route;
}

HostileRoute HostileReset(std::string head) {
    HostileRoute route;
    route.behaviour = HOSTILE_RESET;
    route.contentType = "image/jpeg";
    // Announces more than is sent, so the client is still waiting when the reset comes: 20 bytes
    // of `head` are announced as 100020. The size must be read before `head` is moved from.
    route.declaredBytes = head.size() + 100000;
    route.body = std::move(head);
    return route;
}

CHostileHttpServer::CHostileHttpServer() {
    // The listener must exist before the thread starts, as AcceptLoop uses it at once.
    m_hListener = ListenOnLoopback(&m_nPort);
    m_clsAcceptor = std::thread([this] { AcceptLoop(); });
}

CHostileHttpServer::~CHostileHttpServer() {
    {
        // Setting the flag under the mutex keeps Pause from missing the wake-up between its test
        // and its wait. The sockets are only shut down here, which ends pending calls on them;
        // each worker closes its own.
        std::lock_guard<std::mutex> lock(m_clsMutex);
        m_bStopping = true;
        for (const int fd : m_vecOpen) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    m_clsStopped.notify_all();
    ::shutdown(m_hListener, SHUT_RDWR);
    // Only the acceptor adds workers, so once it is joined the list can be walked without the
    // lock.
    m_clsAcceptor.join();
    for (std::thread& worker : m_vecWorkers) {
        worker.join();
    }
    ::close(m_hListener);
}

void CHostileHttpServer::Route(const std::string& prefix, HostileRoute route) {
    RouteInTurn(prefix, {std::move(route)});
}

void CHostileHttpServer::RouteInTurn(const std::string& prefix, std::vector<HostileRoute> answers) {
    std::lock_guard<std::mutex> lock(m_clsMutex);
    for (RouteEntry& earlier : m_vecRoutes) {
        if (earlier.prefix == prefix) {
            // A replaced route starts again from its first answer.
            earlier = {prefix, std::move(answers), 0};
            return;
        }
    }
    m_vecRoutes.push_back({prefix, std::move(answers), 0});
}

std::string CHostileHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

std::vector<std::string> CHostileHttpServer::Targets() const {
    std::lock_guard<std::mutex> lock(m_clsMutex);
    return m_vecTargets;
}

HostileRoute CHostileHttpServer::RouteFor(const std::string& target) {
    std::lock_guard<std::mutex> lock(m_clsMutex);
    RouteEntry* best = nullptr;
    for (RouteEntry& entry : m_vecRoutes) {
        // Matches at position 0 only. With "/" and "/img" routed, "/img/1" gets the second,
        // whatever the order they were added in.
        if (target.rfind(entry.prefix, 0) == 0 &&
            (best == nullptr || entry.prefix.size() > best->prefix.size())) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        return HostileReply(404, "text/plain", "no such route");
    }
    // Stays on the last answer: with two answers, requests 0, 1 and 2 get answers 0, 1 and 1. An
    // empty list would make `size() - 1` wrap around.
    const std::size_t turn = std::min(best->asked++, best->answers.size() - 1);
    // Returned as a copy, so a worker can go on using it while the route is replaced.
    return best->answers[turn];
}

void CHostileHttpServer::AcceptLoop() {
    while (!m_bStopping.load()) {
        const int fd = ::accept4(m_hListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // the listener was shut down
        }
        // Testing the flag and listing the socket happen under one lock: either the destructor
        // finds the socket in `m_vecOpen`, or the flag is seen here and no worker starts.
        std::lock_guard<std::mutex> lock(m_clsMutex);
        if (m_bStopping.load()) {
            ::close(fd);
            return;
        }
        ++m_nAccepted;
        m_vecOpen.push_back(fd);
        m_vecWorkers.emplace_back([this, fd] { Serve(fd); });
    }
}

// True only when every byte was taken by the kernel, at once for size 0; false when the client is
// gone or the server stops first.
bool CHostileHttpServer::SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0 && !m_bStopping.load()) {
        pollfd waiting{fd, POLLOUT, 0};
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
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. MSG_DONTWAIT keeps a large block from blocking past the
        // stop flag.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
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

bool CHostileHttpServer::Pause(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_clsMutex);
    // wait_for returns the predicate's value, so a full pause without a stop gives true.
    return !m_clsStopped.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_bStopping.load(); });
}

// A connection that sends no complete head gets no answer and no entry in the targets, but is
// still closed and counted as finished.
void CHostileHttpServer::Serve(int fd) {
    const std::string head = ReadHead(fd, m_bStopping);
    if (!head.empty()) {
        const std::string target = TargetOf(head);
        {
            std::lock_guard<std::mutex> lock(m_clsMutex);
            // Recorded before anything is sent, so a client that has its answer can already find
            // its target in Targets().
            m_vecTargets.push_back(target);
        }
        const HostileRoute route = RouteFor(target);
        const std::string status = StatusAndHeaders(route, route.behaviour == HOSTILE_REPLY);
        bool open = SendAll(fd, status.data(), status.size()) &&
                    SendAll(fd, route.body.data(), route.body.size());
        if (open) {
            m_nBodyBytes += route.body.size();
        }
        switch (route.behaviour) {
            case HOSTILE_REPLY:
                break;
            case HOSTILE_DRIP: {
                // A few sends a second, so a drip of a handful of bytes stays a drip.
                const unsigned sendsPerSecond = std::min(route.bytesPerSecond, 10u);
                // The rate is split into equal pieces: 4 bytes a second become 4 sends of 1 byte,
                // 250 ms apart; 50 become 10 sends of 5 bytes, 100 ms apart.
                const std::string piece(route.bytesPerSecond / sendsPerSecond, route.fill);
                while (open && Pause(1000 / static_cast<int>(sendsPerSecond))) {
                    open = SendAll(fd, piece.data(), piece.size());
                    if (open) {
                        m_nBodyBytes += piece.size();
                    }
                }
                break;
            }
            case HOSTILE_ENDLESS: {
                const std::string block(64 * 1024, route.fill);
                // No pause is needed: SendAll waits for room and fails once the client leaves or
                // the server stops.
                while (open) {
                    open = SendAll(fd, block.data(), block.size());
                    if (open) {
                        m_nBodyBytes += block.size();
                    }
                }
                break;
            }
            case HOSTILE_RESET: {
                // A linger time of zero turns the close into a reset.
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                break;
            }
        }
    }
    {
        // Unlisting and closing share one lock, because a closed descriptor's number can be reused
        // and the destructor would then shut down a stranger's socket.
        std::lock_guard<std::mutex> lock(m_clsMutex);
        m_vecOpen.erase(std::remove(m_vecOpen.begin(), m_vecOpen.end(), fd), m_vecOpen.end());
        ::close(fd);
    }
    // Counted after the close, so a test that sees the number rise knows the descriptor is
    // released.
    ++m_nFinished;
}

}  // namespace testing_support
