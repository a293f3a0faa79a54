// SPDX-License-Identifier: MIT
#pragma once
// summary.json in the run folder, written once at the end of a run: per engine that ran, how
// many pages it fetched and links it found, what became of the pictures, and why its crawl
// ended. One JSON object:
//   {"keyword": "...", "folder": "...", "engines": {"baidu": {"pages_fetched": 3,
//    "links_found": 90, "saved": 80, "failed": 4, "duplicates": 5, "too_small": 1,
//    "opted_out": 0, "end": "dry"}, ...}}
// "folder" is the run folder's name below the save folder (with its suffix, "_2", when the
// first name was taken). Engines that did not run are left out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

inline constexpr const char* kSummaryFileName = "summary.json";

enum class CrawlEnd {
    kMax,          // it saved the pictures --max asked for
    kDry,          // its pages ran out of links (or the first had none)
    kRefused,      // the engine refused it
    kUnreachable,  // its first page could not be fetched
    kFolder,       // its folder could not be used
    kStopped,      // the run was stopped
    kNumbers,      // its picture numbers reached the highest a file name may carry
};

// "max", "dry", "refused", "unreachable", "folder", "stopped", "numbers".
[[nodiscard]] std::string_view CrawlEndName(CrawlEnd end);

struct EngineSummary {
    bool ran = false;
    std::int64_t pagesFetched = 0;
    std::int64_t linksFound = 0;
    std::int64_t saved = 0;
    std::int64_t failed = 0;
    std::int64_t duplicates = 0;
    std::int64_t tooSmall = 0;
    CrawlEnd end = CrawlEnd::kStopped;
    std::int64_t optedOut = 0;
};

struct RunSummary {
    std::string keyword;  // UTF-8
    std::string folder;   // UTF-8, the run folder below the save folder
    EngineSummary engines[SEARCH_ENGINE_COUNT];
};

// The summary as its JSON text (without a line end).
[[nodiscard]] std::string RunSummaryJson(const RunSummary& summary);

// Writes summary.json into `runFolder`: to a temporary file beside it, renamed into place, so a
// reader never sees half a summary and an earlier one stays whole until the new one is. The
// temporary is a new file of its own (never one that is there, nor a link's target), and the
// rename replaces whatever holds the name, a link included, without following it. The
// system's reason when it could not be written (nothing is left behind then).
[[nodiscard]] std::error_code WriteRunSummary(const std::filesystem::path& runFolder,
                                              const RunSummary& summary);
// The same into the run folder open as `runFolder`.
[[nodiscard]] std::error_code WriteRunSummaryAt(int runFolder, const RunSummary& summary);

}  // namespace quillmoth
