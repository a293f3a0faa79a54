#pragma once
// Test support: loopback servers written in Python as child processes, the engine simulator
// (tools/engine_simulator) among them. A server announces itself with one first line
// "READY <scheme>://127.0.0.1:<port>", ends when its standard input closes (so also when the test
// process dies), and is stopped with SIGTERM when the object goes.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The first `count` bytes of the simulator's filler content (its 64-byte filler line repeated):
// what a delivering fault sends for a file name that is not a picture.
std::string SimulatorFiller(std::size_t count);

class PythonServerProcess {
  public:
    // Starts `python3 -B <script> <arguments>` and waits (at most about 20 s) for its READY
    // line. Throws std::runtime_error when it does not come.
    PythonServerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~PythonServerProcess();
    PythonServerProcess(const PythonServerProcess&) = delete;
    PythonServerProcess& operator=(const PythonServerProcess&) = delete;

    const std::string& BaseUrl() const { return m_baseUrl; }  // "http://127.0.0.1:PORT"
    unsigned short Port() const { return m_port; }

  private:
    void Stop();

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_baseUrl;
    unsigned short m_port = 0;
};

class SimulatorProcess : public PythonServerProcess {
  public:
    // The simulator with `--record <recordFile> --stop-on-stdin-eof <options>`.
    SimulatorProcess(const std::string& recordFile, const std::vector<std::string>& options);

    // The record's lines so far (one JSON object each).
    std::vector<std::string> RecordLines() const;

  private:
    std::string m_record;
};
