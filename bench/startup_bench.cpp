// SPDX-License-Identifier: MIT
// Start-up: `quillmoth-cli --help` against `wget --version`, both whole processes with their
// output thrown away, in alternating rounds of the same run. Prints milliseconds per start of
// both per round, then the ratio's min / median / max over the rounds (goal: at most 2.5).
//
// Usage: bench_startup [PATH-TO-quillmoth-cli] (default: beside this program).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 15;
constexpr int kStartsPerRound = 40;

// One start to its end; false when the program could not be run.
bool RunOnce(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Milliseconds per start over kStartsPerRound starts; negative when a start failed.
double MillisecondsPerStart(const std::vector<std::string>& command) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStartsPerRound; ++i) {
        if (!RunOnce(command)) {
            return -1;
        }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count() / kStartsPerRound;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cli =
        argc > 1 ? argv[1]
                 : (std::filesystem::path(argv[0]).parent_path() / "quillmoth-cli").string();
    const std::vector<std::string> ours = {cli, "--help"};
    const std::vector<std::string> peer = {"wget", "--version"};
    // Warm both up: the first start of each reads its libraries from disk.
    if (MillisecondsPerStart(ours) < 0 || MillisecondsPerStart(peer) < 0) {
        std::fprintf(stderr, "cannot run %s --help or wget --version\n", cli.c_str());
        return 1;
    }
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double ourMs = MillisecondsPerStart(ours);
        const double peerMs = MillisecondsPerStart(peer);
        std::printf("round %2d: quillmoth-cli --help %.2f ms, wget --version %.2f ms, ratio %.2f\n",
                    round + 1, ourMs, peerMs, ourMs / peerMs);
        ratios.push_back(ourMs / peerMs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio quillmoth-cli / wget (goal at most 2.5): min %.2f, median %.2f, max %.2f\n",
                ratios.front(), ratios[ratios.size() / 2], ratios.back());
    return 0;
}
