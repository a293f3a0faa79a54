// SPDX-License-Identifier: MIT
#include "platform/tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win_error.h"

using namespace platform;

namespace {

// A TCP socket bound to an ephemeral port of 127.0.0.1; listening with `backlog` when asked.
struct LoopbackPort {
    // Holds the port for as long as the struct lives, so no other socket can take it during a
    // test.
    CFileDescriptor socketFd;
    // In host byte order, as Connect expects it.
    unsigned short port = 0;
};

// The zeroed address asks for port 0, which lets the kernel choose a free one; getsockname then
// reads the choice back. The checks are EXPECT ones because gtest's ASSERT macros cannot be used
// in a function that returns a value.
LoopbackPort BindLoopback(bool listening, int backlog = 8) {
    LoopbackPort bound;
    bound.socketFd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_TRUE(bound.socketFd.IsValid());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(bound.socketFd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    EXPECT_EQ(getsockname(bound.socketFd.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    bound.port = ntohs(address.sin_port);
    if (listening) {
        EXPECT_EQ(listen(bound.socketFd.Get(), backlog), 0);
    }
    return bound;
}

// The listener's next queued connection; the handshake has completed in the kernel already.
CFileDescriptor AcceptOne(const LoopbackPort& listener) {
    // accept4 blocks while the queue is empty, so call this only after a client's Connect has
    // succeeded.
    return CFileDescriptor(accept4(listener.socketFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

TEST(TcpClient, ReceivesWhatThePeerSendsInOneReceive) {
    const LoopbackPort listener = BindLoopback(true);
    CTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.port, 2000), 0u);
    EXPECT_TRUE(client.IsConnected());
    CFileDescriptor peer = AcceptOne(listener);
    ASSERT_TRUE(peer.IsValid());
    const unsigned char reply[] = {0xDA, 0x84, 0x93, 0xD9};
    ASSERT_EQ(send(peer.Get(), reply, sizeof reply, 0), 4);

    // One byte longer than the capacity passed below, so buffer[8] shows a write beyond the
    // capacity and buffer[4] one beyond the four bytes received.
    unsigned char buffer[9];
    std::memset(buffer, 0xEE, sizeof buffer);
    // A start value that no outcome here yields, so the check proves that Receive stored the
    // count.
    std::size_t received = 99;
    ASSERT_EQ(client.Receive(buffer, 8, 2000, &received), 0u);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::memcmp(buffer, reply, 4), 0);
    EXPECT_EQ(buffer[4], 0xEE);  // nothing written past what arrived
    EXPECT_EQ(buffer[8], 0xEE);
}

TEST(TcpClient, PeerClosingWithoutDataIsAnEmptyReceive) {
    const LoopbackPort listener = BindLoopback(true);
    CTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.port, 2000), 0u);
    // The accepted socket is closed at once without sending, so the client's wait ends with the
    // end of the stream and not with the timeout.
    AcceptOne(listener).Reset();
    unsigned char buffer[8] = {};
    std::size_t received = 99;
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 2000, &received), 0u);
    EXPECT_EQ(received, 0u);
}

TEST(TcpClient, SilentPeerEndsTheReceiveAtTheLimit) {
    const LoopbackPort listener = BindLoopback(true);
    CTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.port, 2000), 0u);
    unsigned char buffer[8] = {};
    std::size_t received = 99;
    // The connection stays open in the listener's queue and nobody sends, so only the 200 ms limit
    // can end this call. The count must be reset to 0 on this path too.
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 200, &received), WSAETIMEDOUT);
    EXPECT_EQ(received, 0u);
}

TEST(TcpClient, RefusedPortGivesTheRefusalCode) {
    const LoopbackPort bound = BindLoopback(false);  // bound, never listening: refused
    CTcpClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", bound.port, 2000), WSAECONNREFUSED);
    EXPECT_FALSE(client.IsConnected());
}

TEST(TcpClient, UnansweredHandshakeEndsTheConnectAtTheLimit) {
    // With its one-place backlog taken, the listener drops further handshakes unanswered.
    const LoopbackPort listener = BindLoopback(true, 0);
    CTcpClient first;
    // The connection is never accepted, so it keeps the single place in the queue occupied.
    ASSERT_EQ(first.Connect("127.0.0.1", listener.port, 2000), 0u);
    CTcpClient second;
    const DWORD status = second.Connect("127.0.0.1", listener.port, 300);
    // Whether a full queue drops the handshake is up to the kernel, so a success here is a reason
    // to skip and not a failure.
    if (status == 0) {
        GTEST_SKIP() << "this kernel queued a second connection on a full backlog";
    }
    EXPECT_EQ(status, WSAETIMEDOUT);
    EXPECT_FALSE(second.IsConnected());
}

TEST(TcpClient, ConnectsOverIpv6Loopback) {
    CFileDescriptor listener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // A machine without IPv6 may fail at the socket or only at the bind, so both lead to the skip.
    if (!listener.IsValid() ||
        bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener.Get(), 4), 0);
    CTcpClient client;
    // Connect leaves the address family open when it resolves, which is why a numeric IPv6 host
    // works without a separate call.
    EXPECT_EQ(client.Connect("::1", ntohs(address.sin6_port), 2000), 0u);
}

TEST(TcpClient, ReceiveRefusesNullPointersAndAMissingConnection) {
    CTcpClient client;
    unsigned char buffer[8] = {};
    std::size_t received = 99;
    // The count is cleared before the connection is checked, so it changes from 99 to 0 although
    // nothing was read.
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100, &received), WSAENOTCONN);
    EXPECT_EQ(received, 0u);
    // The client is still not connected, so this code also shows that null pointers are checked
    // before the connection.
    EXPECT_EQ(client.Receive(nullptr, sizeof buffer, 100, &received), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(TcpClient, CloseEndsTheConnection) {
    const LoopbackPort listener = BindLoopback(true);
    CTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.port, 2000), 0u);
    client.Close();
    EXPECT_FALSE(client.IsConnected());
    // The peer sees the end of the stream.
    CFileDescriptor peer = AcceptOne(listener);
    ASSERT_TRUE(peer.IsValid());
    char byte = 0;
    // Zero is the end of the stream; a connection still open would leave this blocking recv
    // waiting.
    EXPECT_EQ(recv(peer.Get(), &byte, 1, 0), 0);
}

}  // namespace
