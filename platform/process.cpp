// SPDX-License-Identifier: MIT
// Child processes. Waiting goes through a pidfd where the kernel has them, so that a wait with a
// limit needs no polling and a forgotten child can be reaped later without any risk of reaping
// a stranger that inherited its id.

#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <utility>

#include "platform/win_error.h"

extern char** environ;

namespace platform {

namespace {

// Children whose callers stopped waiting for them, each as a pidfd.
std::mutex g_forgottenLock;
// Owns its descriptors: Forget hands them over and ReapForgotten closes them. Read or change it
// only under g_forgottenLock.
std::vector<int> g_forgotten;

// Through syscall(): the C library's own wrapper is missing or unusable from C++ on some systems.
int OpenPidFd(pid_t pid) {
    // Gives -1 where the kernel has no such call. Start does not count that as a failure, and the
    // child is then waited for by its id.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

enum ENUM_REAP { REAP_ENDED, REAP_RUNNING, REAP_FAILED };

// `options` is 0 to block until the end or WNOHANG to look once. After REAP_FAILED errno still
// holds the cause, which WaitUntil reports.
ENUM_REAP ReapByPidFd(int pidFd, int options) {
    siginfo_t info{};
    while (true) {
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidFd), &info,
                     WEXITED | options) == 0) {
            // With WNOHANG waitid also returns 0 for a child that is still running, and only a
            // zero si_pid tells the two apart.
            return info.si_pid != 0 ? REAP_ENDED : REAP_RUNNING;
        }
        if (errno == EINTR) {
            continue;
        }
        // ECHILD: already reaped elsewhere (SIGCHLD ignored, or the owner waited itself).
        return errno == ECHILD ? REAP_ENDED : REAP_FAILED;
    }
}

// Takes g_forgottenLock itself, so a caller must not hold it. Running children are moved to the
// front: of pidfds 7, 8 and 9 with 8 ended, 7 goes to slot 0, 9 to slot 1, and the list shrinks to
// 2.
void ReapForgotten() {
    std::lock_guard<std::mutex> hold(g_forgottenLock);
    std::size_t kept = 0;
    for (int pidFd : g_forgotten) {
        if (ReapByPidFd(pidFd, WNOHANG) == REAP_RUNNING) {
            // `kept` never passes the position being read, so no unread entry is overwritten.
            g_forgotten[kept++] = pidFd;
        } else {
            ::close(pidFd);
        }
    }
    g_forgotten.resize(kept);
}

class CSpawnActions {
  public:
    // A failed init is remembered instead of thrown: Prepare returns it, and the destructor then
    // leaves the uninitialised object alone.
    CSpawnActions() { m_nStatus = ::posix_spawn_file_actions_init(&m_actions); }
    ~CSpawnActions() {
        if (m_nStatus == 0) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    CSpawnActions(const CSpawnActions&) = delete;
    CSpawnActions& operator=(const CSpawnActions&) = delete;

    // Returns an errno value, as the posix_spawn family does, and does not rely on errno. The
    // child carries out the actions in the order they are added here.
    int Prepare(const CProcessStartup& startup) {
        if (m_nStatus != 0) {
            return m_nStatus;
        }
        int status = 0;
        switch (startup.nStdio) {
            case CHILD_STDIO_NULL:
                // The first failure is kept and the steps after it are skipped.
                status = Open(STDIN_FILENO, O_RDONLY);
                status = status != 0 ? status : Open(STDOUT_FILENO, O_WRONLY);
                status = status != 0 ? status : Open(STDERR_FILENO, O_WRONLY);
                break;
            case CHILD_STDIO_OUTPUT_TO_PIPE:
                if (startup.nOutputFd < 0) {
                    return EINVAL;
                }
                status = ::posix_spawn_file_actions_adddup2(&m_actions, startup.nOutputFd,
                                                            STDOUT_FILENO);
                status = status != 0 ? status
                                     : ::posix_spawn_file_actions_adddup2(
                                           &m_actions, startup.nOutputFd, STDERR_FILENO);
                break;
            case CHILD_STDIO_INHERIT:
                break;
        }
        // Must come last: closing from descriptor 3 upwards any earlier would take nOutputFd away
        // before it is duplicated onto 1 and 2.
        return status != 0
                   ? status
                   : ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    }
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

  private:
    int Open(int fd, int flags) {
        // The child opens /dev/null directly as number `fd`, replacing what was there. The mode is
        // 0 because nothing is created.
        return ::posix_spawn_file_actions_addopen(&m_actions, fd, "/dev/null", flags, 0);
    }

    posix_spawn_file_actions_t m_actions;
    int m_nStatus = 0;
};

class CSpawnAttributes {
  public:
    CSpawnAttributes() { m_nStatus = ::posix_spawnattr_init(&m_attributes); }
    ~CSpawnAttributes() {
        if (m_nStatus == 0) {
            ::posix_spawnattr_destroy(&m_attributes);
        }
    }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;

    // A fresh program should not inherit the caller's ignored signals (SIGPIPE in particular)
    // or its blocked ones.
    int Prepare() {
        if (m_nStatus != 0) {
            return m_nStatus;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int status = ::posix_spawnattr_setsigmask(&m_attributes, &none);
        status = status != 0 ? status : ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        // Without these flags posix_spawn ignores both signal sets stored above.
        return status != 0 ? status
                           : ::posix_spawnattr_setflags(
                                 &m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    const posix_spawnattr_t* Get() const { return &m_attributes; }

  private:
    posix_spawnattr_t m_attributes;
    int m_nStatus = 0;
};

// Takes the error as a value because the posix_spawn functions return theirs; callers after poll
// or waitpid pass errno.
DWORD FailWith(int errnoValue) {
    const DWORD code = Win32ErrorFromErrno(errnoValue);
    SetLastError(code);
    return code;
}

}  // namespace

// The source is left with id -1, so its destructor has no child to reap or to put on the forgotten
// list.
CChildProcess::CChildProcess(CChildProcess&& other) noexcept
    : m_nPid(std::exchange(other.m_nPid, -1)),
      m_clsPidFd(std::move(other.m_clsPidFd)),
      m_bReaped(std::exchange(other.m_bReaped, false)) {}

CChildProcess& CChildProcess::operator=(CChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far must be given up before its members are overwritten, or nothing
        // would reap it. The check above keeps a self-move from forgetting its own child.
        Forget();
        m_nPid = std::exchange(other.m_nPid, -1);
        m_clsPidFd = std::move(other.m_clsPidFd);
        m_bReaped = std::exchange(other.m_bReaped, false);
    }
    return *this;
}

CChildProcess::~CChildProcess() {
    Forget();
}

// Leaves the object as if default-constructed, so it can be called again or followed by new
// values. A child that has already ended is reaped here; one still running goes to the forgotten
// list.
void CChildProcess::Forget() {
    if (m_nPid > 0 && !m_bReaped) {
        if (!m_clsPidFd.IsValid()) {
            int exitStatus = 0;
            ::waitpid(m_nPid, &exitStatus, WNOHANG);  // without a pidfd it cannot be kept safely
        } else if (ReapByPidFd(m_clsPidFd.Get(), WNOHANG) == REAP_RUNNING) {
            // This lock ends with the block. ReapForgotten below takes the same mutex, which is
            // not recursive, so holding it until then would deadlock.
            std::lock_guard<std::mutex> hold(g_forgottenLock);
            // Release passes ownership to the list, so the Reset below does not close the
            // descriptor.
            g_forgotten.push_back(m_clsPidFd.Release());
        }
    }
    m_clsPidFd.Reset();
    m_nPid = -1;
    m_bReaped = false;
    ReapForgotten();
}

DWORD CChildProcess::Start(const CProcessStartup& startup, CChildProcess* child) {
    ReapForgotten();
    if (startup.strProgram.empty() || startup.arguments.empty()) {
        return FailWith(ENOENT);
    }
    CSpawnActions actions;
    CSpawnAttributes attributes;
    int status = actions.Prepare(startup);
    status = status != 0 ? status : attributes.Prepare();
    if (status != 0) {
        return FailWith(status);
    }
    std::vector<char*> argv;
    argv.reserve(startup.arguments.size() + 1);
    for (const std::string& argument : startup.arguments) {
        // posix_spawn takes non-const pointers but does not write through them. They point into
        // startup.arguments, which must stay unchanged until the call returns.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    status = startup.bSearchPath ? ::posix_spawnp(&pid, startup.strProgram.c_str(), actions.Get(),
                                                  attributes.Get(), argv.data(), environ)
                                 : ::posix_spawn(&pid, startup.strProgram.c_str(), actions.Get(),
                                                 attributes.Get(), argv.data(), environ);
    if (status != 0) {
        return FailWith(status);
    }
    // Filled in locally so that *child changes only on success. The move then forgets any process
    // *child held before.
    CChildProcess started;
    started.m_nPid = pid;
    // A process that ends before this still has its pidfd: it stays a zombie until reaped.
    started.m_clsPidFd.Reset(OpenPidFd(pid));
    *child = std::move(started);
    return ERROR_SUCCESS;
}

DWORD CChildProcess::Wait(DWORD limitMs) {
    return WaitUntil(CDeadline(limitMs));
}

DWORD CChildProcess::WaitUntil(const CDeadline& deadline) {
    if (m_nPid <= 0) {
        return FailWith(EINVAL);
    }
    // Once reaped, the id may belong to another process, so it must not be waited for again.
    if (m_bReaped) {
        return ERROR_SUCCESS;
    }
    if (m_clsPidFd.IsValid()) {
        while (true) {
            pollfd entry{m_clsPidFd.Get(), POLLIN, 0};
            // A pidfd turns readable when its process ends. The timeout is asked for anew in each
            // round, so an interrupted poll does not start the whole limit again.
            const int ready = ::poll(&entry, 1, deadline.PollTimeout());
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return FailWith(errno);
            }
            if (ready == 0) {
                return ERROR_TIMEOUT;
            }
            // Poll has already reported the end, so a wait without WNOHANG does not hold the
            // caller up here.
            if (ReapByPidFd(m_clsPidFd.Get(), 0) == REAP_FAILED) {
                return FailWith(errno);
            }
            m_bReaped = true;
            return ERROR_SUCCESS;
        }
    }
    // Kernels without pidfds: look every few milliseconds.
    while (true) {
        int exitStatus = 0;
        const pid_t reaped = ::waitpid(m_nPid, &exitStatus, WNOHANG);
        // ECHILD means the child was reaped elsewhere, which counts as ended just as in
        // ReapByPidFd.
        if (reaped == m_nPid || (reaped < 0 && errno == ECHILD)) {
            m_bReaped = true;
            return ERROR_SUCCESS;
        }
        if (reaped < 0 && errno != EINTR) {
            return FailWith(errno);
        }
        // Checked only after a look at the child, so a limit of 0 still notices one that has
        // ended.
        if (deadline.HasPassed()) {
            return ERROR_TIMEOUT;
        }
        // Milliseconds become nanoseconds: 5 gives 5000000, well below the 1000000000 that tv_nsec
        // must not reach.
        const timespec pause{0, static_cast<long>(deadline.PollTimeoutAtMost(5)) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

bool TerminateProcessById(DWORD processId) {
    if (processId == 0 || processId > static_cast<DWORD>(INT_MAX)) {
        return false;
    }
    // True means the signal was sent, not that the process is gone. A killed child still has to be
    // waited for or forgotten to be reaped.
    return ::kill(static_cast<pid_t>(processId), SIGKILL) == 0;
}

}  // namespace platform
