// SPDX-License-Identifier: MIT
#pragma once
// One table of a whole save folder (--export-manifest): the records of every run's
// manifest.jsonl below it, one row per record, for the data-set tools people use next. The
// columns: run (the run folder below the save folder), keyword, engine, page, index, url, file
// (relative to the save folder), status, reason, bytes, sha256, width, height, type, phash,
// matched (relative to the save folder).
//   jsonl  one JSON object per row, those keys in that order, null where not known;
//   csv    RFC 4180: a header row, fields quoted where they hold a comma, a quote or a line
//          end, an empty field for null; lines end CR LF.
// Run folders are found at any depth (a keyword with "/" nests them), in name order; symbolic
// links are not followed. A torn last line is left out as --resume leaves it out.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoth {

enum class ExportFormat { kJsonLines, kCsv };

// "jsonl" or "csv".
[[nodiscard]] std::optional<ExportFormat> ExportFormatOf(std::string_view name);

struct ExportReport {
    std::size_t manifests = 0;
    std::size_t rows = 0;
    // The manifests that could not be read, and the damaged lines of the others (their other
    // rows are exported), as "<path>: <what>".
    std::vector<std::string> problems;
};

// Writes the table of `saveFolder` to `out`. False when the folder cannot be listed or `out`
// cannot be written (the report says how far it came).
[[nodiscard]] bool ExportManifests(const std::filesystem::path& saveFolder, ExportFormat format,
                                   std::FILE* out, ExportReport* report);

}  // namespace quillmoth
