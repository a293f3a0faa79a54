// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_api.h"

#include <cstdlib>

namespace quillmoth {

bool ParseEngineApi(std::string_view text, ENUM_ENGINE_API* api) {
    struct Name {
        std::string_view text;
        ENUM_ENGINE_API api;
    };
    static constexpr Name kNames[] = {{"classic", ENGINE_API_CLASSIC},
                                      {"current", ENGINE_API_CURRENT},
                                      {"auto", ENGINE_API_AUTO}};
    for (const Name& name : kNames) {
        if (text == name.text) {
            *api = name.api;
            return true;
        }
    }
    return false;
}

ENUM_ENGINE_API EngineApiSetting(bool* valid) {
    ENUM_ENGINE_API api = kDefaultEngineApi;
    const char* text = std::getenv(kEngineApiSetting);
    const bool usable = text == nullptr || *text == '\0' || ParseEngineApi(text, &api);
    if (valid != nullptr) {
        *valid = usable;
    }
    return api;
}

}  // namespace quillmoth
