// The dialog while idle: controls, defaults, input checks, browse, the about box, closing.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "quillmoth/ui/about_dlg.h"
#include "quillmoth/ui/dialog_units.h"
#include "testing/qt/dialog_under_test.h"
#include "testing/qt/fake_opener.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

const QString kFillIn = QStringLiteral("请填写搜索关键字和保存图片文件夹路径！");
const QString kTickOne = QStringLiteral("请至少勾选一个搜索引擎！");

// A home of its own whose desktop settings name the desktop folder "桌面".
class IdleDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(m_home.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
        dirs.close();
        setenv("HOME", m_home.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8().constData(), 1);
        m_dialog = std::make_unique<CTestDlg>();
        m_dialog->show();
    }
    void TearDown() override { m_dialog.reset(); }
    QString Desktop() const { return m_home.filePath(QStringLiteral("桌面")); }
    // Everything the input checks must leave as it was.
    QString State() const {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(m_dialog->Caption())
            .arg(m_dialog->Button(IDC_BUTTON_DOWNLOAD)->isEnabled())
            .arg(m_dialog->Button(IDC_BUTTON_BROWSE)->isEnabled())
            .arg(m_dialog->ViewText())
            .arg(m_dialog->GetRunState());
    }

    QTemporaryDir m_home;
    std::unique_ptr<CTestDlg> m_dialog;
};

TEST_F(IdleDialogTest, StartsWithTheDefaults) {
    CTestDlg& dialog = *m_dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillmoth"));
    EXPECT_EQ(Q(dialog.GetDlgItemText(IDC_EDIT_KEYWORD)), QStringLiteral("树莓派"));
    EXPECT_EQ(Q(dialog.GetDlgItemText(IDC_EDIT_SAVE_PATH)), Desktop());
    EXPECT_FALSE(QDir(Desktop()).exists());  // named, never created
    for (QCheckBox* box : dialog.m_chkEngine) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_EQ(dialog.Caption(), QStringLiteral("下载"));
    EXPECT_TRUE(dialog.Face(QStringLiteral("下载"), true, true));
    EXPECT_EQ(dialog.ViewText(), QString());
    EXPECT_EQ(dialog.GetRunState(), RUN_STATE_IDLE);
    for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
        EXPECT_EQ(dialog.m_hThread[engine], nullptr);
        EXPECT_EQ(dialog.m_nPicCount[engine], 0);
        EXPECT_EQ(dialog.m_clsTally[engine].failed.load(), 0);
        EXPECT_FALSE(dialog.m_bRunning[engine]);
    }
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_FALSE(dialog.OnQueryDragIcon().isNull());
    EXPECT_TRUE(dialog.windowIcon().availableSizes().contains(QSize(256, 256)));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(IdleDialogTest, ControlsKeepTheirTextsGeometryAndTabOrder) {
    CTestDlg& dialog = *m_dialog;
    const CDialogUnits units(dialog.font());
    EXPECT_EQ(dialog.size(), QSize(units.X(310), units.Y(233)));
    struct Row {
        int id;
        const char* text;
        int x, y, width, height;
    };
    const Row rows[] = {
        {IDC_CHECK_BAIDU, "百度", 40, 28, 28, 10},
        {IDC_CHECK_BING, "必应", 88, 28, 28, 10},
        {IDC_CHECK_SOGOU, "搜狗", 136, 28, 28, 10},
        {IDC_CHECK_360, "360", 184, 28, 28, 10},
        {IDC_EDIT_SAVE_PATH, nullptr, 22, 99, 235, 12},
        {IDC_BUTTON_BROWSE, "浏览...", 261, 95, 30, 18},
        {IDC_BUTTON_DOWNLOAD, "下载", 237, 176, 54, 30},
        {IDC_EDIT_KEYWORD, nullptr, 55, 60, 100, 12},
        {IDC_EDIT_LOG, nullptr, 15, 123, 213, 102},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        QWidget* control = dialog.GetDlgItem(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->property("controlId").toInt(), row.id);
        EXPECT_EQ(control->geometry(), units.Rect(row.x, row.y, row.width, row.height));
        if (row.text != nullptr) {
            EXPECT_EQ(Q(dialog.GetDlgItemText(row.id)), QString::fromUtf8(row.text));
        }
    }
    // Tab order is template order.
    QList<int> order;
    QWidget* at = dialog.GetDlgItem(IDC_CHECK_BAIDU);
    do {
        if (at->property("controlId").isValid()) {
            order << at->property("controlId").toInt();
        }
        at = at->nextInFocusChain();
    } while (at != dialog.GetDlgItem(IDC_CHECK_BAIDU) && order.size() < 20);
    EXPECT_EQ(order, (QList<int>{1009, 1010, 1011, 1012, 1004, 1005, 1007, 1008, 1013}));

    QStringList frames;
    for (QGroupBox* frame : dialog.findChildren<QGroupBox*>()) {
        frames << frame->title();
    }
    frames.sort();
    EXPECT_EQ(frames, (QStringList{"", "保存目录", "搜索引擎（多选）"}));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("IDC_STATIC_KEYWORD"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("关键字："));
    EXPECT_EQ(dialog.Edit(IDC_EDIT_KEYWORD)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(dialog.m_editLog->isReadOnly());
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST_F(IdleDialogTest, TheFolderBoxRefusesTypedText) {
    QLineEdit* folder = m_dialog->Edit(IDC_EDIT_SAVE_PATH);
    EXPECT_TRUE(folder->isReadOnly());
    folder->setFocus();
    QTest::keyClicks(folder, QStringLiteral("typed"));
    QTest::keyClick(folder, Qt::Key_Backspace);
    QTest::keyClick(folder, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(folder->text(), Desktop());
}

TEST_F(IdleDialogTest, InputChecksShowTheirMessageAndChangeNothing) {
    struct Row {
        const char* name;
        const char* keyword;
        bool emptyFolder;
        bool anyEngine;
        const QString& message;
    };
    const Row rows[] = {
        {"empty keyword", "", false, true, kFillIn},
        {"empty folder", "树莓派", true, true, kFillIn},
        {"no engine", "树莓派", false, false, kTickOne},
        {"empty keyword and no engine: the text check first", "", false, false, kFillIn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dialog->SetDlgItemText(IDC_EDIT_KEYWORD, W(QString::fromUtf8(row.keyword)));
        m_dialog->SetDlgItemText(IDC_EDIT_SAVE_PATH, W(row.emptyFolder ? QString() : Desktop()));
        for (QCheckBox* box : m_dialog->m_chkEngine) {
            box->setChecked(row.anyEngine && box == m_dialog->m_chkEngine[2]);
        }
        const QString before = State();
        auto seen = AnswerBox(QStringLiteral("确定"));
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(seen->bShown);
        EXPECT_EQ(seen->strText, row.message);
        EXPECT_EQ(seen->strTitle, QStringLiteral("提示"));
        EXPECT_EQ(seen->listButtons, QStringList{QStringLiteral("确定")});
        EXPECT_TRUE(seen->bModalToOwner);
        QCoreApplication::processEvents();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(m_dialog->m_nCrawls.load(), 0);
        EXPECT_TRUE(m_dialog->isVisible());
    }
}

TEST_F(IdleDialogTest, BrowsePutsAChosenFolderInAndACancelLeavesTheBox) {
    QTemporaryDir pictures;
    QString title;
    auto chosen = AnswerModal<QFileDialog>([&](QFileDialog* picker) {
        title = picker->windowTitle();
        picker->setDirectory(pictures.path());
        static_cast<QDialog*>(picker)->accept();
    });
    m_dialog->Button(IDC_BUTTON_BROWSE)->click();
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(title, QStringLiteral("请选择保存图片的位置："));
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_SAVE_PATH)->text(), QDir::cleanPath(pictures.path()));

    auto cancelled = AnswerModal<QFileDialog>([](QFileDialog* picker) { picker->reject(); });
    m_dialog->Button(IDC_BUTTON_BROWSE)->click();
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_SAVE_PATH)->text(), QDir::cleanPath(pictures.path()));
}

// Answers the about box: notes its caption and presses its OK button.
struct CAboutAnswer {
    QString strTitle;
    std::shared_ptr<bool> pWatch;
};
std::shared_ptr<CAboutAnswer> CloseAboutBox() {
    auto seen = std::make_shared<CAboutAnswer>();
    CAboutAnswer* raw = seen.get();
    seen->pWatch = AnswerModal<CAboutDlg>([raw](CAboutDlg* about) {
        raw->strTitle = about->windowTitle();
        about->OkButton()->click();
    });
    return seen;
}

TEST_F(IdleDialogTest, TheContextMenuLeadsToTheAboutBox) {
    auto about = CloseAboutBox();
    QString first;
    auto menuShown = AnswerPopup([&first](QMenu* menu) {
        ASSERT_FALSE(menu->actions().isEmpty());
        first = menu->actions().constFirst()->text();
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint inside(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, m_dialog->mapToGlobal(inside));
    QApplication::sendEvent(m_dialog.get(), &click);
    ASSERT_TRUE(WaitFor([&] { return *about->pWatch; }));
    EXPECT_TRUE(*menuShown);
    EXPECT_EQ(first, QStringLiteral("关于 Quillmoth(&A)..."));
    EXPECT_EQ(about->strTitle, QStringLiteral("关于 Quillmoth"));
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(IdleDialogTest, OpeningTheSaveFolderWaitsForTheFirstRun) {
    const CFakeOpener opener(0);
    const CMenuChoice choice = ChooseMenuEntry(*m_dialog, QStringLiteral("打开保存目录"));
    ASSERT_TRUE(choice.bShown);
    EXPECT_EQ(choice.listEntries, (QStringList{QStringLiteral("关于 Quillmoth(&A)..."),
                                               QStringLiteral("打开保存目录")}));
    EXPECT_FALSE(choice.bEnabled);
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.TakeRecorded(), QString());
}

TEST_F(IdleDialogTest, AltAOpensTheAboutBox) {
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    auto about = CloseAboutBox();
    QTest::keyClick(m_dialog->GetDlgItem(IDC_EDIT_KEYWORD), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return *about->pWatch; }));
    EXPECT_EQ(about->strTitle, QStringLiteral("关于 Quillmoth"));
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_KEYWORD)->text(), QStringLiteral("树莓派"));
}

TEST_F(IdleDialogTest, EveryCloseRequestClosesAnIdleWindow) {
    for (const CCloseRequest& row : CloseRequests()) {
        SCOPED_TRACE(row.name);
        auto asked = AnswerBox(QStringLiteral("否"));
        m_dialog->show();
        ASSERT_TRUE(m_dialog->isVisible());
        row.request(*m_dialog);
        EXPECT_FALSE(m_dialog->isVisible());
        QCoreApplication::processEvents();
        EXPECT_FALSE(asked->bShown);  // no question while idle
    }
}

TEST_F(IdleDialogTest, EnterOnAFocusedButtonPressesIt) {
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    m_dialog->SetDlgItemText(IDC_EDIT_KEYWORD, CStringW());
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->setFocus();
    auto seen = AnswerBox(QStringLiteral("确定"));
    QTest::keyClick(m_dialog->Button(IDC_BUTTON_DOWNLOAD), Qt::Key_Return);
    EXPECT_TRUE(seen->bShown);  // Download's own input check, not a close
    EXPECT_EQ(seen->strText, kFillIn);
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(IdleDialogTest, AMinimisedWindowPaintsItsIconCentred) {
    const QImage normal = m_dialog->grab().toImage();
    m_dialog->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(WaitFor([&] { return m_dialog->isMinimized(); }, 5000));
    const QImage minimised = m_dialog->grab().toImage();
    const QPoint centre(minimised.width() / 2, minimised.height() / 2);
    const QColor background = m_dialog->palette().window().color();
    // The icon's night-blue tile lies under the centre; the corner keeps the background.
    EXPECT_NE(minimised.pixelColor(centre), background);
    EXPECT_EQ(minimised.pixelColor(2, 2), background);
    EXPECT_NE(minimised, normal);
}

}  // namespace
