// SPDX-License-Identifier: MIT
#pragma once
// What one engine's crawl has done in the current run: its pages, its links, what became of its
// pictures, and why it ended. Written by the engine's worker, read by any thread (a status line
// while the run goes on, summary.json at its end).

#include <atomic>
#include <cstdint>

#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/picture_sets/run_summary.h"

namespace quillmoth {

struct EngineTally {
    std::atomic<std::int64_t> pagesFetched{0};  // result pages the engine answered
    std::atomic<std::int64_t> linksFound{0};    // links taken from them (see page_harvest.h)
    std::atomic<std::int64_t> saved{0};
    std::atomic<std::int64_t> failed{0};
    std::atomic<std::int64_t> duplicates{0};
    std::atomic<std::int64_t> tooSmall{0};
    std::atomic<std::int64_t> optedOut{0};  // their servers asked for no AI use
    // Raised when the crawl is to end while the run goes on (it saved what --max asked for, or
    // its records cannot be written); `end` then says why, and keeps saying it.
    std::atomic<bool> ended{false};
    std::atomic<CrawlEnd> end{CrawlEnd::kStopped};

    // Counts one numbered picture's outcome: the one place a picture is counted.
    void Count(PictureOutcome outcome) {
        switch (outcome) {
            case PictureOutcome::kSaved:
                ++saved;
                break;
            case PictureOutcome::kFailed:
            case PictureOutcome::kCorrupt:  // it did not decode: no picture came
                ++failed;
                break;
            case PictureOutcome::kDuplicate:
            case PictureOutcome::kNearDuplicate:
                ++duplicates;
                break;
            case PictureOutcome::kTooSmall:
                ++tooSmall;
                break;
            case PictureOutcome::kOptedOut:
                ++optedOut;
                break;
        }
    }

    // A picture counted saved that a larger near-duplicate replaced later: a duplicate now.
    void CountReplaced() {
        --saved;
        ++duplicates;
    }

    // Ends the crawl for `why`, unless it was ended already.
    void EndCrawl(CrawlEnd why) {
        bool expected = false;
        if (ended.compare_exchange_strong(expected, true)) {
            end.store(why);
        }
    }

    // Records why the crawl ended by itself, unless EndCrawl gave the reason first.
    void NoteCrawlEnd(CrawlEnd why) {
        if (!ended.load()) {
            end.store(why);
        }
    }

    // Back to a crawl that has not begun. Only while no worker runs.
    void Reset() {
        pagesFetched = 0;
        linksFound = 0;
        saved = 0;
        failed = 0;
        duplicates = 0;
        tooSmall = 0;
        optedOut = 0;
        ended = false;
        end = CrawlEnd::kStopped;
    }
};

}  // namespace quillmoth
