#include "quillmoth/cli/cli_options.h"

#include <string_view>

#include "brasswick.h"

namespace quillmoth {

namespace {

constexpr const char* kEngineNames[SEARCH_ENGINE_COUNT] = {"baidu", "bing", "sogou", "360"};

CStringW FromUtf8(const std::string& text) {
    CStringW wide;
    if (!text.empty()) {
        (void)UTF8ToUnicodeString(text.c_str(), &wide);
    }
    return wide;
}

bool ParseEngines(std::string_view list, bool (&engines)[SEARCH_ENGINE_COUNT]) {
    for (bool& engine : engines) {
        engine = false;
    }
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            if (name == kEngineNames[engine]) {
                engines[engine] = true;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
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

}  // namespace

CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions* options) {
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string name = arguments[index];
        std::string value;
        bool hasValue = false;
        if (name.starts_with("--") && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            if (hasValue) {
                return CliParse::Usage;
            }
            options->help = true;
            continue;
        }
        if (name != "--keyword" && name != "--dir" && name != "--engines" &&
            name != "--engine-api") {
            return CliParse::Usage;
        }
        if (!hasValue) {
            if (index + 1 >= arguments.size()) {
                return CliParse::Usage;
            }
            value = arguments[++index];
        }
        if (name == "--keyword") {
            options->keyword = FromUtf8(value);
        } else if (name == "--dir") {
            options->folder = FromUtf8(value);
        } else if (name == "--engine-api") {
            ENUM_ENGINE_API api = kDefaultEngineApi;
            if (!ParseEngineApi(value, &api)) {
                return CliParse::Usage;
            }
            options->engineApi = api;
        } else if (!ParseEngines(value, options->engines)) {
            return CliParse::Usage;
        }
    }
    return CliParse::Ok;
}

const char* CliUsage() {
    return "用法: quillmoth-cli [--keyword 关键字] [--dir 文件夹] [--engines 列表]\n"
           "                     [--engine-api 接口]\n"
           "  --keyword 关键字   搜索关键字（默认: 树莓派）\n"
           "  --dir 文件夹       保存图片的文件夹（默认: 桌面文件夹）\n"
           "  --engines 列表     逗号分隔的搜索引擎: baidu,bing,sogou,360（默认: 全部）\n"
           "  --engine-api 接口  搜索接口: classic（旧版）、current（新版）或 auto（先旧版，\n"
           "                     无结果时改用新版）（默认: 环境变量 QUILLMOTH_ENGINE_API，\n"
           "                     未设定时为 auto）\n"
           "  --help             显示本说明\n"
           "每张图片一行进度写到标准输出，最后是汇总。Ctrl+C 停止下载（当前图片下载完毕后）。\n"
           "搜索引擎主机由环境变量 QUILLMOTH_BAIDU_HOST、QUILLMOTH_BING_HOST、\n"
           "QUILLMOTH_SOGOU_HOST、QUILLMOTH_360_HOST 设定（scheme://host[:port]）。\n";
}

}  // namespace quillmoth
