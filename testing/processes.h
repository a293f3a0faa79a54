// SPDX-License-Identifier: MIT
#pragma once
// Test support: looks at processes through /proc directly (not through the code under test) and
// cleans up what a test started. Header-only, for test programs.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/file_contents.h"

namespace testing_support {

// The text of /proc/<pid>/stat after the command name: state, parent, ...
inline std::string StatFields(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos ? std::string() : line.substr(close + 2);
}

// 'R', 'S', 'Z', ... or 0 once the process is gone.
inline char StateOf(pid_t pid) {
    const std::string fields = StatFields(pid);
    return fields.empty() ? 0 : fields[0];
}

inline pid_t ParentOf(pid_t pid) {
    std::istringstream fields(StatFields(pid));
    char state = 0;
    long parent = -1;
    fields >> state >> parent;
    return static_cast<pid_t>(parent);
}

// The argument vector joined by blanks.
inline std::string CommandLineOf(pid_t pid) {
    std::string text = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '\0' ? ' ' : c;
    }
    return text;
}

inline std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (ParentOf(pid) == parent) {
            children.push_back(pid);
        }
    }
    return children;
}

// The living (not zombie) children of this process started with exactly `commandLine`.
inline std::vector<pid_t> RunningChildren(const std::string& commandLine) {
    std::vector<pid_t> found;
    for (pid_t pid : ChildrenOf(::getpid())) {
        if (StateOf(pid) != 'Z' && StateOf(pid) != 0 && CommandLineOf(pid) == commandLine) {
            found.push_back(pid);
        }
    }
    return found;
}

inline std::vector<pid_t> ZombieChildren() {
    std::vector<pid_t> found;
    for (pid_t pid : ChildrenOf(::getpid())) {
        if (StateOf(pid) == 'Z') {
            found.push_back(pid);
        }
    }
    return found;
}

inline void PauseMs(long ms) {
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

// Waits (at most about 10 s) until a living child runs exactly `commandLine`: a child started
// through the shell shows its own command line only once the shell has replaced itself with it,
// which a busy machine may do late. The children found, empty when none came.
inline std::vector<pid_t> AwaitRunningChildren(const std::string& commandLine) {
    std::vector<pid_t> running = RunningChildren(commandLine);
    for (int round = 0; round < 1000 && running.empty(); ++round) {
        PauseMs(10);
        running = RunningChildren(commandLine);
    }
    return running;
}

// Waits (at most about 5 s) until `pid` is gone or a zombie. True when it is.
inline bool WaitUntilEnded(pid_t pid) {
    for (int round = 0; round < 500; ++round) {
        const char state = StateOf(pid);
        if (state == 0 || state == 'Z' || state == 'X') {
            return true;
        }
        PauseMs(10);
    }
    return false;
}

// Everything a shell command prints on its output (read through popen: the oracle side).
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
    }
    ::pclose(pipe);
    return text;
}

// Kills a child of this process and reaps it (the library may have reaped it already).
inline void KillAndReap(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace testing_support
