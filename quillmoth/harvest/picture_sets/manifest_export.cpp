// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/manifest_export.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "quillmoth/harvest/picture_sets/run_manifest.h"

namespace quillmoth {
namespace {

using ordered_json = nlohmann::ordered_json;

// Gathers the records of every manifest below a save folder into one table, as JSON lines or CSV.
// ExportManifests first lists the manifests in full, then reads them one by one; each parsed line
// passes through RowOf, which builds a JSON row, and LineOf, which renders it, before Put writes
// it out. Rows are written as they are read, so a failed write leaves the earlier rows in the
// output and counted in the report. This list sets the order of the CSV header and cells, while
// JSON rows keep the key order that RowOf gave them.
constexpr const char* kColumns[] = {"run",    "keyword", "engine", "page",   "index",  "url",
                                    "file",   "status",  "reason", "bytes",  "sha256", "width",
                                    "height", "type",    "phash",  "matched"};

template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// A path below the run folder as one below the save folder ("../" steps taken back).
std::optional<std::string> BelowSaveFolder(const std::string& run,
                                           const std::optional<std::string>& file) {
    if (!file) {
        return std::nullopt;
    }
    // Works on the text alone, without asking the disk: run "x_1" with "../y_2/bing/2_b.jpg" gives
    // "y_2/bing/2_b.jpg".
    return (std::filesystem::path(run) / *file).lexically_normal().generic_string();
}

// The record's own fields as its manifest line has them, after the run; its paths from the
// save folder.
ordered_json RowOf(const std::string& run, const ManifestRecord& record) {
    ordered_json row = ordered_json::object();
    row["run"] = run;
    // Going through the manifest's own writer keeps the keys and value forms of the table equal to
    // those of the manifest.
    ordered_json fields = ordered_json::parse(ManifestLine(record));
    for (auto& [key, value] : fields.items()) {
        row[key] = std::move(value);
    }
    // Assigning to a key that ordered_json already holds keeps its place, so both paths change
    // without moving their columns.
    row["file"] = OrNull(BelowSaveFolder(run, record.file));
    row["matched"] = OrNull(BelowSaveFolder(run, record.matched));
    return row;
}

std::string CsvField(const ordered_json& value) {
    if (value.is_null()) {
        return {};
    }
    // A string is taken raw, because dump would add JSON quotes and escapes to it.
    const std::string text =
        value.is_string() ? value.get<std::string>()
                          : value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    // Inner quotes are doubled: the text a,"b" becomes "a,""b""" in the cell.
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string LineOf(const ordered_json& row, ExportFormat format) {
    if (format == ExportFormat::kJsonLines) {
        return row.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    }
    std::string line;
    for (const char* column : kColumns) {
        // Compares pointers into kColumns, not text, so only the first column goes without a
        // comma, even when its cell is empty.
        if (!line.empty() || column != kColumns[0]) {
            line += ',';
        }
        // The row is const, so a missing key is not added as null; each name in kColumns must be a
        // key of the row.
        line += CsvField(row[column]);
    }
    return line + "\r\n";
}

bool Put(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::vector<std::filesystem::path> ManifestsBelow(const std::filesystem::path& folder,
                                                  std::error_code* error) {
    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, *error);
         !*error && it != std::filesystem::recursive_directory_iterator(); it.increment(*error)) {
        // is_regular_file follows links, so a linked manifest needs the second test to be left
        // out.
        if (it->is_regular_file() && !it->is_symlink() &&
            it->path().filename() == kManifestFileName) {
            found.push_back(it->path());
        }
    }
    // Directory iteration has no set order; sorting makes the table repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::optional<ExportFormat> ExportFormatOf(std::string_view name) {
    if (name == "jsonl") {
        return ExportFormat::kJsonLines;
    }
    if (name == "csv") {
        return ExportFormat::kCsv;
    }
    return std::nullopt;
}

bool ExportManifests(const std::filesystem::path& saveFolder, ExportFormat format, std::FILE* out,
                     ExportReport* report) {
    std::error_code error;
    const std::vector<std::filesystem::path> manifests = ManifestsBelow(saveFolder, &error);
    if (error) {
        return false;
    }
    if (format == ExportFormat::kCsv) {
        std::string header;
        for (const char* column : kColumns) {
            if (column != kColumns[0]) {
                header += ',';
            }
            header += column;
        }
        header += "\r\n";
        if (!Put(out, header)) {
            return false;
        }
    }
    for (const std::filesystem::path& manifest : manifests) {
        const std::string run =
            manifest.parent_path().lexically_relative(saveFolder).generic_string();
        std::ifstream in(manifest, std::ios::binary);
        if (!in) {
            report->problems.push_back(manifest.string() + ": cannot be read");
            continue;
        }
        ++report->manifests;
        std::size_t number = 0;
        for (std::string line; std::getline(in, line);) {
            // Counts empty lines too, so a reported number is the real line in the file.
            ++number;
            if (line.empty()) {
                continue;
            }
            const std::optional<ManifestRecord> record = ParseManifestLine(line);
            if (!record) {
                // getline reaches the end of the file only on a last line without a line end, so a
                // torn tail is dropped silently while a bad line that was ended is reported.
                if (!in.eof()) {
                    report->problems.push_back(manifest.string() + ": line " +
                                               std::to_string(number) + " is no record");
                }
                continue;
            }
            if (!Put(out, LineOf(RowOf(run, *record), format))) {
                return false;
            }
            ++report->rows;
        }
    }
    // Buffered rows may meet a write error only now, so success depends on the flush.
    return std::fflush(out) == 0;
}

}  // namespace quillmoth
