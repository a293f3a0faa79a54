// SPDX-License-Identifier: MIT
#pragma once
// Test support: loopback servers written in Python as child processes, the engine simulator
// (tools/engine_simulator) among them. A server announces itself with one first line
// "READY <scheme>://127.0.0.1:<port>", ends when its standard input closes (so also when the test
// process dies), and is stopped with SIGTERM when the object goes.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// The first `count` bytes of the simulator's filler content (its 64-byte filler line repeated):
// what a delivering fault sends for a file name that is not a picture.
std::string SimulatorFiller(std::size_t count);

class CPythonServerProcess {
  public:
    // Starts `python3 -B <script> <arguments>` and waits (at most about 20 s) for its READY
    // line. Throws std::runtime_error when it does not come.
    CPythonServerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~CPythonServerProcess();
    CPythonServerProcess(const CPythonServerProcess&) = delete;
    CPythonServerProcess& operator=(const CPythonServerProcess&) = delete;

    const std::string& BaseUrl() const { return m_strBaseUrl; }  // "http://127.0.0.1:PORT"
    unsigned short Port() const { return m_nPort; }

  private:
    void Stop();

    pid_t m_nPid = -1;
    int m_hStdin = -1;
    int m_hStdout = -1;
    std::string m_strBaseUrl;
    unsigned short m_nPort = 0;
};

class CSimulatorProcess : public CPythonServerProcess {
  public:
    // The simulator with `--record <recordFile> --stop-on-stdin-eof <options>`.
    CSimulatorProcess(const std::string& recordFile, const std::vector<std::string>& options);

    // The record's lines so far (one JSON object each).
    std::vector<std::string> RecordLines() const;

  private:
    std::string m_strRecord;
};

}  // namespace testing_support
