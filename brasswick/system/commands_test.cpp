// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "brasswick.h"
#include "testing/file_contents.h"
#include "testing/processes.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array;
        // afterwards it holds the real path.
        char pattern[] = "/tmp/brasswick-commands-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        // Whatever a test left running is stopped here at the latest.
        for (pid_t pid : ChildrenOf(::getpid())) {
            KillAndReap(pid);
        }
        // The children go first, because one that still runs could write into the folder while it
        // is being removed.
        fs::remove_all(m_folder);
    }

    // An executable shell script in the test folder.
    fs::path Script(const std::string& name, const std::string& body) {
        const fs::path path = m_folder / name;
        // The unnamed stream is closed at the end of this statement. Linux refuses to execute a
        // file that is still open for writing, so a named stream living on to the return would
        // break the callers.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    fs::path m_folder;
};

TEST_F(Commands, RunCMDStatuses) {
    struct Row {
        const char* name;
        std::u16string commandLine;
        DWORD expected;
    };
    // The status tells whether the program could be started, not how it ended: `false` exits with
    // 1 and still gives ERROR_SUCCESS. An empty line is refused as a parameter, while three blanks
    // get as far as the search for a program and fail there.
    const Row rows[] = {
        {"ends at once", u"true", ERROR_SUCCESS},
        {"exit code is not reported", u"false", ERROR_SUCCESS},
        {"path given", u"/bin/true", ERROR_SUCCESS},
        {"empty", u"", ERROR_INVALID_PARAMETER},
        {"blank names no program", u"   ", ERROR_FILE_NOT_FOUND},
        {"not on PATH", u"quillmoth-no-such-program --help", ERROR_FILE_NOT_FOUND},
        {"missing path", u"/nonexistent/bin/tool", ERROR_FILE_NOT_FOUND},
        {"not executable", u"/etc/passwd", ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW commandLine(row.commandLine);
        EXPECT_EQ(RunCMD(commandLine, 5000), row.expected);
        EXPECT_EQ(commandLine.Str(), row.commandLine);  // left as it was
    }
}

TEST_F(Commands, RunCMDPassesWordsAndSilencesStreams) {
    const fs::path out = m_folder / "words";
    // The script sees the words as Windows rules split them, and /dev/null as its streams.
    const fs::path script =
        Script("words.sh",
               "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
               "printf '[%s]' \"$@\" > '" +
                   out.string() + "'; echo \"$streams\" >> '" + out.string() + "'");
    // Without the C++ escapes the words read "a b" c\"d "" 树莓派. The quotes hold a b together, the
    // backslash makes the next quote a plain character, and the empty pair still counts as a word,
    // which gives four arguments.
    CStringW commandLine(Wide(script.string()) + u" \"a b\" c\\\"d \"\" 树莓派");
    ASSERT_EQ(RunCMD(commandLine, 10000), ERROR_SUCCESS);
    // printf ends without a line break, so the first link target follows the last bracket
    // directly. Within the command substitution `$$` is still the script's own pid, so fd/1 names
    // the script's output and not the pipe of the substitution.
    EXPECT_EQ(ReadFile(out), "[a b][c\"d][][树莓派]/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(Commands, RunCMDLeavesALateProgramRunning) {
    struct Row {
        const char* name;
        std::string commandLine;
        DWORD limit;
    };
    const Row rows[] = {
        {"limit passes", "sleep 30.75", 200},
        {"limit 0 only looks", "sleep 30.7", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW commandLine(Wide(row.commandLine));
        EXPECT_EQ(RunCMD(commandLine, row.limit), ERROR_TIMEOUT);
        // With limit 0 the call can return before the new process shows its final command line,
        // hence a lookup that waits for it.
        const std::vector<pid_t> running = AwaitRunningChildren(row.commandLine);
        ASSERT_EQ(running.size(), 1u);
        // A child that has ended but was not reaped still has a process entry, in state Z; this
        // tells a program left running from a dead one.
        EXPECT_NE(StateOf(running[0]), 'Z');
        KillAndReap(running[0]);
    }
}

TEST_F(Commands, RunCmdFileStatuses) {
    const fs::path marker = m_folder / "ran";
    const fs::path counts = Script("counts.sh", "echo $# > '" + marker.string() + "'");
    // `exec` turns the shell into the sleep itself. The child is then found under the sleep's
    // command line, and killing that one pid leaves nothing behind.
    const fs::path sleeper = Script("sleeper.sh", "exec sleep 30.65");
    const fs::path plain = m_folder / "plain.txt";
    std::ofstream(plain) << "not a program\n";

    const std::size_t before = ChildrenOf(::getpid()).size();
    // RunCMD takes limit 0 as a single look at a started program; here 0 is refused before
    // anything starts. The child count and the absent marker file both show it.
    EXPECT_EQ(RunCmdFile(CStringW(Wide(counts.string())), 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ChildrenOf(::getpid()).size(), before);  // limit 0: nothing started
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(RunCmdFile(CStringW(u""), 5000), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RunCmdFile(CStringW(u"/nonexistent/program"), 5000), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RunCmdFile(CStringW(u"true"), 5000), ERROR_FILE_NOT_FOUND);  // no PATH lookup
    EXPECT_EQ(RunCmdFile(CStringW(Wide(plain.string())), 5000), ERROR_ACCESS_DENIED);

    ASSERT_EQ(RunCmdFile(CStringW(Wide(counts.string())), 10000), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(marker), "0\n");  // started with no arguments

    EXPECT_EQ(RunCmdFile(CStringW(Wide(sleeper.string())), 100), ERROR_TIMEOUT);
    const std::vector<pid_t> running = AwaitRunningChildren("sleep 30.65");
    ASSERT_EQ(running.size(), 1u);
    KillAndReap(running[0]);
}

TEST_F(Commands, RunCmdWithPipeCleansTheOutput) {
    struct Row {
        const char* name;
        std::u16string command;
        std::u16string expected;
    };
    // The doubled backslashes reach the shell as single ones, and printf turns them into control
    // characters. In the row with a notice inside a line, cutting the first notice joins a and b,
    // and cutting the second leaves an empty line between two breaks: "ab\n\nc".
    const Row rows[] = {
        {"two lines", u"printf 'one\\ntwo\\n'", u"one\ntwo"},
        {"blanks, tabs and CR LF trimmed at both ends",
         u"printf '\\r\\n \\t one\\r\\ntwo \\t\\r\\n'", u"one\r\ntwo"},
        {"daemon notices removed",
         u"echo '* daemon not running. starting it now on port 5037 *'; "
         u"echo '* daemon started successfully *'; echo 'List of devices attached'",
         u"List of devices attached"},
        {"notice inside a line, breaks around it stay",
         u"printf 'a* daemon not running. starting it now *b\\n* daemon started successfully "
         u"*\\nc'",
         u"ab\n\nc"},
        {"errors captured too", u"echo out; echo err >&2", u"out\nerr"},
        {"prints nothing", u"true", u""},
        {"a shell command line", u"echo $((6 * 7)) | cat; echo \"a  b\"", u"42\na  b"},
        {"UTF-8 output", u"echo 树莓派", u"树莓派"},
        {"a chunk ends at its first zero byte", u"printf 'ab\\000cd'", u"ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled beforehand, so that the row expecting empty text proves the output was
        // overwritten and not just left alone.
        CStringW output(u"marker");
        EXPECT_EQ(RunCmdWithPipe(CStringW(row.command), &output, 10000), ERROR_SUCCESS);
        EXPECT_EQ(output.Str(), row.expected);
    }
}

TEST_F(Commands, InfiniteLimitWaitsForTheEnd) {
    CStringW commandLine(u"sleep 0.1");
    EXPECT_EQ(RunCMD(commandLine, INFINITE), ERROR_SUCCESS);
    // Had RunCMD returned before the end, the sleep would still be listed here.
    EXPECT_TRUE(RunningChildren("sleep 0.1").empty());
    CStringW output;
    EXPECT_EQ(RunCmdWithPipe(CStringW(u"sleep 0.1; echo late"), &output, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(output.Str(), u"late");
    const fs::path script = Script("brief.sh", "sleep 0.1");
    EXPECT_EQ(RunCmdFile(CStringW(Wide(script.string())), INFINITE), ERROR_SUCCESS);
    EXPECT_TRUE(ZombieChildren().empty());
}

TEST_F(Commands, RunCmdWithPipeRefusals) {
    CStringW output(u"untouched");
    EXPECT_EQ(RunCmdWithPipe(CStringW(u""), &output, 1000), ERROR_INVALID_PARAMETER);
    // A refused call leaves the caller's text alone, whereas a call with limit 0 and a valid
    // command replaces it with an empty string.
    EXPECT_EQ(output.Str(), u"untouched");
    EXPECT_EQ(RunCmdWithPipe(CStringW(u"echo hi"), nullptr, 1000), ERROR_INVALID_PARAMETER);
}

TEST_F(Commands, RunCmdWithPipeKeepsToItsLimit) {
    struct Row {
        const char* name;
        std::u16string command;
        DWORD limit;
        std::u16string expected;
        std::string leftRunning;
    };
    const Row rows[] = {
        {"limit 0 reads nothing", u"exec sleep 30.45", 0, u"", "sleep 30.45"},
        {"silent command", u"exec sleep 30.6", 1000, u"", "sleep 30.6"},
        {"prints, then falls silent", u"echo partial; exec sleep 30.4", 2500, u"partial",
         "sleep 30.4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW output(u"marker");
        // Running out of time is no error here, unlike in RunCMD: the status stays ERROR_SUCCESS
        // and the output holds what was read until then.
        EXPECT_EQ(RunCmdWithPipe(CStringW(row.command), &output, row.limit), ERROR_SUCCESS);
        EXPECT_EQ(output.Str(), row.expected);
        // The command is not stopped; find it, whatever it has become by now, and stop it.
        const std::vector<pid_t> running = AwaitRunningChildren(row.leftRunning);
        ASSERT_EQ(running.size(), 1u);
        KillAndReap(running[0]);
    }
}

TEST_F(Commands, RunCmdWithPipeChildGetsOnlyStandardDescriptors) {
    // A descriptor without close-on-exec, as another part of the program might hold one.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    CStringW output;
    // The closing `:` keeps `ls` from being the last command, which some shells run in their own
    // place. `$$` then names the waiting shell, and the directory that `ls` itself opens does not
    // show up in the list.
    const DWORD status = RunCmdWithPipe(CStringW(u"ls /proc/$$/fd; :"), &output, 10000);
    ::close(leaky);
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(output.Str(), u"0\n1\n2");
}

TEST_F(Commands, TwoRunCmdWithPipeCallsAtOnce) {
    CStringW first;
    CStringW second;
    DWORD firstStatus = 1;
    DWORD secondStatus = 1;
    // Both loops take about 0.6 s, so the two calls overlap. Each has its own string and status; a
    // line from the other command in either text would show that their pipes got mixed.
    std::thread other([&] {
        secondStatus = RunCmdWithPipe(
            CStringW(u"for i in 1 2 3; do echo second $i; sleep 0.2; done"), &second, 20000);
    });
    firstStatus = RunCmdWithPipe(CStringW(u"for i in 1 2 3; do echo first $i; sleep 0.2; done"),
                                 &first, 20000);
    // The join must come before the checks, since the other thread writes `second` and
    // `secondStatus` until it ends.
    other.join();
    EXPECT_EQ(firstStatus, ERROR_SUCCESS);
    EXPECT_EQ(secondStatus, ERROR_SUCCESS);
    EXPECT_EQ(first.Str(), u"first 1\nfirst 2\nfirst 3");
    EXPECT_EQ(second.Str(), u"second 1\nsecond 2\nsecond 3");
}

TEST_F(Commands, NoZombiesAreLeftBehind) {
    // Commands that ran to their end, and one forgotten at its limit that ends on its own later.
    CStringW output;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(RunCmdWithPipe(CStringW(u"echo done"), &output, 10000), ERROR_SUCCESS);
        CStringW commandLine(u"true");
        ASSERT_EQ(RunCMD(commandLine, 10000), ERROR_SUCCESS);
    }
    CStringW brief(u"sleep 1.05");
    // Limit 0 gives up at once, so nobody is waiting for this child when it ends about a second
    // later.
    ASSERT_EQ(RunCMD(brief, 0), ERROR_TIMEOUT);
    const std::vector<pid_t> late = AwaitRunningChildren("sleep 1.05");
    ASSERT_EQ(late.size(), 1u);
    ASSERT_TRUE(WaitUntilEnded(late[0]));
    CStringW next(u"true");
    ASSERT_EQ(RunCMD(next, 10000), ERROR_SUCCESS);  // any later call reaps the forgotten one
    // State 0 means that there is no process entry left, which is more than having ended: an
    // unreaped child would give Z.
    EXPECT_EQ(StateOf(late[0]), 0);
    EXPECT_TRUE(ZombieChildren().empty());
}

}  // namespace
