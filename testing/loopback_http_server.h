// SPDX-License-Identifier: MIT
#pragma once
// Test support: a scripted HTTP server on 127.0.0.1 with an ephemeral port (the test HTTP server
// configured to keep connections open). Each connection is served on a thread of its own;
// requests are answered in turn from the handler's scripts, and every request head is recorded
// as received.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testing/loopback_socket.h"
#include "testing/test_http_server.h"

namespace testing_support {

struct RecordedRequest {
    std::string head;    // request line and headers as received, up to the blank line
    std::string target;  // the request target of the request line
    int connection = 0;  // which accepted connection (1, 2, ...) carried it
};

// What the server does for one request, in order: wait `delayMs`, send `bytes` (written in
// pieces of `pieceBytes`, `pieceDelayMs` apart; 0 = at once), then stay silent for `stallMs`,
// then close the connection if `close` (else wait for the next request).
struct ScriptedReply {
    std::string bytes;
    bool close = false;
    int delayMs = 0;
    std::size_t pieceBytes = 0;
    int pieceDelayMs = 0;
    int stallMs = 0;
};

using ReplyHandler = std::function<ScriptedReply(const RecordedRequest&)>;

class CLoopbackHttpServer {
  public:
    explicit CLoopbackHttpServer(ReplyHandler handler);
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    unsigned short Port() const { return m_clsServer.Port(); }
    std::u16string Host() const { return u"127.0.0.1"; }
    std::string BaseUrl() const { return m_clsServer.BaseUrl(); }  // "http://127.0.0.1:<port>"
    std::vector<RecordedRequest> Requests() const;
    int Connections() const { return m_clsServer.Accepted(); }
    // Body and header bytes handed to the kernel so far, over all connections.
    std::size_t BytesSent() const { return m_nBytesSent.load(); }

    // A full response: status line, the given header lines (each without CR LF), Content-Length
    // unless `headers` already names a length or a transfer coding, and the body.
    static std::string Response(int status, const std::string& body,
                                const std::vector<std::string>& headers = {});
    // The body in chunked framing, `chunkBytes` per chunk.
    static std::string Chunked(const std::string& body, std::size_t chunkBytes);

  private:
    void Serve(CTestHttpConnection& connection);
    bool SendReply(CTestHttpConnection& connection, const ScriptedReply& reply);

    ReplyHandler m_clsHandler;
    std::atomic<std::size_t> m_nBytesSent{0};
    mutable std::mutex m_clsMutex;
    std::vector<RecordedRequest> m_clsRequests;
    // Last, so that it stops serving before the members its connections use go away.
    CTestHttpServer m_clsServer;
};

}  // namespace testing_support
