// SPDX-License-Identifier: MIT
#pragma once
// Merging the archives of several machines (after a --shard job) into one, and the
// near-duplicates across them: pictures that two archives each kept as new.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "quillmoth/harvest/picture_archive/picture_archive.h"

namespace quillmoth {

struct CrossArchiveDuplicate {
    int distance = 0;
    std::string earlierFile;  // relative to the save folder, as recorded
    std::string laterFile;
};

struct ArchiveMergeReport {
    std::int64_t rowsAdded = 0;
    std::vector<CrossArchiveDuplicate> nearDuplicates;
};

// Adds every row of each of `sources` to `target` (rows it holds already, from an earlier merge
// of the same archive, are passed over), each source in one transaction. False, with the source
// and SQLite's reason in *error, when a source cannot be read or is no archive; the sources
// before it stay merged.
[[nodiscard]] bool MergeArchives(CPictureArchive& target,
                                 const std::vector<std::filesystem::path>& sources,
                                 ArchiveMergeReport* report, std::string* error);

// The saved pictures of `archive` that lie within `maxDistance` bits of a saved picture first
// recorded in another archive: for each, the nearest such earlier one (by row order).
[[nodiscard]] std::vector<CrossArchiveDuplicate> CrossArchiveNearDuplicates(
    CPictureArchive& archive, int maxDistance);

}  // namespace quillmoth
