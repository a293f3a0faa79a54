// SPDX-License-Identifier: MIT
// The notice at the end of a run: its texts, and the desktop notification a run that ends
// while the user is elsewhere sends, received by a notification service of the test's own on a
// private session bus. A program of its own: the bus must be set before Qt first uses one.

#include "quillmoth/ui/run_end_notice.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "quillmoth/ui/about_dlg.h"
#include "testing/qt/dialog_under_test.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

// A session bus of the test's own: dbus-daemon with a configuration that lets the test's two
// connections own names and talk to each other.
class CPrivateSessionBus {
  public:
    CPrivateSessionBus() {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            return;
        }
        config.write(QStringLiteral("<busconfig><type>session</type>"
                                    "<listen>unix:dir=%1</listen>"
                                    "<policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), "--nofork",
                        "--print-address=1"});
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000)) {
            m_strAddress = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~CPrivateSessionBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    [[nodiscard]] const QString& Address() const { return m_strAddress; }

  private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_strAddress;
};

// The freedesktop notification service, as far as Notify: it keeps every call's arguments.
class CNotificationService : public QDBusVirtualObject {
  public:
    struct Call {
        QString strApplication;
        QString strSummary;
        QString strBody;
        QStringList listActions;
    };

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications") ||
            message.member() != QStringLiteral("Notify") || message.arguments().size() != 8) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        m_vecCalls.push_back({arguments[0].toString(), arguments[3].toString(),
                              arguments[4].toString(), arguments[5].toStringList()});
        connection.send(
            message.createReply(QVariant::fromValue(static_cast<uint>(m_vecCalls.size()))));
        return true;
    }
    QString introspect(const QString& /*path*/) const override { return QString(); }

    std::vector<Call> m_vecCalls;
};

class RunEndNoticeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_pBus = new CPrivateSessionBus();
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_pBus->Address().toUtf8());
        TestApplication();
    }
    static void TearDownTestSuite() {
        delete s_pBus;
        s_pBus = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(s_pBus->Address().isEmpty()) << "dbus-daemon (scripts/install_deps.sh) did "
                                                     "not start a bus";
        // The service's own connection, beside the program's session bus connection.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(s_pBus->Address(), QStringLiteral("notifications")));
        ASSERT_TRUE(m_service->isConnected());
        ASSERT_TRUE(m_service->registerVirtualObject(
            QStringLiteral("/org/freedesktop/Notifications"), &m_notifications));
        ASSERT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(m_save.isValid());
        m_dialog = std::make_unique<CTestDlg>();
        m_dialog->SetDlgItemText(IDC_EDIT_SAVE_PATH, W(m_save.path()));
        m_dialog->m_bEndAtOnce = true;
        m_dialog->show();
    }
    void TearDown() override {
        m_dialog.reset();
        m_service->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_service->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        m_service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }

    // A run of two engines that ends by itself, each engine with `saved` and `failed` pictures.
    void RunToItsEnd(int saved, int failed) {
        m_dialog->m_nSavedEach = saved;
        m_dialog->m_nFailedEach = failed;
        for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
            m_dialog->m_chkEngine[engine]->setChecked(engine < 2);
        }
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(WaitFor([&] {
            return m_dialog->GetRunState() == RUN_STATE_IDLE &&
                   m_dialog->Face(QStringLiteral("下载"), true, true) &&
                   m_dialog->windowTitle() == QStringLiteral("Quillmoth");
        }));
    }

    static CPrivateSessionBus* s_pBus;
    CNotificationService m_notifications;
    std::unique_ptr<QDBusConnection> m_service;
    QTemporaryDir m_save;
    std::unique_ptr<CTestDlg> m_dialog;
};

CPrivateSessionBus* RunEndNoticeTest::s_pBus = nullptr;

TEST_F(RunEndNoticeTest, ARunThatEndsWhileTheUserIsElsewhereIsToldOf) {
    // Looking at the window: no notice.
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    RunToItsEnd(5, 0);

    // Looking at a window of the program's own, the about box, while the run ends: no notice.
    bool endedWhileUp = false;
    bool boxActive = false;
    auto about = AnswerModal<CAboutDlg>([&](CAboutDlg* box) {
        boxActive = QTest::qWaitForWindowActive(box);
        // The browse button comes back with the run's last face, after its end was handled.
        endedWhileUp =
            WaitFor([&] { return m_dialog->Face(QStringLiteral("下载"), true, true); }, 10000);
        box->OkButton()->click();
    });
    m_dialog->m_nSavedEach = 4;
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();  // the run ends at once, on its workers
    m_dialog->OnSysCommand(IDM_ABOUTBOX);
    ASSERT_TRUE(*about);
    EXPECT_TRUE(boxActive);
    EXPECT_TRUE(endedWhileUp);

    // Elsewhere: the run's end is told, with its totals over the engines.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    RunToItsEnd(3, 1);
    ASSERT_TRUE(WaitFor([&] { return !m_notifications.m_vecCalls.empty(); }, 10000));
    // Notices go out in order on one connection: an earlier run's would have come first.
    ASSERT_EQ(m_notifications.m_vecCalls.size(), 1u);
    const CNotificationService::Call& call = m_notifications.m_vecCalls.front();
    EXPECT_EQ(call.strSummary, QStringLiteral("搜索 “树莓派”结束!"));
    EXPECT_EQ(call.strBody, QStringLiteral("已下载 6 张，失败 2 张"));
    EXPECT_EQ(call.strApplication, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(call.listActions.value(0), QStringLiteral("default"));

    // A click on the notice (the service's ActionInvoked with its id) brings the window forward;
    // a click on another program's notice does not.
    const auto click = [&](uint id) {
        QDBusMessage invoked = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        invoked << id << QStringLiteral("default");
        ASSERT_TRUE(m_service->send(invoked));
    };
    click(99);
    QTest::qWait(200);
    EXPECT_TRUE(elsewhere.isActiveWindow());
    click(1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));

    // Where the desktop has a tray, a click on the balloon is posted to the window (there is no
    // tray here: the post is made as the tray makes it).
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QCoreApplication::postEvent(m_dialog.get(), new QEvent(CRunEndNotice::BalloonClickedEvent()));
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
}

}  // namespace

TEST(RunEndNoticeTexts, TitleNamesTheKeywordAndTextTheTotals) {
    struct Row {
        const char* name;
        std::u16string keyword;
        QString title;
    };
    const std::u16string fits(55, u'图');
    const Row rows[] = {
        {"a keyword", u"树莓派", QStringLiteral("搜索 “树莓派”结束!")},
        {"the longest that fits", fits, QStringLiteral("搜索 “%1”结束!").arg(QString(55, u'图'))},
        {"one too long: cut with an ellipsis", fits + u"x",
         QStringLiteral("搜索 “%1…”结束!").arg(QString(54, u'图'))},
        {"a cut through a pair: the pair goes whole",
         std::u16string(53, u'图') + u"\U0001F600\U0001F600",
         QStringLiteral("搜索 “%1…”结束!").arg(QString(53, u'图'))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString title = RunEndNoticeTitle(CStringW(row.keyword));
        EXPECT_EQ(title, row.title);
        EXPECT_LE(title.size(), NOTIFY_INFO_TITLE_UNITS - 1);  // a balloon's title holds it
    }
    EXPECT_EQ(RunEndNoticeText({24, 3}), QStringLiteral("已下载 24 张，失败 3 张"));
    EXPECT_EQ(RunEndNoticeText({0, 0}), QStringLiteral("已下载 0 张，失败 0 张"));
}
