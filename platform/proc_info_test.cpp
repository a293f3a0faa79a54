// SPDX-License-Identifier: MIT
#include "platform/proc_info.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/file_descriptor.h"

using namespace platform;

namespace {

// Rows as the kernel writes them; ports 8080 = 1F90, 5037 = 13AD.
constexpr std::string_view kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
    "0 4242 1 0000000000000000 100 0 0 10 0\n"
    "   1: garbled row\n"
    "   2: 0100007F:13AD 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        "
    "0 777 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0100007F:1F90 0100007F:13AD 01 00000000:00000000 00:00000000 00000000  1000        "
    "0 778 1 0000000000000000 20 4 30 10 -1\n"
    "   4: 0100007F:D431 0100007F:1F90 06 00000000:00000000 03:00000F3A 00000000     0        "
    "0 0 3 0000000000000000\n";  // closing (TIME_WAIT): no inode

TEST(TcpTable, FirstRowOfThePortInTableOrder) {
    struct Row {
        const char* name;
        int port;
        std::optional<std::uint64_t> expected;
    };
    // Port 8080 also stands in row 3 with inode 778, so 4242 shows that the first match wins, and
    // 5037 lies behind a garbled row that must be skipped. 0x901F is 0x1F90 with its bytes
    // swapped. 8080 + 0x10000 would turn into 8080 if cut to 16 bits.
    const Row rows[] = {
        {"listening row comes first", 8080, 4242},
        {"connected row", 5037, 777},
        {"closing row has no socket", 0xD431, 0},
        {"port in network byte order does not match", 0x901F, std::nullopt},
        {"unused port", 80, std::nullopt},
        {"negative port", -1, std::nullopt},
        {"port above 65535", 8080 + 0x10000, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindTcpSocketByLocalPort(kTable, row.port), row.expected);
    }
    EXPECT_EQ(FindTcpSocketByLocalPort(kTable.substr(0, kTable.find('\n') + 1), 8080),
              std::nullopt);  // header only
    EXPECT_EQ(FindTcpSocketByLocalPort("", 8080), std::nullopt);
}

TEST(ProcInfo, ParentOfThisProcess) {
    EXPECT_EQ(ReadParentProcessId(static_cast<DWORD>(::getpid())), static_cast<DWORD>(::getppid()));
    // Far above the highest process id Linux hands out, so no such process can exist.
    EXPECT_EQ(ReadParentProcessId(0x7FFFFFF0u), std::nullopt);
    EXPECT_EQ(ReadParentProcessId(0), std::nullopt);
}

TEST(ProcInfo, OwnListeningSocketIsFound) {
    CFileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener.IsValid());
    // The port stays 0, which lets the kernel choose a free one; getsockname reads it back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.Get(), 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    struct stat status {};
    // A socket's st_ino is the number that appears in its "socket:[...]" link.
    ASSERT_EQ(::fstat(listener.Get(), &status), 0);

    EXPECT_EQ(FindSocketHolder(status.st_ino), static_cast<DWORD>(::getpid()));
    // sin_port is in network byte order, while FindTcpPortOwner expects host order.
    EXPECT_EQ(FindTcpPortOwner(ntohs(address.sin_port)), static_cast<DWORD>(::getpid()));
    EXPECT_EQ(FindSocketHolder(0), std::nullopt);
    // Once the only descriptor is closed, the same inode must have no holder.
    listener.Reset();
    EXPECT_EQ(FindSocketHolder(status.st_ino), std::nullopt);
}

}  // namespace
