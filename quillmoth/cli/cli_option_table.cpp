// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_option_table.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_keys.h"
#include "quillmoth/harvest/picture_sets/picture_set_values.h"

namespace quillmoth {
namespace {

// Keeps the command line's options as one table, from which both the lookup of an argument and the
// usage text are made, so the two cannot drift apart. FindCliOption gives the row for an argument;
// the row's apply function then turns the value into fields of CliOptions, or refuses it with a
// reason for the user. The apply functions share one signature, which lets the table hold them as
// plain pointers. FormatCliUsage walks the rows in the order they stand, so their order is part of
// the output.
bool ParseEngines(std::string_view list, bool (&engines)[SEARCH_ENGINE_COUNT]) {
    // The list replaces the selection instead of adding to it. The array is changed even when a
    // later name is refused, so it means something only after true is returned.
    for (bool& engine : engines) {
        engine = false;
    }
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Without a comma, find gives npos and substr takes all that is left. "bing,360" is read
        // in two rounds: "bing" up to position 4, then "360" with no comma behind it.
        const std::optional<ENUM_SEARCH_ENGINE> engine =
            quillmoth::EngineOfKey(list.substr(0, comma));
        if (!engine) {
            return false;
        }
        engines[*engine] = true;
        // This has to come before the prefix is removed: npos + 1 wraps to 0, nothing would be cut
        // off, and the loop would read the last name forever.
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
        if (list.empty()) {
            return false;  // "baidu," names an empty engine
        }
    }
    return true;
}

// A flag: raises `Field`.
template <bool CliOptions::*Field>
CliParse RaiseFlag(const CliOptionSpec& /*option*/, const std::string& /*value*/,
                   CliOptions* options, std::string* /*reason*/) {
    // The field is a template argument, so each flag gets a function of its own that fits the
    // table without a row having to carry a member pointer. A flag given twice is simply raised
    // again.
    options->*Field = true;
    return CliParse::Ok;
}

// A value `Read` reads (picture_set_values.h) into `Field`; refused by the row's form.
template <auto Read, auto Field>
CliParse ReadInto(const CliOptionSpec& option, const std::string& value, CliOptions* options,
                  std::string* reason) {
    // Read returns something that can be tested and dereferenced, such as an optional, and the
    // field is written only when it holds a value. Both parameters are auto, so readers and fields
    // of different types share this one body.
    const auto read = Read(value);
    if (!read) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Invalid;
    }
    options->*Field = *read;
    return CliParse::Ok;
}

CliParse ApplyKeyword(const CliOptionSpec&, const std::string& value, CliOptions* options,
                      std::string*) {
    options->keyword = quillmoth::WideOfUtf8(value);
    // The keyword has a default, so its text cannot show whether the user typed it. The flag can,
    // even when the typed keyword equals the default, and --keyword is not allowed together with
    // --keywords-file.
    options->keywordGiven = true;
    return CliParse::Ok;
}

CliParse ApplyFolder(const CliOptionSpec&, const std::string& value, CliOptions* options,
                     std::string*) {
    options->folder = quillmoth::WideOfUtf8(value);
    return CliParse::Ok;
}

CliParse ApplyEngines(const CliOptionSpec& option, const std::string& value, CliOptions* options,
                      std::string* reason) {
    if (!ParseEngines(value, options->engines)) {
        *reason = InvalidCliValue(option, value);
        // Usage and not Invalid, as for --engine-api below; the other refusals in these functions
        // return Invalid, so the caller can tell the two kinds apart.
        return CliParse::Usage;
    }
    return CliParse::Ok;
}

CliParse ApplyEngineApi(const CliOptionSpec& option, const std::string& value, CliOptions* options,
                        std::string* reason) {
    // The value is read into a local and stored only on success, so a refused --engine-api leaves
    // the options as they were.
    ENUM_ENGINE_API api = kDefaultEngineApi;
    if (!ParseEngineApi(value, &api)) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Usage;
    }
    options->engineApi = api;
    return CliParse::Ok;
}

CliParse ApplyKeywordsFile(const CliOptionSpec&, const std::string& value, CliOptions* options,
                           std::string* reason) {
    // The rows that take a file name set no form, which InvalidCliValue would need for its "should
    // be" part, so an empty name is refused here with a sentence of its own. --archive and
    // --merge-archive do the same.
    if (value.empty()) {
        *reason = CliText("--keywords-file 需要文件名");
        return CliParse::Invalid;
    }
    // The name is kept in the bytes it was given in, unlike the folder and the keyword, which are
    // stored as wide text.
    options->keywordsFile = value;
    return CliParse::Ok;
}

CliParse ApplyShard(const CliOptionSpec& option, const std::string& value, CliOptions* options,
                    std::string* reason) {
    // A local again: a shard that cannot be read never reaches the options half filled.
    quillmoth::KeywordShard shard;
    if (!quillmoth::ParseKeywordShard(value, &shard)) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Invalid;
    }
    options->shard = shard;
    return CliParse::Ok;
}

CliParse ApplyMinimumSize(const CliOptionSpec& option, const std::string& value,
                          CliOptions* options, std::string* reason) {
    const std::optional<MinimumSize> size = ReadMinimumSize(value);
    if (!size) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Invalid;
    }
    // One value sets two fields, and both are written only after the whole of it has been read.
    options->minWidth = size->width;
    options->minHeight = size->height;
    return CliParse::Ok;
}

CliParse ApplyNearDistance(const CliOptionSpec& option, const std::string& value,
                           CliOptions* options, std::string* reason) {
    // An empty value is how the bare --near-dedup arrives, and it takes the default distance. The
    // row's valueOptional is asked as well, so in a row without it an empty value would go on to
    // the reader like any other.
    if (value.empty() && option.valueOptional) {
        options->nearDistance = kDefaultNearDistance;
        return CliParse::Ok;
    }
    const std::optional<int> distance = ReadNearDistance(value);
    if (!distance) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Invalid;
    }
    options->nearDistance = *distance;
    return CliParse::Ok;
}

CliParse ApplyArchive(const CliOptionSpec&, const std::string& value, CliOptions* options,
                      std::string* reason) {
    if (value.empty()) {
        *reason = CliText("--archive 需要文件名");
        return CliParse::Invalid;
    }
    options->archive = value;
    return CliParse::Ok;
}

CliParse ApplyMergeArchive(const CliOptionSpec&, const std::string& value, CliOptions* options,
                           std::string* reason) {
    if (value.empty()) {
        *reason = CliText("--merge-archive 需要文件名");
        return CliParse::Invalid;
    }
    // Each call adds one archive, in the order given, where the other options with a value
    // overwrite what an earlier one set. This is what lets the row take a list.
    options->mergeArchives.push_back(value);
    return CliParse::Ok;
}

CliParse ApplyExportFormat(const CliOptionSpec& option, const std::string& value,
                           CliOptions* options, std::string* reason) {
    const std::optional<ExportFormat> format = ExportFormatOf(value);
    if (!format) {
        *reason = InvalidCliValue(option, value);
        return CliParse::Invalid;
    }
    options->exportFormat = *format;
    return CliParse::Ok;
}

// Shortens the rows below. A row that leaves the group out keeps the default of CliOptionSpec and
// is listed in the first part of the usage text.
constexpr CliOptionGroup kSet = CliOptionGroup::kPictureSet;

// The kPictureSet rows have to stay together at the end, because FormatCliUsage prints their
// heading once, before the first of them; a general option placed after that would appear under
// the wrong heading. The designated initializers must follow the order in which CliOptionSpec
// declares its members, and members left out take their defaults. The texts are only marked here;
// CliText is applied when a row is printed. Help texts break their own lines and must not end in a
// line break, since AppendRow adds the last one.
constexpr CliOptionSpec kOptions[] = {
    {.name = "--keyword",
     .shortName = 'k',
     .valueName = CliTextMark("关键字"),
     .help = CliTextMark("搜索关键字（默认: 树莓派）"),
     .apply = &ApplyKeyword},
    {.name = "--dir",
     .shortName = 'd',
     .valueName = CliTextMark("文件夹"),
     .help = CliTextMark("保存图片的文件夹（默认: 桌面文件夹）"),
     .apply = &ApplyFolder},
    {.name = "--engines",
     .shortName = 'e',
     .valueName = CliTextMark("列表"),
     .help = CliTextMark("逗号分隔的搜索引擎: baidu,bing,sogou,360（默认: 全部）"),
     .apply = &ApplyEngines,
     .form = CliTextMark("逗号分隔的 baidu、bing、sogou、360")},
    {.name = "--engine-api",
     .valueName = CliTextMark("接口"),
     .help = CliTextMark("搜索接口: classic（旧版）、current（新版）或 auto（先旧版，\n"
                         "无结果时改用新版）（默认: 环境变量 QUILLMOTH_ENGINE_API，\n"
                         "未设定时为 auto）"),
     .apply = &ApplyEngineApi,
     .form = CliTextMark(" classic、current 或 auto")},
    {.name = "--dry-run",
     .help = CliTextMark("取得结果页，列出将下载的每个链接及其编号和文件名，\n"
                         "不下载图片、不写任何文件（不能与 --manifest 或\n"
                         "--resume 同用）"),
     .apply = &RaiseFlag<&CliOptions::dryRun>},
    {.name = "--parallel",
     .valueName = "N",
     .help = CliTextMark("每个搜索引擎同时下载的图片数（默认: 环境变量 QUILLMOTH_PARALLEL，\n"
                         "未设定时为 32）；1 即逐张下载，与对话框旧时的下载相同"),
     .apply = &ReadInto<&ReadParallel, &CliOptions::parallel>,
     .form = kParallelForm},
    {.name = "--check-engines",
     .help = CliTextMark("检查所选搜索引擎：按关键字在每种接口下取第一页，每个引擎每种\n"
                         "接口一行（能否连接、是否被拒绝、页面格式、链接数、第一个链接），\n"
                         "不下载图片；所选引擎在运行所用的接口下都给出链接时退出状态为 0，\n"
                         "否则为 1。搜索引擎不好用时请附上它的输出"),
     .apply = &RaiseFlag<&CliOptions::checkEngines>},
    {.name = "--help",
     .shortName = 'h',
     .help = CliTextMark("显示本说明"),
     .apply = &RaiseFlag<&CliOptions::help>},
    {.name = "--version",
     .shortName = 'V',
     .help = CliTextMark("显示本程序、libbrasswick 和 libcurl 的版本"),
     .apply = &RaiseFlag<&CliOptions::version>},
    {.name = "--keywords-file",
     .valueName = CliTextMark("文件"),
     .help = CliTextMark("每行一个关键字（UTF-8；空行和以 # 开头的行跳过），\n"
                         "依次下载到同一保存文件夹；不能与 --keyword 同用"),
     .group = kSet,
     .apply = &ApplyKeywordsFile},
    {.name = "--shard",
     .valueName = "K/N",
     .help = CliTextMark("只下载关键字文件的第 K 份（共 N 份）：第 K、K+N、\n"
                         "K+2N… 行上的关键字（行号从 0 数起时除以 N 余 K-1）"),
     .group = kSet,
     .apply = &ApplyShard,
     .form = CliTextMark(" K/N，1 ≤ K ≤ N ≤ 1000000")},
    {.name = "--max",
     .shortName = 'n',
     .valueName = "N",
     .help = CliTextMark("每个搜索引擎保存 N 张图片后结束（与 --resume 同用时\n"
                         "含以前保存的）"),
     .group = kSet,
     .apply = &ReadInto<&ReadMaxSaved, &CliOptions::maxPictures>,
     .form = kMaxSavedForm},
    {.name = "--min-size",
     .valueName = CliTextMark("宽x高"),
     .help = CliTextMark("宽或高小于此值的图片删除（读取图片头，不解码图片；记为\n"
                         "“尺寸过小!”）；图片头读不出尺寸的也删除，TIFF、ICO、\n"
                         "HEIF 和 SVG 的尺寸不读，保留"),
     .group = kSet,
     .apply = &ApplyMinimumSize,
     .form = kMinimumSizeForm},
    {.name = "--min-bytes",
     .valueName = "N",
     .help = CliTextMark("小于 N 字节的图片删除（记为“尺寸过小!”）"),
     .group = kSet,
     .apply = &ReadInto<&ReadMinBytes, &CliOptions::minBytes>,
     .form = kMinBytesForm},
    {.name = "--dedup",
     .help = CliTextMark("本次运行中任一搜索引擎已见过的链接不再下载，\n"
                         "内容（SHA-256）与已保存图片相同的图片删除（记为“重复!”）"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::dedup>},
    {.name = "--manifest",
     .help = CliTextMark("在运行文件夹中写 manifest.jsonl（每张图片一行 JSON）\n"
                         "和 summary.json（各搜索引擎的统计与结束原因）"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::manifest>},
    {.name = "--resume",
     .help = CliTextMark("沿用每个关键字最新的运行文件夹，跳过其清单中已保存的链接，\n"
                         "编号接着已用的最大编号（含 --manifest）；清单损坏的关键字\n"
                         "跳过（退出状态 1），没有清单的新建运行文件夹"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::resume>},
    {.name = "--retries",
     .valueName = "N",
     .help = CliTextMark("因超时、连接重置、HTTP 429 或 5xx 失败的图片最多重试 N 次\n"
                         "（默认 0；等待 1、2、4…秒，至多 30 秒，或按 Retry-After 至多 60 秒）"),
     .group = kSet,
     .apply = &ReadInto<&ReadRetries, &CliOptions::retries>,
     .form = kRetriesForm},
    {.name = "--host-delay",
     .valueName = CliTextMark("毫秒"),
     .help = CliTextMark("对同一图片主机的两次请求至少相隔这么多毫秒"),
     .group = kSet,
     .apply = &ReadInto<&ReadHostDelay, &CliOptions::hostDelay>,
     .form = kHostDelayForm},
    {.name = "--quiet",
     .shortName = 'q',
     .help = CliTextMark("标准输出不写每张图片的进度行（其余各行和汇总照写）"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::quiet>},
    {.name = "--verify",
     .help = CliTextMark("解码每张保存的图片，解码失败的删除（记为“图片已损坏!”）；\n"
                         "--min-size 改用解码得到的尺寸（各种格式都读）"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::verify>},
    {.name = "--near-dedup",
     .valueName = "[=D]",
     .help = CliTextMark("感知哈希（64 位）相差不超过 D 位（默认 6，0 到 16）的图片\n"
                         "视为近似重复（记为“近似重复!”）；两张中保留像素多的"),
     .group = kSet,
     .apply = &ApplyNearDistance,
     .form = CliTextMark(" 0 到 16 的整数"),
     .valueOptional = true},
    {.name = "--archive",
     .valueName = CliTextMark("文件"),
     .help = CliTextMark("把每张图片记入此 SQLite 档案（可跨运行、关键字和进程共用）；\n"
                         "与 --dedup/--near-dedup 同用时档案中的图片也算已见过"),
     .group = kSet,
     .apply = &ApplyArchive},
    {.name = "--ignore-opt-out",
     .help = CliTextMark("--manifest 时仍保留服务器以 X-Robots-Tag: noai 或 noimageai\n"
                         "声明不许用于 AI 的图片（不给出时删除，记为“不许用于AI!”）"),
     .group = kSet,
     .apply = &RaiseFlag<&CliOptions::ignoreOptOut>},
    {.name = "--merge-archive",
     .valueName = CliTextMark("档案..."),
     .help = CliTextMark("不下载：把这些档案合并到 --archive 的档案，并在标准输出\n"
                         "列出各档案之间的近似重复（相差位数、先者、后者）"),
     .group = kSet,
     .apply = &ApplyMergeArchive,
     .takesList = true},
    {.name = "--export-manifest",
     .valueName = CliTextMark("格式"),
     .help = CliTextMark("不下载：把 --dir 下所有运行的清单写成一张表（jsonl 或 csv）\n"
                         "到标准输出"),
     .group = kSet,
     .apply = &ApplyExportFormat,
     .form = CliTextMark(" jsonl 或 csv")},
};

// The second line is indented by hand to stand under the first option, so a change to the program
// name or the lead-in has to move it too.
constexpr const char* kUsageHead = CliTextMark(
    "用法: quillmoth-cli [-k 关键字 | --keywords-file 文件] [-d 文件夹] [-e 列表]\n"
    "                     [选项...]\n"
    "      quillmoth-cli --help | --version\n");
constexpr const char* kPictureSetHeading =
    CliTextMark("建立图片数据集的选项（不给出时与对话框的下载相同）:\n");
// Nothing ties this text to the code that acts on it: a change to the exit statuses, to what
// Ctrl+C does or to the names of the environment variables has to be repeated here.
constexpr const char* kUsageTail = CliTextMark(
    "每张图片一行进度写到标准输出，最后是汇总（每个所选的搜索引擎一行）；汇总的成功和\n"
    "失败不含重复和尺寸过小的图片。进度行和汇总在任何语言环境下都是中文。标准错误是\n"
    "终端时，其上有一行关键字（k/N）和各搜索引擎的状态。Ctrl+C 停止下载（当前图片\n"
    "下载完毕后），关键字文件中其后的关键字不再下载，标准错误列出这些关键字。\n"
    "退出状态: 0 所选搜索引擎都正常结束；1 有关键字或搜索引擎未完成（无法连接、被拒绝、\n"
    "文件夹或清单无法使用、所试图片全部失败）；2 输入有误；130、143 被 SIGINT、SIGTERM\n"
    "停止（汇总之后）。\n"
    "搜索引擎主机由环境变量 QUILLMOTH_BAIDU_HOST、QUILLMOTH_BING_HOST、\n"
    "QUILLMOTH_SOGOU_HOST、QUILLMOTH_360_HOST 设定（scheme://host[:port]）。\n");

// The help column starts here; a name and value wider than leaves two blanks before it stand
// on a line of their own. Names stand after their short alias ("-k, "), or where one would.
constexpr std::size_t kHelpColumn = 26;

// The columns `text` (UTF-8) takes on a terminal: a character outside ASCII, as every one the
// value names use (CJK), takes two.
std::size_t TerminalWidth(std::string_view text) {
    std::size_t width = 0;
    for (const char byte : text) {
        // char may be signed, and then every byte of a UTF-8 character outside ASCII would be
        // negative and pass for ASCII in the comparison below.
        const auto unit = static_cast<unsigned char>(byte);
        if (unit < 0x80) {
            ++width;
        } else if (unit >= 0xC0) {
            width += 2;  // the lead byte of a wide character
        }
    }
    return width;
}

void AppendRow(const CliOptionSpec& option, std::string* usage) {
    // Both beginnings are six columns wide, so the long names stand under each other with or
    // without a short alias.
    std::string left = option.shortName != 0 ? std::string("  -") + option.shortName + ", "
                                             : std::string("      ");
    left += option.name;
    // An optional value is shown attached to the name, because a separate word after the option
    // could not be told from the next argument. This branch comes first so that such a row never
    // gets the blank of the one below.
    if (option.valueOptional) {
        left += option.valueName;  // "--near-dedup[=D]"
    } else if (option.TakesValue()) {
        left += ' ';
        left += CliText(option.valueName.data());
    }
    const std::size_t width = TerminalWidth(left);
    *usage += left;
    // "  -k, --keyword 关键字" is 6 + 9 + 1 + 6 = 22 columns wide; 22 + 2 fits into 26, and 4 blanks
    // follow. "      --keywords-file 文件" is 26 wide already, so its help starts on the next line,
    // after 26 blanks.
    if (width + 2 <= kHelpColumn) {
        usage->append(kHelpColumn - width, ' ');
    } else {
        *usage += '\n';
        usage->append(kHelpColumn, ' ');
    }
    std::string_view help = CliText(option.help.data());
    // Writes the help line by line, each further line indented to the help column. A text with two
    // line breaks gives three lines, and the last gets its line end here and not from the text.
    for (;;) {
        const std::size_t end = help.find('\n');
        *usage += help.substr(0, end);
        *usage += '\n';
        // The last line has to leave the loop before the prefix is removed, because npos + 1 is 0
        // and the same line would be written without end.
        if (end == std::string_view::npos) {
            break;
        }
        help.remove_prefix(end + 1);
        usage->append(kHelpColumn, ' ');
    }
}

}  // namespace

// The span looks into a constant array that lives as long as the program, so callers may keep it
// or pointers to its rows.
std::span<const CliOptionSpec> CliOptionTable() {
    return kOptions;
}

// Matches a whole argument only, either the long name or a dash with one letter. "-k" finds the
// keyword row, while "-kcat" or "--dir=x" finds none, so an attached value has to be split off
// before the call. The result is null when no row matches and otherwise points into the constant
// table, so it never expires and is not to be freed.
const CliOptionSpec* FindCliOption(std::string_view argument) {
    const auto found = std::find_if(
        std::begin(kOptions), std::end(kOptions), [argument](const CliOptionSpec& row) {
            // The length is tested before the characters, which keeps the indexing within an empty
            // or one-character argument. The test for 0 keeps rows without an alias out of the
            // comparison.
            const bool isShort = row.shortName != 0 && argument.size() == 2 && argument[0] == '-' &&
                                 argument[1] == row.shortName;
            return argument == row.name || isShort;
        });
    return found != std::end(kOptions) ? &*found : nullptr;
}

// Only for rows that set a form. Forms that start with a Latin letter or a digit bring their own
// leading blank, as in " K/N", because the pattern puts none before them. The temporary strings
// behind the c_str() calls live until the full expression ends, so they outlast the formatting.
std::string InvalidCliValue(const CliOptionSpec& option, const std::string& value) {
    return CliFormat("%s 的值无效：%s（应为%s）", std::string(option.name).c_str(),
                     ShownValue(value).c_str(), CliText(option.form));
}

// What the user typed is repeated in a message, so it goes through ShowableText first. That
// function works on wide text, hence the conversion there and back.
std::string ShownValue(const std::string& value) {
    return quillmoth::Utf8Of(quillmoth::ShowableText(quillmoth::WideOfUtf8(value)));
}

std::string FormatCliUsage() {
    std::string usage = CliText(kUsageHead);
    bool headingShown = false;
    for (const CliOptionSpec& option : kOptions) {
        // The flag lets the heading through once, before the first row of the group. With no such
        // row in the table, the heading would not appear at all.
        if (option.group == CliOptionGroup::kPictureSet && !headingShown) {
            usage += CliText(kPictureSetHeading);
            headingShown = true;
        }
        AppendRow(option, &usage);
    }
    usage += CliText(kUsageTail);
    return usage;
}

}  // namespace quillmoth
