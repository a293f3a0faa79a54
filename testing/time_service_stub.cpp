#include "testing/time_service_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

using namespace platform;

namespace testing_support {

namespace {

// A TCP socket bound to 127.0.0.1 on an ephemeral port; *port receives the port.
CFileDescriptor BindLoopback(unsigned short* port) {
    CFileDescriptor bound(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!bound.IsValid() ||
        bind(bound.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(bound.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    *port = ntohs(address.sin_port);
    return bound;
}

std::string LoopbackAddress(unsigned short port) {
    return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

CTimeServiceStub::CTimeServiceStub(std::vector<unsigned char> reply) : m_reply(std::move(reply)) {
    Listen();
    m_clsThread = std::thread([this] { Serve(); });
}

CTimeServiceStub::CTimeServiceStub(Silent) {
    Listen();
}

CTimeServiceStub::~CTimeServiceStub() {
    m_bStop = true;
    if (m_clsThread.joinable()) {
        m_clsThread.join();
    }
}

void CTimeServiceStub::Listen() {
    m_hListener = BindLoopback(&m_nPort);
    if (listen(m_hListener.Get(), 16) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
}

void CTimeServiceStub::Serve() {
    while (!m_bStop) {
        pollfd entry{m_hListener.Get(), POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0) {
            continue;
        }
        CFileDescriptor peer(accept4(m_hListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer.IsValid()) {
            continue;
        }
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
    m_hSocket = BindLoopback(&m_nPort);
}

std::string CRefusingPort::Address() const {
    return LoopbackAddress(m_nPort);
}

unsigned short FreeLoopbackPort() {
    unsigned short port = 0;
    BindLoopback(&port);
    return port;
}

}  // namespace testing_support
