// SPDX-License-Identifier: MIT
#pragma once
// The exit statuses of quillmoth-cli, as scripts and cluster jobs read them:
//   0    every engine asked ended normally (its results ran out, or --max was met) and not
//        every picture it tried failed, for every keyword;
//   1    some keyword or engine ended short: unreachable, refused, its folder or manifest
//        unusable, its picture numbers run out, every picture it tried failed, or a keyword
//        left out for its manifest;
//   2    bad input (options, settings, the keywords file), before anything ran;
//   130  stopped by SIGINT, 143 by SIGTERM (128 + the signal), after the summary.

#include <cstdint>

#include "quillmoth/harvest/picture_sets/run_summary.h"

namespace quillmoth {

inline constexpr int kExitDone = 0;
inline constexpr int kExitShort = 1;
inline constexpr int kExitUsage = 2;

// What one engine's crawl came to in a run.
struct EngineOutcome {
    CrawlEnd end = CrawlEnd::kDry;
    std::int64_t saved = 0;
    std::int64_t failed = 0;
};

// Whether the engine ended short: it could not be reached, was refused, could not use its
// folder or manifest, ran out of picture numbers, or every picture it tried failed. A stopped
// crawl is the stop's to tell.
[[nodiscard]] bool EngineEndedShort(const EngineOutcome& outcome);

// The status of a stop by `signalNumber` (SIGINT, SIGTERM): 128 + the signal, as shells give.
[[nodiscard]] int ExitStatusOfSignal(int signalNumber);

}  // namespace quillmoth
