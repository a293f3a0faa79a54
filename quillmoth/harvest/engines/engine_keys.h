// SPDX-License-Identifier: MIT
#pragma once
// The engines' names for machines: on the command line (--engines) and in the records a run
// writes (manifest.jsonl, summary.json). Lower case ASCII, fixed.

#include <optional>
#include <string_view>

#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

inline constexpr std::string_view kEngineKeys[SEARCH_ENGINE_COUNT] = {"baidu", "bing", "sogou",
                                                                      "360"};

[[nodiscard]] constexpr std::string_view EngineKey(ENUM_SEARCH_ENGINE engine) {
    return kEngineKeys[engine];
}

// The engine of a key, matched exactly; none for any other text.
[[nodiscard]] constexpr std::optional<ENUM_SEARCH_ENGINE> EngineOfKey(std::string_view key) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        if (kEngineKeys[engine] == key) {
            return engine;
        }
    }
    return std::nullopt;
}

}  // namespace quillmoth
