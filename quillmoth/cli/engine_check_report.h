// SPDX-License-Identifier: MIT
#pragma once
// quillmoth-cli --check-engines: what each chosen engine answers today, for the user to read
// and to attach to a report when an engine stops working.

#include <cstdio>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/engine_api.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

// The verdict line after the rows, UTF-8: every chosen engine gives links in the run's mode, or
// not.
inline constexpr const char* kEnginesUsableText =
    "检查结果：所选搜索引擎在 %s 模式下均能给出图片链接";
inline constexpr const char* kEnginesUnusableText =
    "检查结果：有搜索引擎在 %s 模式下给不出图片链接，请把以上输出附在问题报告里";

// Checks every engine `engines` marks (CheckEngine of engine_check.h, the engines at once) for
// `keyword` and writes to `out`, in engine order, one line per engine and API
// (EngineCheckLine, UTF-8), then the verdict line for `api`, the mode a run would use. Returns 0
// when every chosen engine passes in `api` (EngineCheckPasses), 1 otherwise. Downloads no
// picture.
[[nodiscard]] int ReportEngineCheck(const bool (&engines)[SEARCH_ENGINE_COUNT],
                                    const CStringW& keyword, ENUM_ENGINE_API api, std::FILE* out);

}  // namespace quillmoth
