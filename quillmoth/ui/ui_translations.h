// SPDX-License-Identifier: MIT
#pragma once
// The translators that make the dialog speak the language of the locale (text_language.h):
// for Chinese, Qt's own Chinese for its dialogs (the folder picker), the program's texts being
// Chinese already; for English, the program's English catalog (translations/quillmoth_en.ts,
// built into the program as :/i18n/quillmoth_en.qm), Qt's own texts being English already.
// The log lines and the summary are the harvest's and stay Chinese either way.

#include <QTranslator>

#include "quillmoth/harvest/common/text_language.h"

namespace quillmoth {

class CUiTranslations {
  public:
    // Installs the translators of `language` on the running QCoreApplication; they are removed
    // again when this is destroyed. A catalog that cannot be found leaves its texts as written.
    explicit CUiTranslations(ENUM_TEXT_LANGUAGE language);
    ~CUiTranslations();
    CUiTranslations(const CUiTranslations&) = delete;
    CUiTranslations& operator=(const CUiTranslations&) = delete;

    // Whether the program's English catalog is installed.
    [[nodiscard]] bool EnglishInstalled() const { return m_bOwnInstalled; }

  private:
    QTranslator m_translatorOwn;
    QTranslator m_translatorQt;
    bool m_bOwnInstalled = false;
    bool m_bQtInstalled = false;
};

}  // namespace quillmoth
