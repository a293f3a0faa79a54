// SPDX-License-Identifier: MIT
// The application object: it runs the main window and ends with it.

#include "quillmoth/ui/quillmoth_app.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "quillmoth/ui/quillmoth_dlg.h"
#include "quillmoth/ui/resource.h"
#include "testing/qt/fresh_settings.h"

using namespace quillmoth;

namespace {

bool g_bShownVisible = false;

void PressEscapeOnceShown(CQuillmothDlg& dialog) {
    QTimer::singleShot(50, &dialog, [&dialog] {
        g_bShownVisible = dialog.isVisible() && dialog.isModal();
        QTest::keyClick(dialog.GetDlgItem(IDC_CHECK_BAIDU), Qt::Key_Escape);
    });
}

TEST(CQuillmothApp, RunsTheDialogModallyAndEndsWhenItCloses) {
    int argc = 1;
    char name[] = "quillmoth";
    char* argv[] = {name, nullptr};
    const testing_support::CFreshSettings fresh;  // the dialog stores its settings as it closes
    CQuillmothApp app(argc, argv);
    EXPECT_FALSE(app.InitInstance(PressEscapeOnceShown));
    EXPECT_TRUE(g_bShownVisible);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Quillmoth"));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    // The display name follows the application's name rather than being set apart: a display
    // name set apart is appended by the desktop platforms to every window title that does not
    // end with it, and the title bar of a run would read "Quillmoth — 已下载 … 张 — Quillmoth".
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Quillmoth"));
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoth"));
}

}  // namespace
