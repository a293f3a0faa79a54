// SPDX-License-Identifier: MIT
#pragma once
// Child processes in the manner of CreateProcessW, WaitForSingleObject and TerminateProcess,
// over posix_spawn, pidfd and waitpid.
//
// A started program gets its three standard descriptors and nothing else: every other
// descriptor of the calling process is closed in the child, whatever its close-on-exec flag.
// It starts with default signal dispositions and an empty signal mask, in the caller's
// environment and current folder.
//
// Forgetting a process (destroying its CChildProcess) leaves it running, as closing a process
// handle does on Windows. A forgotten child is reaped once it ends, at a later start, wait or
// forget of any child, so that it does not linger as a zombie.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/file_descriptor.h"
#include "platform/win_types.h"

namespace platform {

enum ENUM_CHILD_STDIO {
    CHILD_STDIO_INHERIT,         // the caller's standard descriptors
    CHILD_STDIO_NULL,            // all three on /dev/null: nothing to read, output goes nowhere
    CHILD_STDIO_OUTPUT_TO_PIPE,  // input inherited; output and errors into nOutputFd
};

struct CProcessStartup {
    std::string strProgram;  // a path (UTF-8), or with bSearchPath a name looked up on PATH
    bool bSearchPath = false;
    std::vector<std::string> arguments;  // the argument vector, program name first
    ENUM_CHILD_STDIO nStdio = CHILD_STDIO_INHERIT;
    int nOutputFd = -1;  // for CHILD_STDIO_OUTPUT_TO_PIPE: the pipe's write end
};

class PLATFORM_API CChildProcess {
  public:
    CChildProcess() = default;
    CChildProcess(CChildProcess&& other) noexcept;
    CChildProcess& operator=(CChildProcess&& other) noexcept;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess();

    // Starts the program into *child: 0, or the Win32 code of the failure (2 for a program that
    // does not exist, 5 for one that may not be run, 193 for a file that is no program, ...),
    // also set as the last error. Nothing is left open or running on failure.
    [[nodiscard]] static DWORD Start(const CProcessStartup& startup, CChildProcess* child);

    // 0 once the process has ended (it is reaped then), ERROR_TIMEOUT (1460) when the limit
    // (milliseconds, INFINITE for none; 0 only looks) passes first, otherwise the code of the
    // failed wait.
    [[nodiscard]] DWORD Wait(DWORD limitMs);
    [[nodiscard]] DWORD WaitUntil(const CDeadline& deadline);

    pid_t Id() const { return m_nPid; }

  private:
    void Forget();

    pid_t m_nPid = -1;
    CFileDescriptor m_clsPidFd;  // refers to exactly this process, even after its id is reused
    bool m_bReaped = false;
};

// The calling process's identifier.
PLATFORM_API DWORD GetCurrentProcessId();

// Sends SIGKILL, like TerminateProcess. False when `processId` names no process that may be
// signalled; ids that are no single process (0 and above INT_MAX, which kill() would take as
// process groups or "every process") are refused without signalling anything.
PLATFORM_API bool TerminateProcessById(DWORD processId);

}  // namespace platform
