// SPDX-License-Identifier: MIT
#pragma once
// The language of the program's own texts (quillmoth-cli's usage and messages, the dialog's
// controls and boxes), from the locale as POSIX names it: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. Chinese, the program's own texts, for zh_* and for the C/POSIX
// locale (or none set); English for any other. The log lines and the summary are not the
// program's texts in this sense: they stay Chinese in every locale.

#include <string>
#include <string_view>

namespace quillmoth {

enum ENUM_TEXT_LANGUAGE { TEXT_LANGUAGE_CHINESE, TEXT_LANGUAGE_ENGLISH };

// The language for a messages locale name ("zh_CN.UTF-8", "C", "" for none, ...).
[[nodiscard]] ENUM_TEXT_LANGUAGE LanguageOfLocale(std::string_view name);

// The messages locale name the environment sets (LC_ALL, then LC_MESSAGES, then LANG).
[[nodiscard]] std::string MessagesLocaleOfEnvironment();

// LanguageOfLocale(MessagesLocaleOfEnvironment()).
[[nodiscard]] ENUM_TEXT_LANGUAGE TextLanguageOfEnvironment();

}  // namespace quillmoth
