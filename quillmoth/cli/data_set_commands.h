// SPDX-License-Identifier: MIT
#pragma once
// The commands of quillmoth-cli that work on what runs left instead of harvesting:
//   --merge-archive A B...   merges the archives A, B, ... into the --archive FILE and lists
//                            the near-duplicates across the archives (within --near-dedup's D,
//                            6 without it) on standard output, one a line:
//                            "<distance>\t<file of the earlier>\t<file of the later>"
//   --export-manifest FORMAT one table (jsonl or csv) of the records of every run below --dir
//                            on standard output (manifest_export.h)
// Each returns the process's exit status: 0 when done, 1 when a source or the folder could not
// be read or the output written (standard error says why).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/harvest/picture_archive/picture_archive.h"
#include "quillmoth/harvest/picture_sets/manifest_export.h"

namespace quillmoth {

// The archive of --archive for runs or merges; null, with the reason on `errors`, when it
// cannot be opened.
[[nodiscard]] std::shared_ptr<CPictureArchive> OpenArchiveFor(const std::string& path,
                                                              std::FILE* errors);

[[nodiscard]] int MergeArchivesCommand(const std::string& target,
                                       const std::vector<std::string>& sources, int distance,
                                       std::FILE* out, std::FILE* errors);

[[nodiscard]] int ExportManifestCommand(const std::filesystem::path& saveFolder,
                                        ExportFormat format, std::FILE* out, std::FILE* errors);

inline constexpr const char* kArchiveUnusableText = "图片档案无法打开：%s，原因是：%s\n";
inline constexpr const char* kMergedText = "已合并 %lld 条记录，近似重复 %zu 对\n";
inline constexpr const char* kMergeFailedText = "图片档案无法合并：%s\n";
inline constexpr const char* kExportedText = "已导出 %zu 个清单，共 %zu 条记录\n";
inline constexpr const char* kExportProblemText = "清单有误：%s\n";
inline constexpr const char* kExportFailedText = "清单无法导出：%s\n";

}  // namespace quillmoth
