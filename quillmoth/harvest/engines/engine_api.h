// SPDX-License-Identifier: MIT
#pragma once
// Which search requests a crawl sends: the engines' classic paths of engine_profiles.h, today's
// of current_engine_profiles.h, or the classic first page and today's paging when it yields
// nothing (engine_crawl.h says how).

#include <string_view>

namespace quillmoth {

enum ENUM_ENGINE_API : int {
    ENGINE_API_CLASSIC,  // only the classic paths, with the classic headers
    ENGINE_API_CURRENT,  // only today's paths, with today's headers, after the home page
    ENGINE_API_AUTO,     // the classic first page, then today's where it yields no link
};

// The setting that chooses, read when a run record is made; quillmoth-cli's --engine-api holds
// over it.
inline constexpr const char* kEngineApiSetting = "QUILLMOTH_ENGINE_API";
inline constexpr ENUM_ENGINE_API kDefaultEngineApi = ENGINE_API_AUTO;

// "classic", "current" or "auto" (exactly, lower case) into `*api`; false, and `*api`
// untouched, for any other text.
[[nodiscard]] bool ParseEngineApi(std::string_view text, ENUM_ENGINE_API* api);

// The choice of QUILLMOTH_ENGINE_API: kDefaultEngineApi when it is unset or empty. A value
// ParseEngineApi refuses also gives the default, and `*valid` (may be null) is then false.
[[nodiscard]] ENUM_ENGINE_API EngineApiSetting(bool* valid = nullptr);

}  // namespace quillmoth
