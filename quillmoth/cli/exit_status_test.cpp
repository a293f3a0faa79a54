// SPDX-License-Identifier: MIT
#include "quillmoth/cli/exit_status.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

using quillmoth::CrawlEnd;
using quillmoth::EngineOutcome;

// Pins down which crawl results count as ended short, one row per way a crawl can end, and the
// exit status given for a stop by signal. The rows pair an end with saved and failed counts, since
// the counts matter only when the end itself doesn't decide.
TEST(ExitStatus, AnEngineEndsShortWhenItsCrawlFailedOrEveryPictureDid) {
    struct Row {
        const char* name;
        EngineOutcome outcome;
        bool endedShort;
    };
    // For a normal end both conditions are needed: 0 saved with 7 failed is short, while 0 with 0
    // and 1 with 99 are not.
    const Row rows[] = {
        {"results ran out", {CrawlEnd::kDry, 12, 3}, false},
        {"no results at all", {CrawlEnd::kDry, 0, 0}, false},
        {"--max met", {CrawlEnd::kMax, 5, 0}, false},
        {"every picture failed", {CrawlEnd::kDry, 0, 7}, true},
        {"one picture of many saved", {CrawlEnd::kDry, 1, 99}, false},
        {"unreachable", {CrawlEnd::kUnreachable, 0, 0}, true},
        {"refused after some pictures", {CrawlEnd::kRefused, 4, 0}, true},
        {"folder unusable", {CrawlEnd::kFolder, 0, 0}, true},
        {"picture numbers ran out", {CrawlEnd::kNumbers, 9, 0}, true},
        {"stopped", {CrawlEnd::kStopped, 2, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quillmoth::EngineEndedShort(row.outcome), row.endedShort);
    }
}

TEST(ExitStatus, AStopGivesTheShellsStatusOfItsSignal) {
    // SIGINT is 2 and SIGTERM 15, hence 128 + 2 and 128 + 15.
    EXPECT_EQ(quillmoth::ExitStatusOfSignal(SIGINT), 130);
    EXPECT_EQ(quillmoth::ExitStatusOfSignal(SIGTERM), 143);
}

}  // namespace
