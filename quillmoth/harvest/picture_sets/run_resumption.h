// SPDX-License-Identifier: MIT
#pragma once
// Where a run that goes on from an earlier one (--resume) takes up: the keyword's newest run
// folder, what its manifest says was saved, and the picture numbers already used there.

#include <cstddef>
#include <cstdint>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"

namespace quillmoth {

struct RunResumption {
    CStringW time;  // the fourteen digits of the run folder and its suffix (newest_run_folder.h)
    ManifestDigest earlier;  // its manifest: the saved links and digests, the counts
    // The number each engine's pictures go on after: the highest the manifest records or any
    // file in the engine folder begins with ("<number>_"), whichever is higher, so that a
    // picture saved just before a kill, whose record never came, is not written over.
    std::int32_t numberBase[SEARCH_ENGINE_COUNT] = {};
};

enum class ResumeFinding {
    kResumed,     // *resumption says where to go on
    kNoRunYet,    // the keyword has no run folder below the save folder: start a new one
    kNoManifest,  // its newest run folder holds no manifest, so what it saved is not known
    kUnreadable,  // the manifest could not be read
    kCorrupt,     // a line before its last is no record (its number in *badLine)
    kNotRegular,  // its place holds a link, a FIFO, a device or a folder, not a file
    kTooLarge,    // it is longer than kMaxManifestBytes
    kNotOwned,    // the run folder belongs to another user
    kStopped,     // `stopped` ended the reading
};

// What the newest run folder of `keyword` below `saveFolder` gives a run that goes on from it.
// *resumption is filled in for kResumed and holds the folder's time for every finding but
// kNoRunYet. The folder is reached without following a link; `stopped` is passed to
// ReadManifest.
[[nodiscard]] ResumeFinding FindResumption(const CStringW& saveFolder, const CStringW& keyword,
                                           RunResumption* resumption,
                                           std::size_t* badLine = nullptr,
                                           const StopTest& stopped = {});

}  // namespace quillmoth
