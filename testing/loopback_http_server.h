#pragma once
// Test support: a scripted HTTP server on 127.0.0.1 with an ephemeral port. Each connection is
// served on a thread of its own; requests are answered in turn from the handler's scripts, and
// every request head is recorded as received.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/loopback_socket.h"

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

    unsigned short Port() const { return m_nPort; }
    std::u16string Host() const { return u"127.0.0.1"; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::vector<RecordedRequest> Requests() const;
    int Connections() const { return m_nConnections.load(); }
    // Body and header bytes handed to the kernel so far, over all connections.
    std::size_t BytesSent() const { return m_nBytesSent.load(); }

    // A full response: status line, the given header lines (each without CR LF), Content-Length
    // unless `headers` already names a length or a transfer coding, and the body.
    static std::string Response(int status, const std::string& body,
                                const std::vector<std::string>& headers = {});
    // The body in chunked framing, `chunkBytes` per chunk.
    static std::string Chunked(const std::string& body, std::size_t chunkBytes);

  private:
    void AcceptLoop();
    void Serve(int fd, int connection);

    ReplyHandler m_clsHandler;
    int m_hListener = -1;
    unsigned short m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::atomic<int> m_nConnections{0};
    std::atomic<std::size_t> m_nBytesSent{0};
    mutable std::mutex m_clsMutex;
    std::vector<RecordedRequest> m_clsRequests;
    std::vector<int> m_clsOpen;
    std::vector<std::thread> m_clsWorkers;
    std::thread m_clsAcceptor;
};

}  // namespace testing_support
