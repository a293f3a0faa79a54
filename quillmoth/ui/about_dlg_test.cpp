// SPDX-License-Identifier: MIT
#include "quillmoth/ui/about_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/ui_translations.h"
#include "testing/qt/widget_answers.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

// Checks the about box in Chinese, from its size, icon and texts down to its OK button, and then
// its texts while English translations are installed and after they are gone. Expected places are
// written in dialog units and converted with the box's own font, so they follow the font in use.
// The labels are found by object name, which ties those names to this test.
TEST(CAboutDlg, ShowsIconNameAndVersionAndClosesOnOk) {
    TestApplication();
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Quillmoth"));
    const CDialogUnits units(about.font());
    EXPECT_EQ(about.size(), QSize(units.X(189), units.Y(83)));

    auto* version = about.findChild<QLabel*>(QStringLiteral("IDC_STATIC_VERSION"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Quillmoth，1.0 版"));
    EXPECT_EQ(version->geometry(), units.Rect(53, 19, 114, 8));
    auto* icon = about.findChild<QLabel*>(QStringLiteral("IDR_MAINFRAME"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->pos(), QPoint(units.X(21), units.Y(27)));

    ASSERT_NE(about.OkButton(), nullptr);
    EXPECT_EQ(about.OkButton()->text(), QStringLiteral("确定"));
    EXPECT_TRUE(about.OkButton()->isDefault());
    EXPECT_EQ(about.OkButton()->geometry(), units.Rect(132, 62, 50, 14));

    // exec() runs its own event loop and returns only when the box closes, so the click is queued
    // beforehand and delivered inside that loop.
    QTimer::singleShot(0, &about, [&about] { about.OkButton()->click(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

// Under a locale of another language the box speaks English, and Chinese again once the
// translations are gone.
TEST(CAboutDlg, SpeaksTheLanguageOfTheTranslationsInstalled) {
    TestApplication();
    {
        // At the end of this scope the box is destroyed before the translations, in reverse order
        // of declaration.
        const CUiTranslations english(TEXT_LANGUAGE_ENGLISH);
        ASSERT_TRUE(english.EnglishInstalled());
        CAboutDlg about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillmoth"));
        auto* version = about.findChild<QLabel*>(QStringLiteral("IDC_STATIC_VERSION"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("Quillmoth, version 1.0"));
        EXPECT_EQ(about.OkButton()->text(), QStringLiteral("OK"));
    }
    const CUiTranslations chinese(TEXT_LANGUAGE_CHINESE);
    EXPECT_FALSE(chinese.EnglishInstalled());
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Quillmoth"));
    EXPECT_EQ(about.OkButton()->text(), QStringLiteral("确定"));
}

}  // namespace
