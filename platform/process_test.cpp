// SPDX-License-Identifier: MIT
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/pipe.h"
#include "platform/win_error.h"
#include "testing/processes.h"

using namespace testing_support;
using namespace platform;

namespace {

// The script is the third argument, after the program name and -c. Capture overrides `stdio` with
// its pipe.
CProcessStartup Shell(const std::string& script, ENUM_CHILD_STDIO stdio = CHILD_STDIO_NULL) {
    CProcessStartup startup;
    startup.strProgram = "/bin/sh";
    startup.arguments = {"/bin/sh", "-c", script};
    startup.nStdio = stdio;
    return startup;
}

// Everything the child writes to its output, until it closes it.
std::string Capture(CProcessStartup startup) {
    CPipe pipe;
    EXPECT_EQ(CreateAnonymousPipe(&pipe), ERROR_SUCCESS);
    startup.nStdio = CHILD_STDIO_OUTPUT_TO_PIPE;
    startup.nOutputFd = pipe.clsWriteEnd.Get();
    CChildProcess child;
    EXPECT_EQ(CChildProcess::Start(startup, &child), ERROR_SUCCESS);
    // While this process holds a write end, the pipe never reports its end, and the loop below
    // would run into its time limit.
    pipe.clsWriteEnd.Reset();
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // Each read gets a new limit of 10 seconds. The loop stops at the first result that is not
    // data, be it the end, a timeout or a failure.
    while (ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, sizeof buffer, CDeadline(10000), &got) ==
           PIPE_READ_DATA) {
        text.append(buffer, got);
    }
    EXPECT_EQ(child.Wait(10000), ERROR_SUCCESS);
    return text;
}

TEST(ChildProcess, StartFailuresGiveWin32Codes) {
    struct Row {
        const char* name;
        CProcessStartup startup;
        DWORD expected;
    };
    const Row rows[] = {
        {"missing file", {"/nonexistent/program", false, {"program"}}, ERROR_FILE_NOT_FOUND},
        {"name not on PATH", {"quillmoth-no-such-program", true, {"x"}}, ERROR_FILE_NOT_FOUND},
        {"a folder", {"/tmp", false, {"/tmp"}}, ERROR_ACCESS_DENIED},
        {"no program given", {"", true, {"x"}}, ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same count afterwards shows that a failed start left neither a running child nor a
        // zombie.
        const std::size_t before = ChildrenOf(::getpid()).size();
        CChildProcess child;
        // Cleared first, so that the code found afterwards must come from this Start and not from
        // the row before.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CChildProcess::Start(row.startup, &child), row.expected);
        EXPECT_EQ(GetLastError(), row.expected);
        EXPECT_EQ(child.Id(), -1);
        EXPECT_EQ(ChildrenOf(::getpid()).size(), before);
    }
}

TEST(ChildProcess, WaitsForTheEndAndReaps) {
    CChildProcess child;
    ASSERT_EQ(CChildProcess::Start(Shell("exit 3"), &child), ERROR_SUCCESS);
    const pid_t pid = child.Id();
    EXPECT_EQ(child.Wait(10000), ERROR_SUCCESS);
    EXPECT_EQ(StateOf(pid), 0);               // reaped, not a zombie
    EXPECT_EQ(child.Wait(0), ERROR_SUCCESS);  // an ended process stays ended
}

TEST(ChildProcess, LimitPassesWhileRunningAndForgottenChildIsReapedLater) {
    CChildProcess child;
    // The fields are program, search on PATH, arguments and stdio, in the order CProcessStartup
    // declares them.
    CProcessStartup sleeper{"sleep", true, {"sleep", "30.25"}, CHILD_STDIO_NULL};
    ASSERT_EQ(CChildProcess::Start(sleeper, &child), ERROR_SUCCESS);
    const pid_t pid = child.Id();
    EXPECT_EQ(child.Wait(0), ERROR_TIMEOUT);
    EXPECT_EQ(child.Wait(50), ERROR_TIMEOUT);
    // Move assignment calls Forget, which puts the running child's pidfd on the forgotten list.
    // The object's id is -1 from here on, hence the copy in `pid`.
    child = CChildProcess();  // forgotten, still running
    ASSERT_NE(StateOf(pid), 0);
    EXPECT_NE(StateOf(pid), 'Z');

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(WaitUntilEnded(pid));
    // Any later start reaps it.
    CChildProcess next;
    ASSERT_EQ(CChildProcess::Start(Shell("exit 0"), &next), ERROR_SUCCESS);
    EXPECT_EQ(next.Wait(10000), ERROR_SUCCESS);
    // The Start of `next` went through the forgotten list and reaped the killed sleeper, although
    // nobody waited for it by name.
    EXPECT_EQ(StateOf(pid), 0);
}

TEST(ChildProcess, OnlyStandardDescriptorsReachTheChild) {
    // A descriptor this process holds without close-on-exec must still not be inherited.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    // A shell may replace itself with its last command. The closing ":" keeps ls from being last,
    // so $$ remains the shell and the descriptor ls opens to read the folder is not listed.
    const std::string listing = Capture(Shell("ls /proc/$$/fd; :"));
    ::close(leaky);
    std::istringstream lines(listing);
    std::string line;
    std::vector<std::string> fds;
    while (std::getline(lines, line)) {
        fds.push_back(line);
    }
    // ls sorts the names and writes one per line when its output is a pipe, so the order can be
    // compared directly.
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"})) << listing;
}

TEST(ChildProcess, StandardStreamsAsAsked) {
    // Output and errors share the pipe.
    EXPECT_EQ(Capture(Shell("echo out; echo err >&2")), "out\nerr\n");
    // With CHILD_STDIO_NULL all three are /dev/null.
    CChildProcess child;
    ASSERT_EQ(CChildProcess::Start(Shell("for n in 0 1 2; do "
                                         "test \"$(readlink /proc/$$/fd/$n)\" = /dev/null || "
                                         "exit 1; done"),
                                   &child),
              ERROR_SUCCESS);
    EXPECT_EQ(child.Wait(10000), ERROR_SUCCESS);
    EXPECT_EQ(StateOf(child.Id()), 0);
}

TEST(ChildProcess, SignalsStartAtTheirDefaults) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so without the reset in
    // CSpawnAttributes::Prepare the child would show SIGPIPE in SigIgn. The old action is put back
    // once the output is captured.
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    const std::string status = Capture(Shell("grep -E '^Sig(Ign|Blk)' /proc/self/status"));
    ::sigaction(SIGPIPE, &previous, nullptr);
    // SIGPIPE is bit 13 (0x1000) of SigIgn; nothing is blocked.
    EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
    const std::size_t ign = status.find("SigIgn:\t");
    ASSERT_NE(ign, std::string::npos) << status;
    // "SigIgn:" and the tab take 8 characters, and the mask after them is 16 hex digits, which is
    // 64 bits.
    const unsigned long long ignored = std::stoull(status.substr(ign + 8, 16), nullptr, 16);
    // Signal n has bit n - 1, so SIGPIPE, 13, is tested with 1 << 12 = 0x1000.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << status;
}

TEST(TerminateProcessById, KillsAndRefusesGroupIds) {
    CChildProcess child;
    CProcessStartup sleeper{"sleep", true, {"sleep", "30.5"}, CHILD_STDIO_NULL};
    ASSERT_EQ(CChildProcess::Start(sleeper, &child), ERROR_SUCCESS);
    EXPECT_TRUE(TerminateProcessById(static_cast<DWORD>(child.Id())));
    // Ends long before the 30.5 seconds of the sleep, which shows that the kill took effect.
    EXPECT_EQ(child.Wait(10000), ERROR_SUCCESS);

    // 0 and -1 would reach the whole process group or every process: never signalled.
    EXPECT_FALSE(TerminateProcessById(0));
    // As a pid_t this would be -1. The next value, 0x80000000, is INT_MAX + 1, the smallest id
    // refused for being too large.
    EXPECT_FALSE(TerminateProcessById(0xFFFFFFFFu));
    EXPECT_FALSE(TerminateProcessById(0x80000000u));
}

}  // namespace
