#pragma once
// Test support: the engine simulator (tools/engine_simulator) as a child process on loopback.
// Started with --stop-on-stdin-eof, so it also ends when the test process dies; stopped with
// SIGTERM when the object goes.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The first `count` bytes of the simulator's filler content (its 64-byte filler line repeated):
// what a delivering fault sends for a file name that is not a picture.
std::string SimulatorFiller(std::size_t count);

class SimulatorProcess {
  public:
    // Starts `python3 -B engine_simulator.py --record <recordFile> <options>` and waits (at most
    // about 20 s) for its READY line. Throws std::runtime_error when it does not come.
    SimulatorProcess(const std::string& recordFile, const std::vector<std::string>& options);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    const std::string& BaseUrl() const { return m_baseUrl; }  // "http://127.0.0.1:PORT"
    unsigned short Port() const { return m_port; }
    // The record's lines so far (one JSON object each).
    std::vector<std::string> RecordLines() const;

  private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_record;
    std::string m_baseUrl;
    unsigned short m_port = 0;
};
