// SPDX-License-Identifier: MIT
#include "testing/time_service_stub.h"

#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "testing/loopback_socket.h"

using namespace platform;

namespace testing_support {

namespace {

std::string LoopbackAddress(unsigned short port) {
    return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

CTimeServiceStub::CTimeServiceStub(std::vector<unsigned char> reply) : m_reply(std::move(reply)) {
    Listen();
    // Started last, since Serve reads the listener that Listen sets.
    m_clsThread = std::thread([this] { Serve(); });
}

CTimeServiceStub::CTimeServiceStub(Silent) {
    Listen();
}

CTimeServiceStub::~CTimeServiceStub() {
    m_bStop = true;
    // A silent stub has no thread to join.
    if (m_clsThread.joinable()) {
        m_clsThread.join();
    }
}

void CTimeServiceStub::Listen() {
    m_hListener = CFileDescriptor(BindLoopback(&m_nPort));
    if (listen(m_hListener.Get(), 16) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
}

void CTimeServiceStub::Serve() {
    while (!m_bStop) {
        pollfd entry{m_hListener.Get(), POLLIN, 0};
        // The 20 ms limit lets the loop notice m_bStop when nobody connects.
        if (poll(&entry, 1, 20) <= 0) {
            continue;
        }
        CFileDescriptor peer(accept4(m_hListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer.IsValid()) {
            continue;
        }
        // Counted before sending, so a client holding its reply is already in Connections().
        ++m_nConnections;
        if (!m_reply.empty()) {
            // The whole reply in one write, so that one receive sees all of it.
            (void)send(peer.Get(), m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        }
    }
}

std::string CTimeServiceStub::Address() const {
    return LoopbackAddress(m_nPort);
}

CRefusingPort::CRefusingPort() {
    m_hSocket = CFileDescriptor(BindLoopback(&m_nPort));
}

std::string CRefusingPort::Address() const {
    return LoopbackAddress(m_nPort);
}

}  // namespace testing_support
