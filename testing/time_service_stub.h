// SPDX-License-Identifier: MIT
#pragma once
// Test support: RFC 868 time servers of a test's own on 127.0.0.1, ephemeral ports.
//
// CTimeServiceStub answers every connection with the same scripted bytes and closes it (no
// bytes: closes at once), or, silent, accepts handshakes into its backlog and never answers.
// CRefusingPort holds a bound port that listens to nothing, so connecting to it is refused.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"

namespace testing_support {

class CTimeServiceStub {
  public:
    explicit CTimeServiceStub(std::vector<unsigned char> reply);
    struct Silent {};
    explicit CTimeServiceStub(Silent);
    ~CTimeServiceStub();
    CTimeServiceStub(const CTimeServiceStub&) = delete;
    CTimeServiceStub& operator=(const CTimeServiceStub&) = delete;

    // "127.0.0.1:<port>", as BRASSWICK_TIME_SERVERS takes it.
    std::string Address() const;
    // Connections answered so far.
    int Connections() const { return m_nConnections.load(); }

  private:
    void Listen();
    void Serve();

    std::vector<unsigned char> m_reply;
    platform::CFileDescriptor m_hListener;
    unsigned short m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    std::thread m_clsThread;
};

class CRefusingPort {
  public:
    CRefusingPort();
    std::string Address() const;

  private:
    platform::CFileDescriptor m_hSocket;
    unsigned short m_nPort = 0;
};

}  // namespace testing_support
