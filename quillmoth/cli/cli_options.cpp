#include "quillmoth/cli/cli_options.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_keys.h"

namespace quillmoth {

namespace {

bool ParseEngines(std::string_view list, bool (&engines)[SEARCH_ENGINE_COUNT]) {
    for (bool& engine : engines) {
        engine = false;
    }
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::optional<ENUM_SEARCH_ENGINE> engine =
            quillmoth::EngineOfKey(list.substr(0, comma));
        if (!engine) {
            return false;
        }
        engines[*engine] = true;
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

// The options without a value, as the flag each sets; null for any other name.
bool* FlagOf(const std::string& name, CliOptions* options) {
    if (name == "--help" || name == "-h") {
        return &options->help;
    }
    if (name == "--dedup") {
        return &options->dedup;
    }
    if (name == "--manifest") {
        return &options->manifest;
    }
    if (name == "--resume") {
        return &options->resume;
    }
    if (name == "--quiet") {
        return &options->quiet;
    }
    return nullptr;
}

bool TakesValue(const std::string& name) {
    static constexpr std::string_view kNames[] = {
        "--keyword", "--dir",      "--engines",   "--engine-api", "--keywords-file", "--shard",
        "--max",     "--min-size", "--min-bytes", "--retries",    "--host-delay",    "--parallel"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// A whole number in decimal digits only, from `least` to `most`.
bool ParseWhole(std::string_view digits, std::uint64_t least, std::uint64_t most,
                std::uint64_t* value) {
    const std::optional<std::uint64_t> number = quillmoth::ParseWholeNumber(digits, least, most);
    *value = number.value_or(0);
    return number.has_value();
}

// "<name> 的值无效：<value>（应为<expected>）", the value with its control characters written out.
std::string InvalidValue(const std::string& name, const std::string& value, const char* expected) {
    return name + " 的值无效：" +
           quillmoth::Utf8Of(quillmoth::ShowableText(quillmoth::WideOfUtf8(value))) + "（应为" +
           expected + "）";
}

// The options of picture sets. False with *reason set when the value is refused.
bool ParseSetOption(const std::string& name, const std::string& value, CliOptions* options,
                    std::string* reason) {
    constexpr std::uint64_t kLargest32 = std::numeric_limits<std::int32_t>::max();
    std::uint64_t number = 0;
    if (name == "--keywords-file") {
        if (value.empty()) {
            *reason = "--keywords-file 需要文件名";
            return false;
        }
        options->keywordsFile = value;
    } else if (name == "--shard") {
        quillmoth::KeywordShard shard;
        if (!quillmoth::ParseKeywordShard(value, &shard)) {
            *reason = InvalidValue(name, value, " K/N，1 ≤ K ≤ N ≤ 1000000");
            return false;
        }
        options->shard = shard;
    } else if (name == "--max") {
        if (!ParseWhole(value, 1, kLargest32, &number)) {
            *reason = InvalidValue(name, value, " 1 到 2147483647 的整数");
            return false;
        }
        options->maxPictures = static_cast<std::int32_t>(number);
    } else if (name == "--min-size") {
        const std::size_t times = value.find_first_of("xX");
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        if (times == std::string::npos ||
            !ParseWhole(std::string_view(value).substr(0, times), 0, kLargest32, &width) ||
            !ParseWhole(std::string_view(value).substr(times + 1), 0, kLargest32, &height)) {
            *reason = InvalidValue(name, value, "宽x高，例如 640x480");
            return false;
        }
        options->minWidth = static_cast<std::uint32_t>(width);
        options->minHeight = static_cast<std::uint32_t>(height);
    } else if (name == "--min-bytes") {
        if (!ParseWhole(value, 0, std::numeric_limits<std::uint64_t>::max(), &number)) {
            *reason = InvalidValue(name, value, "字节数（整数）");
            return false;
        }
        options->minBytes = number;
    } else if (name == "--retries") {
        if (!ParseWhole(value, 0, kMaxRetries, &number)) {
            *reason = InvalidValue(name, value, " 0 到 100 的整数");
            return false;
        }
        options->retries = static_cast<std::int32_t>(number);
    } else if (name == "--host-delay") {
        if (!ParseWhole(value, 0, static_cast<std::uint64_t>(kMaxHostDelay.count()), &number)) {
            *reason = InvalidValue(name, value, " 0 到 3600000 的毫秒数");
            return false;
        }
        options->hostDelay = std::chrono::milliseconds(number);
    } else if (name == "--parallel") {
        if (!ParseWhole(value, 1, static_cast<std::uint64_t>(kMostParallel), &number)) {
            *reason = InvalidValue(name, value, " 1 到 64 的整数");
            return false;
        }
        options->parallel = static_cast<int>(number);
    }
    return true;
}

}  // namespace

CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions* options,
                         std::string* error) {
    std::string reason;
    bool keywordGiven = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string name = arguments[index];
        std::string value;
        bool hasValue = false;
        if (name.starts_with("--") && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            hasValue = true;
        }
        if (bool* flag = FlagOf(name, options)) {
            if (hasValue) {
                return CliParse::Usage;
            }
            *flag = true;
            continue;
        }
        if (!TakesValue(name)) {
            return CliParse::Usage;
        }
        if (!hasValue) {
            if (index + 1 >= arguments.size()) {
                return CliParse::Usage;
            }
            value = arguments[++index];
        }
        if (name == "--keyword") {
            options->keyword = quillmoth::WideOfUtf8(value);
            keywordGiven = true;
        } else if (name == "--dir") {
            options->folder = quillmoth::WideOfUtf8(value);
        } else if (name == "--engine-api") {
            ENUM_ENGINE_API api = kDefaultEngineApi;
            if (!ParseEngineApi(value, &api)) {
                return CliParse::Usage;
            }
            options->engineApi = api;
        } else if (name == "--engines") {
            if (!ParseEngines(value, options->engines)) {
                return CliParse::Usage;
            }
        } else if (!ParseSetOption(name, value, options, &reason)) {
            break;
        }
    }
    if (reason.empty() && options->keywordsFile && keywordGiven) {
        reason = "--keyword 与 --keywords-file 只能用其一";
    }
    if (reason.empty() && options->shard && !options->keywordsFile) {
        reason = "--shard 只能与 --keywords-file 一起用";
    }
    if (!reason.empty()) {
        if (error != nullptr) {
            *error = reason;
        }
        return CliParse::Invalid;
    }
    // Going on from a run means reading its manifest and writing on in it.
    options->manifest = options->manifest || options->resume;
    return CliParse::Ok;
}

const char* CliUsage() {
    return "用法: quillmoth-cli [--keyword 关键字] [--dir 文件夹] [--engines 列表]\n"
           "                     [--engine-api 接口] [选项...]\n"
           "  --keyword 关键字   搜索关键字（默认: 树莓派）\n"
           "  --dir 文件夹       保存图片的文件夹（默认: 桌面文件夹）\n"
           "  --engines 列表     逗号分隔的搜索引擎: baidu,bing,sogou,360（默认: 全部）\n"
           "  --engine-api 接口  搜索接口: classic（旧版）、current（新版）或 auto（先旧版，\n"
           "                     无结果时改用新版）（默认: 环境变量 QUILLMOTH_ENGINE_API，\n"
           "                     未设定时为 auto）\n"
           "  --help             显示本说明\n"
           "建立图片数据集的选项（不给出时与对话框的下载相同）:\n"
           "  --keywords-file 文件\n"
           "                     每行一个关键字（UTF-8；空行和以 # 开头的行跳过），\n"
           "                     依次下载到同一保存文件夹；不能与 --keyword 同用\n"
           "  --shard K/N        只下载关键字文件的第 K 份（共 N 份）：第 K、K+N、\n"
           "                     K+2N… 行上的关键字（行号从 0 数起时除以 N 余 K-1）\n"
           "  --max N            每个搜索引擎保存 N 张图片后结束（与 --resume 同用时\n"
           "                     含以前保存的）\n"
           "  --min-size 宽x高   宽或高小于此值的图片删除（读取图片头，不解码图片；记为\n"
           "                     “尺寸过小!”）；图片头读不出尺寸的也删除，TIFF、ICO、\n"
           "                     HEIF 和 SVG 的尺寸不读，保留\n"
           "  --min-bytes N      小于 N 字节的图片删除（记为“尺寸过小!”）\n"
           "  --dedup            本次运行中任一搜索引擎已见过的链接不再下载，\n"
           "                     内容（SHA-256）与已保存图片相同的图片删除（记为“重复!”）\n"
           "  --manifest         在运行文件夹中写 manifest.jsonl（每张图片一行 JSON）\n"
           "                     和 summary.json（各搜索引擎的统计与结束原因）\n"
           "  --resume           沿用每个关键字最新的运行文件夹，跳过其清单中已保存的链接，\n"
           "                     编号接着已用的最大编号（含 --manifest）；清单损坏的关键字\n"
           "                     跳过（退出状态 1），没有清单的新建运行文件夹\n"
           "  --retries N        因超时、连接重置、HTTP 429 或 5xx 失败的图片最多重试 N 次\n"
           "                     （默认 0；等待 1、2、4…秒，至多 30 秒，或按 Retry-After 至多 60 "
           "秒）\n"
           "  --host-delay 毫秒  对同一图片主机的两次请求至少相隔这么多毫秒\n"
           "  --quiet            标准输出不写每张图片的进度行（其余各行和汇总照写）\n"
           "  --parallel N       每个搜索引擎同时下载的图片数（1 到 64，默认 32 或\n"
           "                     QUILLMOTH_PARALLEL；1 即逐张下载）\n"
           "每张图片一行进度写到标准输出，最后是汇总；汇总的成功和失败不含重复和尺寸过小的\n"
           "图片。标准错误是终端时，其上有一行各搜索引擎的状态。Ctrl+C 停止下载（当前图片\n"
           "下载完毕后），关键字文件中其后的关键字不再下载。\n"
           "搜索引擎主机由环境变量 QUILLMOTH_BAIDU_HOST、QUILLMOTH_BING_HOST、\n"
           "QUILLMOTH_SOGOU_HOST、QUILLMOTH_360_HOST 设定（scheme://host[:port]）。\n";
}

}  // namespace quillmoth
