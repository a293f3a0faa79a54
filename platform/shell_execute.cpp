// SPDX-License-Identifier: MIT
#include "platform/shell_execute.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

constexpr auto kOpenerWait = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool IsOpenVerb(LPCWSTR verb) {
    if (verb == nullptr || *verb == 0) {
        return true;
    }
    const std::u16string_view text(verb);
    return text == u"open" || text == u"explore";
}

// Waits for the opener; one that runs on is reaped in the background so that it leaves no
// zombie behind.
SHELL_RESULT AwaitOpener(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + kOpenerWait;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SHELL_OPENED : SE_ERR_NOASSOC;
        }
        if (done < 0) {
            return SE_ERR_NOASSOC;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    std::thread([child] {
        int ignored = 0;
        waitpid(child, &ignored, 0);
    }).detach();
    return SHELL_OPENED;
}

}  // namespace

SHELL_RESULT ShellExecuteW(HWND /*owner*/, LPCWSTR verb, LPCWSTR file, LPCWSTR /*parameters*/,
                           LPCWSTR /*folder*/, int /*show*/) {
    if (file == nullptr || *file == 0) {
        return SE_ERR_FNF;
    }
    if (!IsOpenVerb(verb)) {
        return SE_ERR_NOASSOC;
    }
    std::error_code error;
    std::filesystem::path path;
    try {
        path = std::filesystem::path(std::u16string(file));
    } catch (const std::exception&) {
        return SE_ERR_FNF;  // an unpaired surrogate names no file
    }
    if (!std::filesystem::exists(path, error)) {
        return SE_ERR_FNF;
    }
    // An absolute path starts with "/", so the opener never takes it for an option.
    const std::string target = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) {
        return SE_ERR_FNF;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's chatter does not belong in the caller's terminal or pipes.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return SE_ERR_NOASSOC;
    }
    return AwaitOpener(child);
}
