// SPDX-License-Identifier: MIT
#include "quillmoth/ui/quillmoth_app.h"

#include "quillmoth/harvest/common/text_language.h"
#include "quillmoth/ui/app_icon.h"
#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/ui_translations.h"

namespace quillmoth {

CQuillmothApp::CQuillmothApp(int& argc, char** argv) : m_app(argc, argv) {}

bool CQuillmothApp::InitInstance(void (*shown)(CQuillmothDlg&)) {
    // The profile's key; the program keeps no settings under it.
    QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoth"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    // No display name of its own: the display name is then the application's name, and the
    // platform leaves every window title as the program sets it. Once one is set, Qt appends
    // " — <display name>" to each title that does not end with it ("提示 — Quillmoth").
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmoth"));
    QGuiApplication::setWindowIcon(AppIcon());
    // The program's texts and Qt's own dialogs (the folder picker) in the locale's language.
    const CUiTranslations translations(TextLanguageOfEnvironment());

    CQuillmothDlg dialog;
    if (shown != nullptr) {
        shown(dialog);
    }
    dialog.exec();
    return false;
}

}  // namespace quillmoth
