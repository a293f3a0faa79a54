// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/text_language.h"

#include <cstdlib>

namespace quillmoth {

ENUM_TEXT_LANGUAGE LanguageOfLocale(std::string_view name) {
    // "C", "POSIX" and their variants ("C.UTF-8") are the locale of no language: the Chinese texts.
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX" || language == "zh") {
        return TEXT_LANGUAGE_CHINESE;
    }
    return TEXT_LANGUAGE_ENGLISH;
}

std::string MessagesLocaleOfEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) {
            return value;
        }
    }
    return {};
}

ENUM_TEXT_LANGUAGE TextLanguageOfEnvironment() {
    return LanguageOfLocale(MessagesLocaleOfEnvironment());
}

}  // namespace quillmoth
