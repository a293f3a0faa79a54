// SPDX-License-Identifier: MIT
#pragma once
// The command line of quillmoth-cli: its options are the rows of cli_option_table.h, which
// say each one's name, value and help. The defaults are the dialog's: keyword 树莓派, the user's
// desktop folder, all four engines, the API of QUILLMOTH_ENGINE_API. "--name value" and
// "--name=value" are accepted, a short alias as "-x value"; a later option overrides an earlier
// one. The picture-set options (keyword_runs.h, picture_set_rules.h) left out, the run is the
// dialog's. An option whose value is optional ("--near-dedup[=D]") takes one only in the "="
// form; one that takes a list ("--merge-archive A B...") takes every argument after it up to
// the next that begins with "-".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/cli/keyword_list.h"
#include "quillmoth/harvest/engines/engine_api.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/picture_sets/manifest_export.h"

namespace quillmoth {

struct CliOptions {
    CStringW keyword = u"树莓派";
    bool keywordGiven = false;  // --keyword was given (it excludes --keywords-file)
    CStringW folder;            // the desktop folder unless --dir is given
    bool engines[SEARCH_ENGINE_COUNT] = {true, true, true, true};
    std::optional<ENUM_ENGINE_API> engineApi;  // none: the setting's
    bool help = false;
    bool version = false;       // --version
    bool checkEngines = false;  // --check-engines: ask each engine's first page, download nothing

    std::optional<std::string> keywordsFile;       // --keywords-file, UTF-8
    std::optional<quillmoth::KeywordShard> shard;  // --shard, only with a keywords file
    std::optional<std::int32_t> maxPictures;       // --max: saved pictures per engine, >= 1
    std::uint32_t minWidth = 0;                    // --min-size: 0 for no least width
    std::uint32_t minHeight = 0;                   //   or height
    std::uint64_t minBytes = 0;                    // --min-bytes: 0 for no least length
    bool dedup = false;                            // --dedup
    bool manifest = false;                         // --manifest; also set by --resume
    bool resume = false;                           // --resume
    std::int32_t retries = 0;                      // --retries
    std::chrono::milliseconds hostDelay{0};        // --host-delay
    bool quiet = false;                            // --quiet
    bool dryRun = false;                           // --dry-run
    std::optional<int> parallel;                   // --parallel; none: QUILLMOTH_PARALLEL's
    bool verify = false;                           // --verify
    std::optional<int> nearDistance;               // --near-dedup[=D], bits of 64
    std::optional<std::string> archive;            // --archive FILE, UTF-8
    bool ignoreOptOut = false;                     // --ignore-opt-out
    std::vector<std::string> mergeArchives;        // --merge-archive A B...: a command
    std::optional<ExportFormat> exportFormat;      // --export-manifest FORMAT: a command
};

enum class CliParse {
    Ok,
    Usage,    // an unknown option, engine or API, or an option without its value
    Invalid,  // an option's value out of its form or range, or options that exclude each other
};

// The line quillmoth-cli writes after a refused command line, pointing to its usage.
inline constexpr const char* kUsageHintText = CliTextMark("用 quillmoth-cli --help 查看用法。");

// Parses `arguments` (without the program name; UTF-8) into `options`, which holds the defaults
// on entry. Usage and Invalid: *error (when given) names what is wrong in one line, in the
// program's language (cli_texts.h) and UTF-8, a value shown with its control characters written
// out ("未知选项 --foo", "--dir 缺少值（文件夹）", "--max 的值无效：0（应为 1 到 2147483647 的
// 整数）"); `options` may be partly changed.
[[nodiscard]] CliParse ParseCliOptions(const std::vector<std::string>& arguments,
                                       CliOptions* options, std::string* error = nullptr);

// The usage text, ending in a newline (UTF-8): FormatCliUsage's, made once.
[[nodiscard]] const char* CliUsage();

// The texts of the input checks (the dialog's), UTF-8.
inline constexpr const char* kMissingInputText =
    CliTextMark("请填写搜索关键字和保存图片文件夹路径！");
inline constexpr const char* kNoEngineText = CliTextMark("请至少勾选一个搜索引擎！");
// The text for a QUILLMOTH_ENGINE_API of another value, UTF-8.
inline constexpr const char* kBadEngineApiSettingText =
    CliTextMark("QUILLMOTH_ENGINE_API 的值无效（应为 classic、current 或 auto）");

}  // namespace quillmoth
