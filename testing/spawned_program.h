// SPDX-License-Identifier: MIT
#pragma once
// Test support: a child process with its standard output and error on pipes (or its error on a
// pseudo-terminal), every wait bounded.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Where the child's standard error goes.
enum class ErrorsTo {
    kPipe,
    // A pseudo-terminal of 120 columns in raw mode (no line-end translation), which the child
    // takes for a terminal; Errors() holds what was written to it.
    kTerminal,
};

class CSpawnedProgram {
  public:
    // Starts `arguments[0]` (a path) with `arguments` and the current environment plus
    // `extraEnvironment` ("NAME=value" entries, overriding). Throws std::runtime_error when it
    // cannot be started.
    CSpawnedProgram(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment = {},
                    ErrorsTo errorsTo = ErrorsTo::kPipe);
    // Kills the child if it still runs and reaps it.
    ~CSpawnedProgram();
    CSpawnedProgram(const CSpawnedProgram&) = delete;
    CSpawnedProgram& operator=(const CSpawnedProgram&) = delete;

    // Reads standard output until it holds a full line (returned without the newline), or ""
    // when the time ran out or the output ended first.
    std::string ReadLine(std::chrono::milliseconds limit);

    // Waits until standard output holds `text` anywhere; false when the time ran out.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);

    void Signal(int signalNumber);

    // Reads both pipes to their end and reaps the child; its exit status, or -1 when it had
    // not ended within `limit` (it is then killed).
    int Wait(std::chrono::milliseconds limit);

    const std::string& Output() const { return m_out; }
    const std::string& Errors() const { return m_err; }
    pid_t Pid() const { return m_pid; }

  private:
    bool Pump(std::chrono::milliseconds slice);

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
    std::size_t m_lineStart = 0;
    int m_status = -1;
};

}  // namespace testing_support
