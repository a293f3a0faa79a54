// SPDX-License-Identifier: MIT
#include "quillmoth/cli/data_set_commands.h"

#include "quillmoth/harvest/picture_archive/archive_merge.h"

namespace quillmoth {

// Carries out the two commands that work on finished runs, merging archives and exporting
// manifests. A merge opens the target first, takes in the sources, and then searches the merged
// archive for near-duplicates. In both commands the data goes to `out` and every message and count
// to `errors`, so `out` can be piped on as it is.
std::shared_ptr<CPictureArchive> OpenArchiveFor(const std::string& path, std::FILE* errors) {
    std::string reason;
    std::shared_ptr<CPictureArchive> archive = CPictureArchive::Open(path, &reason);
    if (archive == nullptr) {
        std::fprintf(errors, kArchiveUnusableText, path.c_str(), reason.c_str());
    }
    return archive;
}

int MergeArchivesCommand(const std::string& target, const std::vector<std::string>& sources,
                         int distance, std::FILE* out, std::FILE* errors) {
    const std::shared_ptr<CPictureArchive> archive = OpenArchiveFor(target, errors);
    if (archive == nullptr) {
        return 1;
    }
    std::vector<std::filesystem::path> paths(sources.begin(), sources.end());
    ArchiveMergeReport report;
    std::string reason;
    if (!MergeArchives(*archive, paths, &report, &reason)) {
        std::fprintf(errors, kMergeFailedText, reason.c_str());
        return 1;
    }
    // Searched only after the merge, so that pairs involving the rows just added are found too.
    const std::vector<CrossArchiveDuplicate> near = CrossArchiveNearDuplicates(*archive, distance);
    for (const CrossArchiveDuplicate& pair : near) {
        std::fprintf(out, "%d\t%s\t%s\n", pair.distance, pair.earlierFile.c_str(),
                     pair.laterFile.c_str());
    }
    std::fprintf(errors, kMergedText, static_cast<long long>(report.rowsAdded), near.size());
    // Output is buffered, so a full disk may show only at this flush; the status is then 1
    // although the archive is already merged.
    return std::fflush(out) == 0 ? 0 : 1;
}

int ExportManifestCommand(const std::filesystem::path& saveFolder, ExportFormat format,
                          std::FILE* out, std::FILE* errors) {
    ExportReport report;
    const bool written = ExportManifests(saveFolder, format, out, &report);
    // Problems are listed whether or not the export succeeded, before the verdict.
    for (const std::string& problem : report.problems) {
        std::fprintf(errors, kExportProblemText, problem.c_str());
    }
    if (!written) {
        std::fprintf(errors, kExportFailedText, saveFolder.c_str());
        return 1;
    }
    std::fprintf(errors, kExportedText, report.manifests, report.rows);
    // An export that was written but met problems still returns 1, so a script notices an
    // incomplete table.
    return report.problems.empty() ? 0 : 1;
}

}  // namespace quillmoth
