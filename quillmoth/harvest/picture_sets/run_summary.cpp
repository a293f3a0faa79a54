// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/file_descriptor.h"

#include "quillmoth/harvest/engines/engine_keys.h"

namespace quillmoth {

std::string_view CrawlEndName(CrawlEnd end) {
    switch (end) {
        case CrawlEnd::kMax:
            return "max";
        case CrawlEnd::kDry:
            return "dry";
        case CrawlEnd::kRefused:
            return "refused";
        case CrawlEnd::kUnreachable:
            return "unreachable";
        case CrawlEnd::kFolder:
            return "folder";
        case CrawlEnd::kStopped:
            return "stopped";
        case CrawlEnd::kNumbers:
            return "numbers";
    }
    return "";
}

std::string RunSummaryJson(const RunSummary& summary) {
    // The keys in the documented order.
    using json = nlohmann::ordered_json;
    json engines = json::object();
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineSummary& counts = summary.engines[engine];
        if (!counts.ran) {
            continue;
        }
        engines[std::string(EngineKey(engine))] = {{"pages_fetched", counts.pagesFetched},
                                                   {"links_found", counts.linksFound},
                                                   {"saved", counts.saved},
                                                   {"failed", counts.failed},
                                                   {"duplicates", counts.duplicates},
                                                   {"too_small", counts.tooSmall},
                                                   {"opted_out", counts.optedOut},
                                                   {"end", CrawlEndName(counts.end)}};
    }
    const json text = {
        {"keyword", summary.keyword}, {"folder", summary.folder}, {"engines", engines}};
    return text.dump(1, ' ', false, json::error_handler_t::replace);
}

std::error_code WriteRunSummary(const std::filesystem::path& runFolder, const RunSummary& summary) {
    const platform::CFileDescriptor folder(
        ::open(runFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid()) {
        return std::error_code(errno, std::generic_category());
    }
    return WriteRunSummaryAt(folder.Get(), summary);
}

std::error_code WriteRunSummaryAt(int runFolder, const RunSummary& summary) {
    static std::atomic<unsigned> s_nCounter{0};
    const std::string text = RunSummaryJson(summary) + "\n";
    const auto lastError = [] { return std::error_code(errno, std::generic_category()); };
    // A name of this process and this call, made anew: whatever is planted at a name is
    // refused (EEXIST), never written through, and the next name is tried.
    std::string temporary;
    platform::CFileDescriptor file;
    for (int attempt = 0; attempt < 8 && !file.IsValid(); ++attempt) {
        temporary = std::string(".") + kSummaryFileName + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(s_nCounter.fetch_add(1)) + ".part";
        file.Reset(::openat(runFolder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.IsValid() && errno != EEXIST) {
            return lastError();
        }
    }
    if (!file.IsValid()) {
        return lastError();
    }
    std::error_code error;
    for (std::size_t at = 0; at < text.size() && !error;) {
        const ssize_t written = ::write(file.Get(), text.data() + at, text.size() - at);
        if (written > 0) {
            at += static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            error =
                written == 0 ? std::make_error_code(std::errc::no_space_on_device) : lastError();
        }
    }
    if (!error && ::close(file.Release()) != 0) {
        error = lastError();
    }
    if (!error && ::renameat(runFolder, temporary.c_str(), runFolder, kSummaryFileName) != 0) {
        error = lastError();
    }
    if (error) {
        file.Reset();
        (void)::unlinkat(runFolder, temporary.c_str(), 0);
    }
    return error;
}

}  // namespace quillmoth
