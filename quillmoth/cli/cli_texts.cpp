// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_texts.h"

#include <libintl.h>

#include <atomic>
#include <clocale>
#include <cstdlib>

#include "platform/module_handle.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"

namespace quillmoth {
namespace {

std::atomic<bool> g_bEnglish{false};

}  // namespace

void SetUpCliTexts(ENUM_TEXT_LANGUAGE language, const std::string& localeFolder) {
    if (language != TEXT_LANGUAGE_ENGLISH) {
        return;  // the texts are their own Chinese
    }
    // gettext translates nothing under the C locale, and the user's locale need not be
    // installed, or may be of another language (whose system texts would then show): C.UTF-8
    // always is, its system texts are English, and LANGUAGE then picks the catalog.
    (void)std::setlocale(LC_MESSAGES, "C.UTF-8");
    (void)setenv("LANGUAGE", "en", 1);
    (void)bindtextdomain(kCliTextDomain, localeFolder.c_str());
    (void)bind_textdomain_codeset(kCliTextDomain, "UTF-8");
    g_bEnglish = true;
}

std::string CliLocaleFolder() {
    char16_t path[4096] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 4096);
    if (length == 0 || length >= 4096) {
        return QUILLMOTH_BIN_TO_LOCALE;
    }
    std::string program = Utf8Of(CStringW(path));
    program.resize(program.rfind('/') + 1);
    return program + QUILLMOTH_BIN_TO_LOCALE;
}

std::string CliSystemReason(const std::error_code& error) {
    return g_bEnglish ? error.message() : Utf8Of(SystemReasonText(error));
}

const char* CliText(const char* chinese) {
    // gettext answers the empty id with the catalog's header.
    return g_bEnglish && *chinese != 0 ? dgettext(kCliTextDomain, chinese) : chinese;
}

}  // namespace quillmoth
