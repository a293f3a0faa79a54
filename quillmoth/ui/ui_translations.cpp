// SPDX-License-Identifier: MIT
#include "quillmoth/ui/ui_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace quillmoth {

// Installs at most one catalog for the chosen language. Each flag turns true only when both the
// load and the install succeeded, and the destructor removes just the translators so flagged.
// English returns early, so Qt's own catalog is loaded for the other language values only.
CUiTranslations::CUiTranslations(ENUM_TEXT_LANGUAGE language) {
    if (language == TEXT_LANGUAGE_ENGLISH) {
        m_bOwnInstalled = m_translatorOwn.load(QStringLiteral(":/i18n/quillmoth_en.qm")) &&
                          QCoreApplication::installTranslator(&m_translatorOwn);
        return;
    }
    m_bQtInstalled = m_translatorQt.load(QLocale(QLocale::Chinese, QLocale::China),
                                         QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                     QCoreApplication::installTranslator(&m_translatorQt);
}

CUiTranslations::~CUiTranslations() {
    if (m_bOwnInstalled) {
        QCoreApplication::removeTranslator(&m_translatorOwn);
    }
    // Removal comes before the members are destroyed.
    if (m_bQtInstalled) {
        QCoreApplication::removeTranslator(&m_translatorQt);
    }
}

}  // namespace quillmoth
