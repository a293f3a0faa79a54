#include "quillmoth/cli/cli_options.h"

#include <string_view>

#include "brasswick.h"
#include "quillmoth/harvest/engine_keys.h"

namespace {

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
        if (name != "--keyword" && name != "--dir" && name != "--engines") {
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
        } else if (!ParseEngines(value, options->engines)) {
            return CliParse::Usage;
        }
    }
    return CliParse::Ok;
}

const char* CliUsage() {
    return "用法: quillmoth-cli [--keyword 关键字] [--dir 文件夹] [--engines 列表]\n"
           "  --keyword 关键字   搜索关键字（默认: 树莓派）\n"
           "  --dir 文件夹       保存图片的文件夹（默认: 桌面文件夹）\n"
           "  --engines 列表     逗号分隔的搜索引擎: baidu,bing,sogou,360（默认: 全部）\n"
           "  --help             显示本说明\n"
           "每张图片一行进度写到标准输出，最后是汇总。Ctrl+C 停止下载（当前图片下载完毕后）。\n"
           "搜索引擎主机由环境变量 QUILLMOTH_BAIDU_HOST、QUILLMOTH_BING_HOST、\n"
           "QUILLMOTH_SOGOU_HOST、QUILLMOTH_360_HOST 设定（scheme://host[:port]）。\n";
}
