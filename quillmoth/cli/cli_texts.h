// SPDX-License-Identifier: MIT
#pragma once
// The language of quillmoth-cli's own texts: its usage, its refusals and its notes on standard
// error. They are written in the program's own Chinese, which gettext takes as the message ids; the
// English catalog (translations/en.po, installed as share/locale/en/LC_MESSAGES/quillmoth-cli.mo)
// gives them in English. The locale decides as text_language.h says: Chinese for zh_* and for
// C/POSIX (or none), English for any other.
// The progress log and the summary are the harvest's and stay Chinese in every locale: scripts
// and the manifest's reasons rely on them.

#include <string>
#include <string_view>
#include <system_error>

#include "platform/cstring.h"
#include "quillmoth/harvest/common/text_language.h"

namespace quillmoth {

// The gettext domain of the program's texts, and the name of its catalogs.
inline constexpr const char* kCliTextDomain = "quillmoth-cli";

// Makes `language` the language of CliText, the catalogs read from `localeFolder` (the folder
// that holds en/LC_MESSAGES/quillmoth-cli.mo). Once, on the main thread before any other starts:
// for English it sets the process's LC_MESSAGES locale to C.UTF-8 and LANGUAGE to "en" (what
// gettext reads); no other category of the locale changes, so numbers and file names are read
// as before.
void SetUpCliTexts(ENUM_TEXT_LANGUAGE language, const std::string& localeFolder);

// The folder of the catalogs beside the running program (bin/../share/locale, in the build tree
// and installed alike).
[[nodiscard]] std::string CliLocaleFolder();

// `chinese` (UTF-8) in the language set up; `chinese` itself before SetUpCliTexts, in Chinese,
// and when the catalog lacks it. The result lives as long as the program.
[[nodiscard]] const char* CliText(const char* chinese);

// `format` (printf's, UTF-8) in the language set up, filled in with `args`.
template <typename... Args>
[[nodiscard]] std::string CliFormat(const char* format, const Args&... args) {
    CStringA text;
    text.Format(CliText(format), args...);
    return std::move(text).Str();
}

// The system's reason for `error` in the language set up: the library's Chinese text, or the C
// library's English one.
[[nodiscard]] std::string CliSystemReason(const std::error_code& error);

// Marks a text for the catalog where it is defined; CliText translates it where it is used.
constexpr const char* CliTextMark(const char* chinese) {
    return chinese;
}

}  // namespace quillmoth
