// SPDX-License-Identifier: MIT
#include "testing/spawned_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

// Starts a child with posix_spawn and collects what it writes through two descriptors. The
// constructor builds arguments and environment, wires the child's outputs and keeps the reading
// ends. ReadLine, WaitForOutput and Wait all read through Pump, which alone appends to the two
// buffers. Nothing reads in the background, so the buffers grow only during those calls. m_status
// tells the destructor whether Wait has already reaped the child.
extern char** environ;

namespace testing_support {

namespace {

// A pseudo-terminal pair: *master for the parent, *slave for the child. False when none can be
// had.
bool OpenTerminal(int* master, int* slave) {
    *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
    if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) {
        return false;
    }
    const char* name = ptsname(*master);
    *slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (*slave < 0) {
        return false;
    }
    termios raw{};
    if (tcgetattr(*slave, &raw) == 0) {
        cfmakeraw(&raw);
        (void)tcsetattr(*slave, TCSANOW, &raw);
    }
    // A new pseudo-terminal reports a size of 0 by 0, so a child that fits its output to the width
    // needs one set here.
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    (void)ioctl(*slave, TIOCSWINSZ, &size);
    return true;
}

}  // namespace

CSpawnedProgram::CSpawnedProgram(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraEnvironment,
                                 ErrorsTo errorsTo) {
    // Keyed by name, so an extra entry replaces the inherited one: "LANG=C" and then "LANG=de"
    // leave only "LANG=de" under "LANG".
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        environment[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& text : extraEnvironment) {
        environment[text.substr(0, text.find('='))] = text;
    }
    std::vector<std::string> envTexts;
    for (const auto& [name, text] : environment) {
        envTexts.push_back(text);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // envp points into the strings of envTexts, so it is filled only once that vector has stopped
    // growing; a reallocation would leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& text : envTexts) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of the child. The copies made by adddup2 lose the
    // flag, so the child holds the writing ends only as its descriptors 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const bool opened = errorsTo == ErrorsTo::kTerminal ? OpenTerminal(&errPipe[0], &errPipe[1])
                                                        : pipe2(errPipe, O_CLOEXEC) == 0;
    if (!opened) {
        throw std::runtime_error("no pipe or terminal for standard error");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and nothing blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags posix_spawn would ignore the mask and the default set prepared above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int result =
        posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must give up its own copies of the writing ends, or Pump would never see the
    // outputs end after the child has gone.
    close(outPipe[1]);
    close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    // The destructor does not run for an object whose constructor throws, so the reading ends are
    // closed here.
    if (result != 0) {
        close(m_outFd);
        close(m_errFd);
        throw std::runtime_error(std::string("cannot start ") + arguments[0]);
    }
}

CSpawnedProgram::~CSpawnedProgram() {
    // A status other than -1 means Wait has reaped the child; its pid may then belong to another
    // process and must not be signalled.
    if (m_pid > 0 && m_status == -1) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_outFd >= 0) {
        close(m_outFd);
    }
    if (m_errFd >= 0) {
        close(m_errFd);
    }
}

// Reads what is there within `slice`; false once both pipes have ended.
bool CSpawnedProgram::Pump(std::chrono::milliseconds slice) {
    // poll skips negative descriptors, so an output that has ended drops out while the other is
    // still read.
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    int open = 0;
    for (pollfd& fd : fds) {
        open += fd.fd >= 0 ? 1 : 0;
    }
    if (open == 0) {
        return false;
    }
    // Nothing arrived or the call was interrupted, but an output is still open: true lets the
    // caller check its own deadline and come back.
    if (poll(fds, 2, static_cast<int>(slice.count())) <= 0) {
        return true;
    }
    int* targets[2] = {&m_outFd, &m_errFd};
    std::string* buffers[2] = {&m_out, &m_err};
    for (int index = 0; index < 2; ++index) {
        if (fds[index].fd < 0 || fds[index].revents == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = read(fds[index].fd, chunk, sizeof chunk);
        // An ended pipe reads 0 and a terminal whose slave side is closed fails with an error;
        // both count as the end. The -1 stored below keeps later calls and the destructor from
        // using the descriptor again.
        if (got > 0) {
            buffers[index]->append(chunk, static_cast<std::size_t>(got));
        } else {
            close(*targets[index]);
            *targets[index] = -1;
        }
    }
    return true;
}

std::string CSpawnedProgram::ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // m_out is never trimmed; m_lineStart marks what has been handed out. With "a\nbc\n" the
        // first call returns "a" and moves the mark to 2, the second returns "bc" and moves it to
        // 5. The search comes before the deadline check, so a line already buffered is returned
        // even with a limit of zero.
        const std::size_t newline = m_out.find('\n', m_lineStart);
        if (newline != std::string::npos) {
            std::string line = m_out.substr(m_lineStart, newline - m_lineStart);
            m_lineStart = newline + 1;
            return line;
        }
        if (std::chrono::steady_clock::now() >= end || !Pump(std::chrono::milliseconds(20))) {
            return {};
        }
    }
}

bool CSpawnedProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Searches from the very start, so text in lines ReadLine has already returned counts too.
    while (m_out.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end || !Pump(std::chrono::milliseconds(20))) {
            return m_out.find(text) != std::string::npos;
        }
    }
    return true;
}

void CSpawnedProgram::Signal(int signalNumber) {
    kill(m_pid, signalNumber);
}

int CSpawnedProgram::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Draining comes before reaping because a child blocked on a full pipe could not exit. Both
    // loops share one deadline.
    while (std::chrono::steady_clock::now() < end && Pump(std::chrono::milliseconds(20))) {
    }
    while (true) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Signals are mapped as a shell does it: exit status 3 gives 3, death by SIGTERM (15)
            // gives 128 + 15 = 143.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            // Any value but -1 tells the destructor that the child is already reaped.
            m_status = -2;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace testing_support
