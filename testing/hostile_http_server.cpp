// SPDX-License-Identifier: MIT
#include "testing/hostile_http_server.h"

#include <algorithm>
#include <chrono>

namespace testing_support {

namespace {

using namespace std::chrono_literals;

// A request head longer than this, or slower than this, is not waited for.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr HeadPatience kHeadPatience{10s, kMaxHeadBytes};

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

CHostileHttpServer::CHostileHttpServer()
    : m_clsServer([this](CTestHttpConnection& connection) { Serve(connection); }) {}

CHostileHttpServer::~CHostileHttpServer() = default;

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

void CHostileHttpServer::Serve(CTestHttpConnection& connection) {
    const std::string head = connection.ReadHead(kHeadPatience);
    if (head.empty()) {
        return;
    }
    const std::string target = RequestTarget(head);
    {
        std::lock_guard<std::mutex> lock(m_clsMutex);
        m_vecTargets.push_back(target);
    }
    const HostileRoute route = RouteFor(target);
    const std::string status = StatusAndHeaders(route, route.behaviour == HOSTILE_REPLY);
    bool open = connection.Send(status) && connection.Send(route.body);
    if (open) {
        m_nBodyBytes += route.body.size();
    }
    switch (route.behaviour) {
        case HOSTILE_REPLY:
            break;
        case HOSTILE_DRIP: {
            // A few sends a second, so a drip of a handful of bytes stays a drip.
            const unsigned sendsPerSecond = std::min(route.bytesPerSecond, 10u);
            const std::string piece(route.bytesPerSecond / sendsPerSecond, route.fill);
            while (open && connection.Pause(1000 / static_cast<int>(sendsPerSecond))) {
                open = connection.Send(piece);
                if (open) {
                    m_nBodyBytes += piece.size();
                }
            }
            break;
        }
        case HOSTILE_ENDLESS: {
            const std::string block(64 * 1024, route.fill);
            while (open) {
                open = connection.Send(block);
                if (open) {
                    m_nBodyBytes += block.size();
                }
            }
            break;
        }
        case HOSTILE_RESET:
            connection.ResetOnClose();
            break;
    }
}

}  // namespace testing_support
