// SPDX-License-Identifier: MIT
#include "testing/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

int BindLoopback(unsigned short* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free one; getsockname then reads back which it chose, still in
    // network byte order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int ListenOnLoopback(unsigned short* port) {
    const int fd = BindLoopback(port);
    if (::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("listen");
    }
    return fd;
}

unsigned short UnusedLoopbackPort() {
    unsigned short port = 0;
    ::close(ListenOnLoopback(&port));
    return port;
}

}  // namespace testing_support
