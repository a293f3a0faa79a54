// SPDX-License-Identifier: MIT
#pragma once
// Test support: the one HTTP server the C++ tests run on 127.0.0.1 (ephemeral port). It accepts
// connections, serves each on a thread of its own through the handler it was given, and tears
// everything down in its destructor. What a connection says is the handler's: it reads request
// heads and sends bytes through the connection's fault hooks (sends that stop when the server
// stops, pauses, a reset in place of a close), so that honest, scripted and hostile servers are
// configurations of this one.
//
// Whatever a handler does, the destructor ends it within about a second: it shuts every open
// connection down, and every wait and send returns once the server stops.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class CTestHttpServer;

// How long and how much a request head may take before the connection gives up on it.
struct HeadPatience {
    std::chrono::milliseconds time = std::chrono::milliseconds::max();
    std::size_t bytes = static_cast<std::size_t>(-1);
};

class CTestHttpConnection {
  public:
    CTestHttpConnection(CTestHttpServer& server, int fd, int number);

    // The next request head, its blank line included; empty when the client closed, the server
    // stopped or `patience` ran out. Bytes after the head stay for the next call.
    std::string ReadHead(const HeadPatience& patience = {});
    // False when the client is gone or the server stopped before every byte was sent.
    bool Send(std::string_view bytes);
    // Waits `milliseconds`; false, at once, once the server stops.
    bool Pause(int milliseconds);
    // The connection ends with a TCP reset instead of an orderly close.
    void ResetOnClose();
    // Which accepted connection this is (1, 2, ...).
    int Number() const { return m_nNumber; }

  private:
    friend class CTestHttpServer;

    CTestHttpServer& m_clsServer;
    int m_hSocket;
    int m_nNumber;
    bool m_bReset = false;
    std::string m_strReceived;
};

using ConnectionHandler = std::function<void(CTestHttpConnection&)>;

class CTestHttpServer {
  public:
    explicit CTestHttpServer(ConnectionHandler handler);
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    unsigned short Port() const { return m_nPort; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    // Connections accepted so far, and those served to their end.
    int Accepted() const { return m_nAccepted.load(); }
    int Finished() const { return m_nFinished.load(); }
    bool Stopping() const { return m_bStopping.load(); }

  private:
    friend class CTestHttpConnection;

    void AcceptLoop();
    void Serve(int fd, int number);
    bool Pause(int milliseconds);

    ConnectionHandler m_clsHandler;
    int m_hListener = -1;
    unsigned short m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::atomic<int> m_nAccepted{0};
    std::atomic<int> m_nFinished{0};
    std::mutex m_clsMutex;
    std::condition_variable m_clsStopped;
    std::vector<int> m_vecOpen;
    std::vector<std::thread> m_vecWorkers;
    std::thread m_clsAcceptor;
};

// The target of a request head's request line; empty when the line has none.
std::string RequestTarget(const std::string& head);

}  // namespace testing_support
