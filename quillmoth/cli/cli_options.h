#pragma once
// The command line of quillmoth-cli:
//   quillmoth-cli [--keyword TEXT] [--dir FOLDER] [--engines LIST] [--engine-api API] [--help]
// LIST is a comma-separated subset of baidu,bing,sogou,360; API is classic, current or auto
// (engine_api.h). The defaults are the dialog's: keyword 树莓派, the user's desktop folder, all
// four engines, the API of QUILLMOTH_ENGINE_API. "--name=value" is accepted too.

#include <optional>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "quillmoth/harvest/engine_api.h"
#include "quillmoth/harvest/search_engine.h"

namespace quillmoth {

struct CliOptions {
    CStringW keyword = u"树莓派";
    CStringW folder;  // the desktop folder unless --dir is given
    bool engines[SEARCH_ENGINE_COUNT] = {true, true, true, true};
    std::optional<ENUM_ENGINE_API> engineApi;  // none: the setting's
    bool help = false;
};

enum class CliParse {
    Ok,
    Usage,  // an unknown option, engine or API, or an option without its value
};

// Parses `arguments` (without the program name; UTF-8) into `options`, which holds the defaults
// on entry. Usage: `options` may be partly changed.
[[nodiscard]] CliParse ParseCliOptions(const std::vector<std::string>& arguments,
                                       CliOptions* options);

// The usage text, ending in a newline (UTF-8).
[[nodiscard]] const char* CliUsage();

// The texts of the input checks (the dialog's), UTF-8.
inline constexpr const char* kMissingInputText = "请填写搜索关键字和保存图片文件夹路径！";
inline constexpr const char* kNoEngineText = "请至少勾选一个搜索引擎！";
// The text for a QUILLMOTH_ENGINE_API of another value, UTF-8.
inline constexpr const char* kBadEngineApiSettingText =
    "QUILLMOTH_ENGINE_API 的值无效（应为 classic、current 或 auto）";

}  // namespace quillmoth
