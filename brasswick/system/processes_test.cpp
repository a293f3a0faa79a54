// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "brasswick.h"
#include "platform/file_descriptor.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "testing/processes.h"

using namespace testing_support;
using namespace platform;

namespace {

// The empty title in `ppid=` suppresses the heading, leaving just the number; stoul skips the
// blanks before it. For a pid that ps does not find the text holds no number and stoul throws.
DWORD PsParent(pid_t pid) {
    const std::string text = CommandOutput("ps -o ppid= -p " + std::to_string(pid));
    return static_cast<DWORD>(std::stoul(text));
}

// A listening IPv4 socket on a free loopback port.
CFileDescriptor Listen(int* port) {
    // Close-on-exec keeps programs started later, such as ss, from inheriting the socket and
    // becoming further holders of the port.
    CFileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Zeroing leaves the port at 0, which asks bind for any free one; getsockname then writes the
    // chosen port into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!listener.IsValid() ||
        ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 4) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return CFileDescriptor();
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// A shell child whose output is read to its first line; the child keeps running.
struct CShellChild {
    CChildProcess clsProcess;
    std::string strFirstLine;
};

// An ASSERT that fails in here only leaves this function, not the calling test. The caller then
// goes on with a first line that may be empty, on which std::stol would throw.
void StartShell(const std::string& script, CShellChild* child) {
    CPipe pipe;
    ASSERT_EQ(CreateAnonymousPipe(&pipe), ERROR_SUCCESS);
    CProcessStartup startup{"/bin/sh",
                            false,
                            {"/bin/sh", "-c", script},
                            CHILD_STDIO_OUTPUT_TO_PIPE,
                            pipe.clsWriteEnd.Get()};
    ASSERT_EQ(CChildProcess::Start(startup, &child->clsProcess), ERROR_SUCCESS);
    // The shell has its own copy of the write end. If this one stayed open, the end of the shell
    // would not end the pipe, and the loop below would sit out its deadline.
    pipe.clsWriteEnd.Reset();
    char buffer[256];
    std::size_t got = 0;
    // A line may arrive in several pieces, so they are joined until a line break shows up. The
    // deadline is made anew on each pass: 10 seconds apply to one read, not to the whole loop.
    while (child->strFirstLine.find('\n') == std::string::npos &&
           ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, sizeof buffer, CDeadline(10000), &got) ==
               PIPE_READ_DATA) {
        child->strFirstLine.append(buffer, got);
    }
    ASSERT_NE(child->strFirstLine.find('\n'), std::string::npos);
    child->strFirstLine.resize(child->strFirstLine.find('\n'));
}

class Processes : public ::testing::Test {
  protected:
    void TearDown() override {
        for (pid_t pid : ChildrenOf(::getpid())) {
            KillAndReap(pid);
        }
    }
};

TEST_F(Processes, ParentMatchesPs) {
    CShellChild child;
    StartShell("echo $$; exec sleep 30.11", &child);
    // Pid 1 has parent 0, so 0 is a real answer here and differs from BRASSWICK_NO_PROCESS, which
    // has all bits set.
    const pid_t pids[] = {::getpid(), child.clsProcess.Id(), ::getppid(), 1};
    for (pid_t pid : pids) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(GetParentProcessID(static_cast<DWORD>(pid)), PsParent(pid));
    }
    EXPECT_EQ(GetParentProcessID(static_cast<DWORD>(child.clsProcess.Id())),
              static_cast<DWORD>(::getpid()));
}

TEST_F(Processes, ParentOfNoProcess) {
    // This number is far above the highest pid Linux hands out, so it cannot hit a running process
    // by chance.
    EXPECT_EQ(GetParentProcessID(0x7FFFFFF0u), BRASSWICK_NO_PROCESS);
    EXPECT_EQ(GetParentProcessID(BRASSWICK_NO_PROCESS), BRASSWICK_NO_PROCESS);
    EXPECT_EQ(GetParentProcessID(0), BRASSWICK_NO_PROCESS);
}

TEST_F(Processes, PortOfOwnListeningSocket) {
    int port = 0;
    CFileDescriptor listener = Listen(&port);
    ASSERT_TRUE(listener.IsValid());
    EXPECT_EQ(GetProcessIDofAppointedPort(port), static_cast<DWORD>(::getpid()));

    // The same port in network byte order is another number: it names nobody here.
    const int swapped = htons(static_cast<std::uint16_t>(port));
    // Port 40123 is 0x9CBB and becomes 0xBB9C, which is 48028. The check is left out where
    // swapping changes nothing, as with 0x8282, and where some socket already uses the swapped
    // number.
    if (swapped != port && CommandOutput("ss -tanH4 sport = :" + std::to_string(swapped)).empty()) {
        EXPECT_EQ(GetProcessIDofAppointedPort(swapped), BRASSWICK_NO_PROCESS);
    }
    listener.Reset();
    EXPECT_EQ(GetProcessIDofAppointedPort(port), BRASSWICK_NO_PROCESS);  // nobody uses it now
    EXPECT_EQ(GetProcessIDofAppointedPort(-1), BRASSWICK_NO_PROCESS);
    EXPECT_EQ(GetProcessIDofAppointedPort(65536 + port), BRASSWICK_NO_PROCESS);
}

TEST_F(Processes, PortOfAnotherProcess) {
    // Another process listens: python-free, the test forks one that only listens.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    // The forked copy must not return into the test framework, or the remaining tests would run
    // twice. It stays in pause() until it is killed, and _exit would skip the exit handlers copied
    // from the parent.
    if (server == 0) {
        int port = 0;
        CFileDescriptor listener = Listen(&port);
        const ssize_t sent = ::write(ready[1], &port, sizeof port);
        ::pause();
        ::_exit(sent == sizeof port ? 0 : 1);
    }
    ::close(ready[1]);
    int port = 0;
    // This blocks until the child has written its port, which it does after listen, so the lookup
    // cannot come too early. With the write end closed on this side, a child that dies first
    // yields 0 bytes instead of a hang.
    const ssize_t got = ::read(ready[0], &port, sizeof port);
    ::close(ready[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof port));
    ASSERT_GT(port, 0);
    EXPECT_EQ(GetProcessIDofAppointedPort(port), static_cast<DWORD>(server));
    KillAndReap(server);
}

TEST_F(Processes, PortsAgreeWithSs) {
    int ownPort = 0;
    CFileDescriptor listener = Listen(&ownPort);
    ASSERT_TRUE(listener.IsValid());
    // "LISTEN 0 4 127.0.0.1:40123 0.0.0.0:* users:(("name",pid=12,fd=3),...)"
    const std::string listing = CommandOutput("ss -ltnpH4");
    // In the sample line above, group 1 is 40123 and group 2 the list of holders. ss leaves out
    // `users:` where it may not see the process, and such lines do not match.
    const std::regex row(R"(:(\d+)\s+\S+\s+users:\(\((.*)\)\))");
    const std::regex holder(R"(pid=(\d+))");
    int checked = 0;
    bool sawOwn = false;
    for (auto line = std::sregex_iterator(listing.begin(), listing.end(), row);
         line != std::sregex_iterator(); ++line) {
        const int port = std::stoi((*line)[1]);
        const std::string users = (*line)[2];
        // A socket inherited across fork has several holders. The lookup names one process, and
        // any of the holders is accepted.
        std::set<DWORD> pids;
        for (auto pid = std::sregex_iterator(users.begin(), users.end(), holder);
             pid != std::sregex_iterator(); ++pid) {
            pids.insert(static_cast<DWORD>(std::stoul((*pid)[1])));
        }
        SCOPED_TRACE(line->str());
        const DWORD owner = GetProcessIDofAppointedPort(port);
        // Other programs' listeners may close between the two looks; ours stays open.
        if (owner == BRASSWICK_NO_PROCESS && port != ownPort &&
            CommandOutput("ss -ltnH4 sport = :" + std::to_string(port)).empty()) {
            continue;
        }
        EXPECT_EQ(pids.count(owner), 1u);
        // Without this flag the test could pass on other programs' ports alone, even if its own
        // listener were missing from the listing.
        sawOwn = sawOwn || port == ownPort;
        ++checked;
    }
    EXPECT_TRUE(sawOwn) << listing;
    EXPECT_GE(checked, 1);
}

TEST_F(Processes, TerminateChildOfChildTakesBoth) {
    // This process -> shell (the parent) -> sleep (the process named).
    CShellChild shell;
    StartShell("sleep 30.12 & echo $!; wait", &shell);
    const pid_t sleeper = static_cast<pid_t>(std::stol(shell.strFirstLine));
    // The test depends on this chain: TerminateProcessList looks up the parent of the named
    // process and ends it too, unless it is the calling process.
    ASSERT_EQ(ParentOf(sleeper), shell.clsProcess.Id());

    TerminateProcessList(static_cast<DWORD>(sleeper));
    EXPECT_EQ(shell.clsProcess.Wait(10000), ERROR_SUCCESS);  // would sleep 30 s otherwise
    EXPECT_TRUE(WaitUntilEnded(sleeper));
    EXPECT_EQ(::kill(::getpid(), 0), 0);
}

TEST_F(Processes, TerminateOwnChildSparesCallerAndGrandchildren) {
    CShellChild shell;
    StartShell("sleep 30.13 & echo $!; wait", &shell);
    const pid_t sleeper = static_cast<pid_t>(std::stol(shell.strFirstLine));

    // The parent of this shell is the test process itself, so the step that ends the parent is
    // skipped and only the shell is killed.
    TerminateProcessList(static_cast<DWORD>(shell.clsProcess.Id()));
    EXPECT_EQ(shell.clsProcess.Wait(10000), ERROR_SUCCESS);
    // The shell's own child lives on (now an orphan); stop it here.
    EXPECT_NE(StateOf(sleeper), 0);
    EXPECT_NE(StateOf(sleeper), 'Z');
    ::kill(sleeper, SIGKILL);
    EXPECT_TRUE(WaitUntilEnded(sleeper));
}

TEST_F(Processes, TerminateIdsThatNameNoSingleProcess) {
    // kill() would read 0 as this process group and -1 as every process: nothing may happen.
    CShellChild shell;
    StartShell("echo up; exec sleep 30.14", &shell);
    // As a signed pid, 0x80000001 is negative, and kill() would take it for a process group.
    // 0x7FFFFFF0 stays positive but belongs to no process.
    const DWORD ids[] = {0, BRASSWICK_NO_PROCESS, 0x7FFFFFF0u, 0x80000001u};
    for (DWORD id : ids) {
        SCOPED_TRACE(id);
        TerminateProcessList(id);
        EXPECT_EQ(shell.clsProcess.Wait(0), ERROR_TIMEOUT);  // still running
    }
}

TEST(ResolvDNS, LiteralsNamesAndFailures) {
    struct Row {
        const char* name;
        const char16_t* host;
        DWORD expected;  // as the bytes lie in memory, first octet first
    };
    // Copying the bytes keeps the expectation free of the machine's byte order: bytes(10, 1, 2, 3)
    // lies in memory as 0A 01 02 03, which a little-endian machine reads as 0x0302010A.
    auto bytes = [](unsigned a, unsigned b, unsigned c, unsigned d) {
        const unsigned char raw[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                      static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
        DWORD value = 0;
        std::memcpy(&value, raw, sizeof value);
        return value;
    };
    // In the short form the last number fills all remaining octets, so 127.1 means 127.0.0.1. A
    // null host gives 0, which differs from the all-ones value of a name that fails.
    const Row rows[] = {
        {"loopback literal", u"127.0.0.1", bytes(0x7F, 0, 0, 1)},
        {"other literal", u"10.1.2.3", bytes(10, 1, 2, 3)},
        {"short literal form", u"127.1", bytes(0x7F, 0, 0, 1)},
        {"localhost", u"localhost", bytes(0x7F, 0, 0, 1)},
        {"reserved name that never resolves", u"no-such-host.invalid", 0xFFFFFFFFu},
        {"empty", u"", 0xFFFFFFFFu},
        {"null", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolvDNS(row.host), row.expected);
    }
}

}  // namespace
