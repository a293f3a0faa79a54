// SPDX-License-Identifier: MIT
// Where the dialog shows itself: wholly on the screen, at whatever scale the desktop runs
// (this program is run at QT_SCALE_FACTOR 1 and 2), its title bar in any case. One case runs
// the dialog under a real window manager (openbox on Xvfb), which frames the window only once
// it is mapped.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include "testing/qt/dialog_under_test.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

// The frame in the screen's available area, or, where it cannot fit, its top left corner
// (where the title bar starts) at the area's.
bool OnScreen(const CTestDlg& dialog) {
    const QRect frame = dialog.frameGeometry();
    const QRect area = dialog.screen()->availableGeometry();
    const bool across = frame.width() <= area.width()
                            ? frame.left() >= area.left() && frame.right() <= area.right()
                            : frame.left() == area.left();
    const bool down = frame.height() <= area.height()
                          ? frame.top() >= area.top() && frame.bottom() <= area.bottom()
                          : frame.top() == area.top();
    return across && down;
}

void ExpectOnScreen(const CTestDlg& dialog) {
    const QRect frame = dialog.frameGeometry();
    const QRect area = dialog.screen()->availableGeometry();
    EXPECT_TRUE(OnScreen(dialog)) << "frame " << frame.x() << "," << frame.y() << " "
                                  << frame.width() << "x" << frame.height() << ", area " << area.x()
                                  << "," << area.y() << " " << area.width() << "x" << area.height();
}

TEST(DialogPlacement, ShowsItselfOnTheScreen) {
    TestApplication();
    CTestDlg dialog;
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        // Framed by the window manager, then moved by the dialog: both take a round trip.
        ASSERT_TRUE(WaitFor([&] { return dialog.frameGeometry() != dialog.geometry(); }, 20000));
        // A loaded machine (the sanitizer builds run the tests side by side) may take seconds.
        (void)WaitFor([&] { return OnScreen(dialog); }, 20000);
        // The place was asked for as the frame's (north-west gravity). Asked for as the
        // window's (static gravity), the manager may frame the window where it stands, the
        // title bar above the screen, without Qt ever learning of the frame.
        QProcess hints;
        hints.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                    {QStringLiteral("-id"), QString::number(dialog.winId()),
                     QStringLiteral("WM_NORMAL_HINTS")});
        ASSERT_TRUE(hints.waitForFinished(10000));
        const QString said = QString::fromUtf8(hints.readAllStandardOutput());
        EXPECT_TRUE(said.contains(QStringLiteral("window gravity: NorthWest")))
            << said.toStdString();
    }
    QCoreApplication::processEvents();
    ExpectOnScreen(dialog);
}

TEST(DialogPlacement, APlaceOffTheScreenIsCorrected) {
    TestApplication();
    struct Row {
        const char* name;
        QPoint place;
    };
    const Row rows[] = {
        {"above and left", QPoint(-3000, -3000)},
        {"below and right", QPoint(5000, 5000)},
        {"title bar just above", QPoint(0, -20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTestDlg dialog;
        dialog.move(row.place);
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
        QCoreApplication::processEvents();
        ExpectOnScreen(dialog);
    }
}

// Every control in the window and clear of the others, and every text whole, at the least size
// and grown, folded and unfolded.
TEST(DialogLayout, HoldsAtTheScaleTheDesktopRuns) {
    TestApplication();
    CTestDlg dialog;
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
    const auto check = [&dialog](const char* name) {
        SCOPED_TRACE(name);
        QList<QWidget*> controls;
        for (QWidget* child : dialog.findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&dialog) || child->isWindow() ||
                qobject_cast<QGroupBox*>(child) != nullptr ||
                !(child->property("controlId").isValid() || qobject_cast<QLabel*>(child))) {
                continue;
            }
            controls << child;
        }
        ASSERT_GT(controls.size(), 10);
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->objectName().toStdString() + " " +
                         control->property("text").toString().toStdString());
            const QRect place(control->mapTo(&dialog, QPoint(0, 0)), control->size());
            EXPECT_TRUE(dialog.rect().contains(place));
            for (QWidget* other : controls) {
                if (other != control && !other->isAncestorOf(control) &&
                    !control->isAncestorOf(other)) {
                    const QRect otherPlace(other->mapTo(&dialog, QPoint(0, 0)), other->size());
                    EXPECT_FALSE(place.intersects(otherPlace)) << other->objectName().toStdString();
                }
            }
            if (qobject_cast<QAbstractButton*>(control) != nullptr ||
                qobject_cast<QLabel*>(control) != nullptr) {
                EXPECT_GE(control->width(), control->minimumSizeHint().width());
            }
        }
    };
    check("least size");
    dialog.resize(dialog.size() + QSize(400, 300));
    check("grown");
    static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_BUTTON_OPTIONS))->click();
    check("grown, options unfolded");
    dialog.resize(dialog.minimumSize());
    check("least size, options unfolded");
}

// Under a window manager (the case below runs it on openbox): the window manager lets the
// window be maximised, and the log takes the room.
TEST(DialogLayout, MaximisesUnderAWindowManager) {
    TestApplication();
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs a window manager (run by the openbox case)";
    }
    CTestDlg dialog;
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.frameGeometry() != dialog.geometry(); }, 20000));
    const QSize least = dialog.size();
    const QSize log = dialog.m_editLog->size();
    dialog.showMaximized();
    // Across, the screen is wider than the least size: maximised, the window fills it. (The
    // least size may already have been clamped to the screen by the placement, so "wider than
    // before" is no test of its own.)
    const int across = dialog.screen()->availableGeometry().width();
    ASSERT_GT(across, dialog.minimumWidth());
    // (Whether the manager then calls the window maximised varies: openbox may not, where the
    // screen is lower than the window's least height, as here at scale 2.)
    ASSERT_TRUE(WaitFor([&] { return dialog.frameGeometry().width() >= across; }, 20000))
        << dialog.width() << "x" << dialog.height();
    // The manager may settle the size in more than one step; the log follows each.
    EXPECT_TRUE(
        WaitFor([&] { return dialog.m_editLog->size() == log + (dialog.size() - least); }, 5000))
        << dialog.m_editLog->width() << "x" << dialog.m_editLog->height();
    // Its inside stays on the screen (openbox sometimes keeps a border of a device pixel or two
    // around a maximised frame, which at scale 2 rounds to a frame wider than the screen).
    EXPECT_LE(dialog.width(), across);
}

// A program the test needs, or an empty text.
QString Program(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

TEST(DialogPlacement, UnderAWindowManagerAtScaleTwoTheTitleBarStaysOnTheScreen) {
    TestApplication();
    const QString xvfb = Program("Xvfb");
    const QString openbox = Program("openbox");
    const QString xprop = Program("xprop");
    if (xvfb.isEmpty() || openbox.isEmpty() || xprop.isEmpty()) {
        GTEST_SKIP() << "Xvfb, openbox and xprop are needed (scripts/install_deps.sh)";
    }
    // A screen lower than the dialog at scale 2 (683 x 384 logical pixels).
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QString display;
    for (int waited = 0; waited < 100 && !display.endsWith('\n'); ++waited) {
        server.waitForReadyRead(100);
        display += QString::fromLatin1(server.readAllStandardOutput());
    }
    ASSERT_FALSE(display.trimmed().isEmpty()) << "Xvfb gave no display";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display.trimmed());
    QProcess manager;
    manager.setProcessEnvironment(environment);
    manager.start(openbox, {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    // The window manager is up once it has announced itself on the root window.
    bool managing = false;
    for (int waited = 0; waited < 300 && !managing; ++waited) {  // 30 s on a busy machine
        QProcess query;
        query.setProcessEnvironment(environment);
        query.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        query.waitForFinished(5000);
        managing = query.readAllStandardOutput().contains("window id");
        if (!managing) {
            QTest::qWait(100);
        }
    }
    ASSERT_TRUE(managing) << "openbox did not start";

    // This program once more, on that display, for the plain placement case and maximising.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DialogPlacement.ShowsItselfOnTheScreen:"
                                "DialogLayout.MaximisesUnderAWindowManager")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << said.toStdString();

    manager.terminate();
    manager.waitForFinished(5000);
    server.terminate();
    server.waitForFinished(5000);
}

}  // namespace
