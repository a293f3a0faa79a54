// SPDX-License-Identifier: MIT
#pragma once

namespace quillmoth {

// The four engines in their fixed order. The value indexes every per-engine array of the
// harvest and orders every pass over the engines (thread start, waiting, summary).

enum ENUM_SEARCH_ENGINE : int {
    SEARCH_ENGINE_BAIDU = 0,
    SEARCH_ENGINE_BING = 1,
    SEARCH_ENGINE_SOGOU = 2,
    SEARCH_ENGINE_360 = 3,
};

constexpr int SEARCH_ENGINE_COUNT = 4;

constexpr ENUM_SEARCH_ENGINE kAllEngines[SEARCH_ENGINE_COUNT] = {
    SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_BING, SEARCH_ENGINE_SOGOU, SEARCH_ENGINE_360};

}  // namespace quillmoth
