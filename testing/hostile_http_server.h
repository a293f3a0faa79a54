// SPDX-License-Identifier: MIT
#pragma once
// Test support: an HTTP server on 127.0.0.1 (ephemeral port) that misbehaves on purpose, for the
// tests of everything that reads from the network: bodies that drip a few bytes a second while
// announcing gigabytes, bodies that never end, connections reset mid-body, error statuses with
// pages, empty and odd bodies. It speaks just enough HTTP/1.1 over raw sockets: every request
// is read up to its blank line, answered by the route its target selects, and the connection is
// closed after the answer ("Connection: close"). It is the test HTTP server configured by routes.
//
// Every behaviour that could last for ever ends when the client goes away or the server is
// destroyed; the destructor returns within about a second whatever the clients do.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testing/loopback_socket.h"
#include "testing/test_http_server.h"

namespace testing_support {

enum ENUM_HOSTILE_BEHAVIOUR {
    // The status, content type and body, with a Content-Length that tells the truth.
    HOSTILE_REPLY,
    // The status line and headers, announcing `declaredBytes` as Content-Length (none when 0:
    // the body then lasts until the connection closes), then `body` at once, then `fill`
    // bytes at `bytesPerSecond`, never reaching the announced length.
    HOSTILE_DRIP,
    // The same headers, then `body`, then `fill` bytes as fast as the client takes them, for
    // ever.
    HOSTILE_ENDLESS,
    // The same headers, then `body`, then a TCP reset instead of the rest.
    HOSTILE_RESET,
};

struct HostileRoute {
    ENUM_HOSTILE_BEHAVIOUR behaviour = HOSTILE_REPLY;
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string body;
    std::uint64_t declaredBytes = 0;
    unsigned bytesPerSecond = 4;
    char fill = 'x';
    std::string headers;  // more header lines, each ending in CR LF ("Retry-After: 5\r\n")
};

// A full, honest answer.
HostileRoute HostileReply(int status, std::string contentType, std::string body);
// A drip at `bytesPerSecond` behind `head` (sent at once), announcing `declaredBytes` (0: no
// length at all).
HostileRoute HostileDrip(std::string head, std::uint64_t declaredBytes, unsigned bytesPerSecond);
// An endless fast body behind `head`, without a length.
HostileRoute HostileEndless(std::string head);
// `head` (announced as a part of a longer body), then a reset.
HostileRoute HostileReset(std::string head);

// The first bytes of a JPEG, PNG and GIF file: bodies that pass as pictures by their start.
extern const std::string kJpegStart;
extern const std::string kPngStart;
extern const std::string kGifStart;

class CHostileHttpServer {
  public:
    CHostileHttpServer();
    ~CHostileHttpServer();
    CHostileHttpServer(const CHostileHttpServer&) = delete;
    CHostileHttpServer& operator=(const CHostileHttpServer&) = delete;

    // Requests whose target begins with `prefix` get `route`; the longest matching prefix wins.
    // A target no route matches is answered 404 with a short text body. Routes may be added
    // while the server runs; a route for a prefix already routed takes the earlier one's place.
    void Route(const std::string& prefix, HostileRoute route);
    // The same with answers in turn: the n-th request for the prefix (from 0) gets answers[n],
    // every one after the last gets the last. `answers` must not be empty.
    void RouteInTurn(const std::string& prefix, std::vector<HostileRoute> answers);

    unsigned short Port() const { return m_clsServer.Port(); }
    std::string BaseUrl() const { return m_clsServer.BaseUrl(); }  // "http://127.0.0.1:<port>"
    // The request targets received so far, in order of arrival.
    std::vector<std::string> Targets() const;
    // Connections accepted so far, and those whose answer has ended (the client hung up, the
    // answer was complete, or the connection was reset).
    int Accepted() const { return m_clsServer.Accepted(); }
    int Finished() const { return m_clsServer.Finished(); }
    // Body bytes handed to the kernel so far, over all connections.
    std::uint64_t BodyBytesSent() const { return m_nBodyBytes.load(); }

  private:
    void Serve(CTestHttpConnection& connection);
    HostileRoute RouteFor(const std::string& target);

    std::atomic<std::uint64_t> m_nBodyBytes{0};
    mutable std::mutex m_clsMutex;
    struct RouteEntry {
        std::string prefix;
        std::vector<HostileRoute> answers;
        std::size_t asked = 0;
    };
    std::vector<RouteEntry> m_vecRoutes;
    std::vector<std::string> m_vecTargets;
    // Last, so that it stops serving before the members its connections use go away.
    CTestHttpServer m_clsServer;
};

// A host name that never resolves: the ".invalid" top-level domain is reserved for that.
inline constexpr const char* kUnresolvableHost = "quillmoth-unreachable.invalid";

}  // namespace testing_support
