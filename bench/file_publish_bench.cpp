// SPDX-License-Identifier: MIT
// The publish step of a download: 20 KB files written whole or not at all, as an unnamed file
// linked into place and as a named temporary renamed into place, against the plain create and
// write of a file under its own name (what `wget` does, which is not atomic), in alternating
// rounds, on one thread and on four at once (each in a folder of its own, as the engines are).
// Prints CPU microseconds per file (user and system) and files per second as min / median / max.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/published_file.h"

namespace {

namespace fs = std::filesystem;
using platform::CPublishedFile;

constexpr int kFilesPerThread = 5000;
constexpr std::size_t kFileBytes = 20 * 1024;
constexpr int kRounds = 7;

const std::string& Body() {
    static const std::string body(kFileBytes, 'p');
    return body;
}

bool PublishOne(const std::string& path) {
    CPublishedFile file(path);
    return file.OpenError() == ERROR_SUCCESS &&
           file.Write(Body().data(), Body().size()) == ERROR_SUCCESS &&
           file.Commit() == ERROR_SUCCESS;
}

bool CreateOne(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, Body().data(), Body().size()) == static_cast<ssize_t>(Body().size());
    return ::close(fd) == 0 && written;
}

struct Way {
    const char* name;
    std::function<bool(const std::string&)> publish;
    platform::ENUM_PUBLISH_WAY setting;
    std::vector<double> cpuMicroseconds;
    std::vector<double> filesPerSecond;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One round of `way` on `threads` threads; false when a file failed.
bool Round(Way& way, int threads, const fs::path& root) {
    std::vector<fs::path> folders;
    for (int thread = 0; thread < threads; ++thread) {
        folders.push_back(root / ("engine" + std::to_string(thread)));
        fs::create_directories(folders.back());
    }
    platform::SetPublishWay(way.setting);
    std::atomic<bool> ok{true};
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([&, thread] {
            const std::string folder = folders[static_cast<std::size_t>(thread)].string() + "/";
            for (int file = 1; file <= kFilesPerThread; ++file) {
                if (!way.publish(folder + std::to_string(file) + "_picture.jpg")) {
                    ok = false;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double files = static_cast<double>(threads) * kFilesPerThread;
    way.cpuMicroseconds.push_back((CpuSeconds() - cpuStart) * 1e6 / files);
    way.filesPerSecond.push_back(files / took.count());
    fs::remove_all(root);
    return ok;
}

std::string Spread(std::vector<double> values, const char* format) {
    std::sort(values.begin(), values.end());
    char text[96];
    const double median = values.size() % 2 == 1
                              ? values[values.size() / 2]
                              : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    const std::string f = std::string(format) + " / " + format + " / " + format;
    std::snprintf(text, sizeof text, f.c_str(), values.front(), median, values.back());
    return text;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench-publish-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = pattern;
    bool ok = true;
    for (const int threads : {1, 4}) {
        std::vector<Way> ways = {
            {"unnamed file, linked", PublishOne, platform::PUBLISH_AUTOMATIC, {}, {}},
            {"named temporary, renamed", PublishOne, platform::PUBLISH_NAMED_TEMPORARY, {}, {}},
            {"plain create (not atomic)", CreateOne, platform::PUBLISH_AUTOMATIC, {}, {}},
        };
        for (int round = 0; round < kRounds; ++round) {
            for (Way& way : ways) {
                ok = Round(way, threads, base / "round") && ok;
            }
        }
        std::printf("%d thread%s, %d files of 20 KB each, min / median / max of %d rounds:\n",
                    threads, threads == 1 ? "" : "s", kFilesPerThread, kRounds);
        for (const Way& way : ways) {
            std::printf("  %-27s CPU %s us/file, %s files/s\n", way.name,
                        Spread(way.cpuMicroseconds, "%.1f").c_str(),
                        Spread(way.filesPerSecond, "%.0f").c_str());
        }
    }
    platform::SetPublishWay(platform::PUBLISH_AUTOMATIC);
    fs::remove_all(base);
    if (!ok) {
        std::fprintf(stderr, "a file could not be published\n");
    }
    return ok ? 0 : 1;
}
