// SPDX-License-Identifier: MIT
#include "testing/python_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

extern char** environ;

#ifndef QUILLMOTH_SOURCE_DIR
#error "QUILLMOTH_SOURCE_DIR names the source tree"
#endif

namespace testing_support {

std::string SimulatorFiller(std::size_t count) {
    const std::string line = "Quillmoth engine simulator filler 0123456789 abcdefghijklmnopq.\n";
    std::string bytes;
    // The loop can overshoot by less than one line, which the reserve covers; resize then cuts to
    // the exact count.
    bytes.reserve(count + line.size());
    while (bytes.size() < count) {
        bytes += line;
    }
    bytes.resize(count);
    return bytes;
}

namespace {

std::vector<std::string> SimulatorArguments(const std::string& recordFile,
                                            const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--record", recordFile, "--stop-on-stdin-eof",
                                          "--max-seconds", "240"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

}  // namespace

// The base receives the parameter, not m_strRecord, because members are constructed only after the
// base.
CSimulatorProcess::CSimulatorProcess(const std::string& recordFile,
                                     const std::vector<std::string>& options)
    : CPythonServerProcess(
          std::string(QUILLMOTH_SOURCE_DIR) + "/tools/engine_simulator/engine_simulator.py",
          SimulatorArguments(recordFile, options)),
      m_strRecord(recordFile) {}

CPythonServerProcess::CPythonServerProcess(const std::string& script,
                                           const std::vector<std::string>& options) {
    int in[2];
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 on 0
    // and 1 survive. A child holding the write end of its own stdin would never see end of file
    // there.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<std::string> arguments = {"python3", "-B", script};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // These pointers lead into `arguments`, which must stay unchanged until the spawn is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int spawned = ::posix_spawnp(&m_nPid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_hStdin = in[1];
    m_hStdout = out[0];
    if (spawned != 0) {
        // After a failed spawn the pid is unspecified, so it is reset before Stop could signal it.
        // Stop is called by hand because a throwing constructor runs no destructor of its own
        // class.
        m_nPid = -1;
        Stop();
        throw std::runtime_error("cannot start python3");
    }
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at a full line, at end of file when the child has died, or after about 20 s. The short
    // poll lets the deadline be noticed while the child is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd waiting{m_hStdout, POLLIN, 0};
        if (::poll(&waiting, 1, 200) <= 0) {
            continue;
        }
        char data[256];
        const ssize_t got = ::read(m_hStdout, data, sizeof data);
        if (got <= 0) {
            break;
        }
        line.append(data, static_cast<std::size_t>(got));
    }
    const std::string prefix = "READY ";
    const std::size_t portAt = line.find("://127.0.0.1:");
    if (line.rfind(prefix, 0) != 0 || portAt == std::string::npos) {
        Stop();
        throw std::runtime_error("the server did not start: " + line);
    }
    m_strBaseUrl = line.substr(prefix.size(), line.find('\n') - prefix.size());
    m_nPort = static_cast<unsigned short>(std::stoul(line.substr(portAt + 13)));
}

CPythonServerProcess::~CPythonServerProcess() {
    Stop();
}

// Can be called repeatedly, as each handle is reset once released. The wait blocks until the child
// has ended, so no zombie remains.
void CPythonServerProcess::Stop() {
    if (m_nPid > 0) {
        ::kill(m_nPid, SIGTERM);
        int status = 0;
        ::waitpid(m_nPid, &status, 0);
        m_nPid = -1;
    }
    if (m_hStdin >= 0) {
        ::close(m_hStdin);
        m_hStdin = -1;
    }
    if (m_hStdout >= 0) {
        ::close(m_hStdout);
        m_hStdout = -1;
    }
}

// Reads the file afresh on each call; a file that cannot be opened gives an empty list.
std::vector<std::string> CSimulatorProcess::RecordLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_strRecord);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace testing_support
