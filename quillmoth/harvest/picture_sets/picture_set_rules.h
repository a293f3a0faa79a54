// SPDX-License-Identifier: MIT
#pragma once
// The rules of a run that builds a picture set (quillmoth-cli's options for it). Left at their
// defaults they ask for nothing, and the run is the dialog's: the same lines, the same files.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmoth {

struct PictureSetRules {
    // --max: an engine's crawl ends once it has saved this many pictures (with --resume,
    // those its earlier run saved count too).
    std::optional<std::int32_t> maxSaved;
    // --min-size and --min-bytes: a saved picture narrower, lower or shorter is removed again
    // (0: no such least).
    std::uint32_t minWidth = 0;
    std::uint32_t minHeight = 0;
    std::uint64_t minBytes = 0;
    // --dedup: a link the run has met before, at any engine, is not downloaded again, and a
    // picture whose SHA-256 is that of one the run has saved is removed again.
    bool dedup = false;
    // --manifest: manifest.jsonl and summary.json in the run folder (run_manifest.h,
    // run_summary.h).
    bool manifest = false;
    // --retries: how many times a picture that failed in a way that passes is asked again
    // (retry_policy.h).
    std::int32_t retries = 0;
    // --host-delay: the least time between two requests to one picture host (host_delay_gate.h).
    std::chrono::milliseconds hostDelay{0};
    // false (--quiet): no progress line per picture; every other line is written as ever.
    bool pictureLines = true;
    // --dry-run: the result pages are fetched, but no folder is made, no picture downloaded
    // and no file written; each link that would be downloaded is logged instead, with its
    // number and file name (kDryRunLine), and --max counts those links. The summary counts
    // nothing as saved or failed.
    bool dryRun = false;
    // The summary has lines for the engines the run was asked for only (quillmoth-cli); the
    // dialog's has all four.
    bool summaryOfAskedEnginesOnly = false;
    // --verify: every saved picture is decoded; one that does not decode is removed again, and
    // --min-size reads the decoded size of every type.
    bool verify = false;
    // --near-dedup[=D]: a picture within D bits (perceptual_hash.h) of one kept before is
    // removed again, or replaces it when it is larger in pixels.
    std::optional<int> nearDistance;
    // --ignore-opt-out: under --manifest, pictures whose server sends X-Robots-Tag noai or
    // noimageai are kept all the same.
    bool ignoreOptOut = false;
    // --archive: where every decided picture is recorded across runs (picture_archive.h).
    std::optional<std::string> archive;

    [[nodiscard]] bool HasMinimumSize() const { return minWidth > 0 || minHeight > 0; }
    // Whether saved pictures are decoded at all (--verify or --near-dedup).
    [[nodiscard]] bool Decodes() const { return verify || nearDistance.has_value(); }
    // Whether pictures whose server opted out of AI use are left out.
    [[nodiscard]] bool RespectsOptOut() const { return manifest && !ignoreOptOut; }
};

}  // namespace quillmoth
