// SPDX-License-Identifier: MIT
#pragma once
// The runs of one quillmoth-cli invocation: its keywords (--keyword, or a keywords file and its
// shard), the picture-set rules its options ask for, and the runs themselves, one keyword after
// another into the same save folder, each with its own run folder and summary.

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/cli/cli_options.h"
#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/cli/console_front_end.h"
#include "quillmoth/cli/progress_line.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/run/harvest_run.h"

namespace quillmoth {

// The keywords to harvest, in order: --keyword's, or those of --keywords-file in --shard's part,
// each once (a keyword the file repeats is harvested at its first place only, and a note says
// so). False, with the reason in *error (UTF-8), when the file is refused. *notes receives the
// notes (UTF-8 lines without their line end).
[[nodiscard]] bool KeywordsToHarvest(const CliOptions& options, std::vector<CStringW>* keywords,
                                     std::string* error, std::vector<std::string>* notes);

// The rules of the runs' picture sets that `options` ask for (none: the dialog's run).
[[nodiscard]] PictureSetRules PictureSetRulesOf(const CliOptions& options);

// The status line's counts of `run`'s engines that `options` tick.
[[nodiscard]] EngineProgressTable ProgressOf(const CHarvestRun& run, const CliOptions& options);

// Harvests `keywords` one after another with `run` (whose front end is `frontEnd`, whose
// engine API and rules are set) into options.folder, each run waited for to its end while
// SIGINT and SIGTERM, which the caller keeps blocked with kRunEndedSignal in `stopSignals`, are
// taken as a confirmed stop: a stop ends the current run and starts no other. While a run goes
// on, its counts are shown to the front end (ShowProgress) every kProgressRedrawInterval / 2.
// With --resume, each keyword goes on in its newest run folder (run_resumption.h); a keyword
// whose newest run folder has no manifest starts a new one, and one whose manifest cannot be
// read, is damaged, is no regular file or is longer than kMaxManifestBytes, or whose run folder
// belongs to another user, is not harvested at all; each is said on `errors` (UTF-8). A stop
// signal while a manifest is read ends its reading within moments and starts no run. The status
// line is headed by the keyword and its place in the list. Returns the exit status
// (exit_status.h): 0; 1 when a keyword was not harvested for its manifest or an engine asked
// ended short; 128 + the signal after a stop, which says on `errors` which keywords of the list
// it left out (kStopLeftOutText, then one keyword a line).
[[nodiscard]] int HarvestKeywords(CHarvestRun& run, CConsoleFrontEnd& frontEnd,
                                  const CliOptions& options, const std::vector<CStringW>& keywords,
                                  const sigset_t& stopSignals, std::FILE* errors);

// What --resume says on standard error, UTF-8; "%s" the keyword, then the manifest's path, and
// for a damaged one the number of its first bad line.
inline constexpr const char* kResumeNoManifestText =
    CliTextMark("关键字“%s”最新的运行文件夹中没有清单 %s，无从得知已保存哪些图片：新建运行文件夹");
inline constexpr const char* kResumeUnreadableText =
    CliTextMark("关键字“%s”的清单 %s 无法读取：跳过此关键字");
inline constexpr const char* kResumeCorruptText =
    CliTextMark("关键字“%s”的清单 %s 第 %zu 行不是有效的记录：跳过此关键字");
inline constexpr const char* kResumeNotRegularText = CliTextMark(
    "关键字“%s”的清单 %s 不是普通文件（而是符号链接、管道、设备或文件夹），不予读取：跳过此关键字");
inline constexpr const char* kResumeTooLargeText =
    CliTextMark("关键字“%s”的清单 %s 超过 256 MiB，不予读取：跳过此关键字");
// "%s" the keyword, then the run folder.
inline constexpr const char* kResumeNotOwnedText =
    CliTextMark("关键字“%s”最新的运行文件夹 %s 属于另一个用户，不在其中继续：跳过此关键字");
// A stop in a list: the number of keywords it left out, which follow one a line.
inline constexpr const char* kStopLeftOutText = CliTextMark("已停止，以下 %zu 个关键字未下载：");
// A keywords file (or its shard) that leaves nothing to harvest.
inline constexpr const char* kNoKeywordsText = CliTextMark("关键字文件中没有要下载的关键字");
// A keyword that a keywords file repeats: the keyword, its line, the line it came first.
inline constexpr const char* kRepeatedKeywordText =
    CliTextMark("关键字文件第 %zu 行的“%s”与第 %zu 行重复，只下载一次");

}  // namespace quillmoth
