// SPDX-License-Identifier: MIT
// The dialog through runs: the button faces, Stop, closing during a run and while stopping, a
// run that ends by itself, and a real harvest against the engine simulator.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <thread>

#include "quillmoth/ui/engine_progress_panel.h"
#include "testing/python_server_process.h"
#include "testing/qt/dialog_under_test.h"
#include "testing/qt/fake_opener.h"
#include "testing/qt/user_input.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

const QString kStopQuestion = QStringLiteral("是否需要停止下载？");
const QString kDownload = QStringLiteral("下载");
const QString kStop = QStringLiteral("停止");
const QString kStopping = QStringLiteral("正在停止..");

class RunDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_save.isValid());
        m_dialog = std::make_unique<CTestDlg>();
        m_dialog->SetDlgItemText(IDC_EDIT_SAVE_PATH, W(m_save.path()));
        m_dialog->show();
    }
    void TearDown() override { m_dialog.reset(); }

    // Presses Download and waits for the running face and every worker's line.
    void Start(int engines = SEARCH_ENGINE_COUNT) {
        m_dialog->m_nCrawls = 0;
        for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
            m_dialog->m_chkEngine[engine]->setChecked(engine < engines);
        }
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(WaitFor([&] {
            return m_dialog->Face(kStop, true, false) && m_dialog->m_nCrawls == engines &&
                   m_dialog->ViewText().count(QStringLiteral("crawl ")) == engines;
        }));
        EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_RUNNING);
    }
    bool Idle() const {
        return m_dialog->GetRunState() == RUN_STATE_IDLE && m_dialog->Face(kDownload, true, true);
    }
    std::string Dump() const {
        return QStringLiteral("state %1 caption %2 enabled %3 browse %4 view:\n%5")
            .arg(m_dialog->GetRunState())
            .arg(m_dialog->Caption())
            .arg(m_dialog->Button(IDC_BUTTON_DOWNLOAD)->isEnabled())
            .arg(m_dialog->Button(IDC_BUTTON_BROWSE)->isEnabled())
            .arg(m_dialog->ViewText())
            .toStdString();
    }
    bool ShowsSummary() const {
        return m_dialog->ViewText().contains(QStringLiteral("*  搜索 “树莓派”结束!\n"));
    }

    QTemporaryDir m_save;
    std::unique_ptr<CTestDlg> m_dialog;
};

TEST_F(RunDialogTest, DownloadStartsARunOnTheTickedEngines) {
    Start();
    const QString view = m_dialog->ViewText();
    // The first line names the run folder.
    EXPECT_TRUE(view.startsWith(QStringLiteral("图片保存到：%1\n百度图片下载线程开启...\n")
                                    .arg(Q(m_dialog->m_strSavePath))))
        << view.toStdString();
    for (const char* line :
         {"必应图片下载线程开启...\n", "搜狗图片下载线程开启...\n", "360图片下载线程开启...\n"}) {
        EXPECT_TRUE(view.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_EQ(m_dialog->m_strLog.Find(u"\r\n") > 0, true);  // the record keeps CR LF
    EXPECT_EQ(Q(m_dialog->m_strKeyword), QStringLiteral("树莓派"));
    EXPECT_TRUE(Q(m_dialog->m_strSavePath).startsWith(m_save.path() + QStringLiteral("/树莓派_")));
    // What the run was started with cannot be changed while it goes on.
    for (QCheckBox* box : m_dialog->m_chkEngine) {
        EXPECT_FALSE(box->isEnabled());
    }
    for (const int id :
         {IDC_EDIT_KEYWORD, IDC_EDIT_SAVE_PATH, IDC_BUTTON_BROWSE, IDC_EDIT_MAX, IDC_EDIT_MIN_SIZE,
          IDC_EDIT_PARALLEL, IDC_CHECK_DEDUP, IDC_CHECK_MANIFEST}) {
        EXPECT_FALSE(m_dialog->GetDlgItem(id)->isEnabled()) << id;
    }
    m_dialog->FinishRun();
    ASSERT_TRUE(WaitFor([&] { return Idle(); })) << Dump();
    for (QCheckBox* box : m_dialog->m_chkEngine) {
        EXPECT_TRUE(box->isEnabled());
    }
    for (const int id :
         {IDC_EDIT_KEYWORD, IDC_EDIT_SAVE_PATH, IDC_EDIT_MAX, IDC_EDIT_PARALLEL, IDC_CHECK_DEDUP}) {
        EXPECT_TRUE(m_dialog->GetDlgItem(id)->isEnabled()) << id;
    }
}

TEST_F(RunDialogTest, StopAnsweredNoGoesOnAndYesFinishes) {
    Start(2);
    auto no = AnswerBox(QStringLiteral("否"));
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(no->bShown);
    EXPECT_EQ(no->strText, kStopQuestion);
    EXPECT_EQ(no->strTitle, QStringLiteral("提示"));
    EXPECT_EQ(no->listButtons, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_RUNNING);
    EXPECT_TRUE(m_dialog->Face(kStop, true, false));

    auto yes = AnswerBox(QStringLiteral("是"));
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(yes->bShown);
    ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
    const QString view = m_dialog->ViewText();
    EXPECT_LT(view.indexOf(QStringLiteral("必应图片下载结束...")),
              view.indexOf(QStringLiteral("*  搜索")));
    // The summary's own last CR LF and the append's make an empty line at the end.
    // Then the window's own line: how the run ended, and that it saved nothing (its folder gone).
    EXPECT_TRUE(
        view.endsWith(QStringLiteral("*******************************************\n\n"
                                     "下载已停止。没有保存图片。\n")))
        << view.toStdString();
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(RunDialogTest, CloseRequestsDuringARunAskFirst) {
    for (const CCloseRequest& row : CloseRequests()) {
        SCOPED_TRACE(row.name);
        m_dialog->show();
        Start(1);
        auto no = AnswerBox(QStringLiteral("否"));
        row.request(*m_dialog);
        ASSERT_TRUE(no->bShown);
        EXPECT_EQ(no->strText, kStopQuestion);
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_RUNNING);

        auto yes = AnswerBox(QStringLiteral("是"));
        row.request(*m_dialog);
        ASSERT_TRUE(yes->bShown);
        EXPECT_FALSE(m_dialog->isVisible());  // finished, then closed
        EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_IDLE);
        ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
    }
}

TEST_F(RunDialogTest, ACloseRequestWhileStoppingIsIgnored) {
    Start(1);
    m_dialog->m_bGateOpen = false;  // the worker stays after the stop until we let it go
    bool sawStopping = false;
    std::shared_ptr<CSeenBox> unexpected;
    // Runs inside the finish's wait, while the button reads "正在停止..".
    // A timer, not a posted call: the posted updates must be free to arrive during it.
    QTimer::singleShot(10, m_dialog.get(), [&] {
        ASSERT_TRUE(WaitFor([&] { return m_dialog->Face(kStopping, false, false); })) << Dump();
        sawStopping = m_dialog->GetRunState() == RUN_STATE_STOPPING;
        unexpected = AnswerBox(QStringLiteral("是"));
        m_dialog->close();
        QTest::keyClick(m_dialog->GetDlgItem(IDC_CHECK_BAIDU), Qt::Key_Escape);
        QTest::keyClick(m_dialog->GetDlgItem(IDC_EDIT_KEYWORD), Qt::Key_Return);
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();  // disabled: nothing happens
        EXPECT_TRUE(m_dialog->isVisible());
        m_dialog->m_bGateOpen = true;
    });
    m_dialog->FinishRun();  // as a confirmed Stop does
    EXPECT_TRUE(sawStopping);
    ASSERT_NE(unexpected, nullptr);
    EXPECT_FALSE(unexpected->bShown);
    EXPECT_TRUE(m_dialog->isVisible());
    ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
}

TEST_F(RunDialogTest, ARunThatEndsByItselfRestoresTheButtons) {
    m_dialog->m_bEndAtOnce = true;
    QStringList faces;
    QObject::connect(m_dialog->Button(IDC_BUTTON_DOWNLOAD), &QPushButton::objectNameChanged, [] {});
    m_dialog->m_chkEngine[1]->setChecked(false);
    m_dialog->m_chkEngine[3]->setChecked(false);
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
    EXPECT_FALSE(m_dialog->Button(IDC_BUTTON_BROWSE)->isEnabled());  // at once, on the click
    ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
    const QString view = m_dialog->ViewText();
    EXPECT_TRUE(view.contains(QStringLiteral("百度图片下载结束...")));
    EXPECT_TRUE(view.contains(QStringLiteral("搜狗图片下载结束...")));
    EXPECT_FALSE(view.contains(QStringLiteral("必应图片下载线程开启")));
    EXPECT_EQ(m_dialog->m_nCrawls.load(), 2);
    // The next run's first line replaces the whole view.
    m_dialog->m_bEndAtOnce = false;
    Start(1);
    EXPECT_TRUE(m_dialog->ViewText().startsWith(QStringLiteral("图片保存到：")));
    EXPECT_EQ(m_dialog->ViewText().count(QStringLiteral("图片保存到：")), 1);
    EXPECT_FALSE(ShowsSummary());
}

TEST_F(RunDialogTest, EachEnginesProgressShowsWhileTheRunGoesOn) {
    EXPECT_FALSE(m_dialog->m_pProgress->isVisible());  // before the first run
    static_cast<QLineEdit*>(m_dialog->GetDlgItem(IDC_EDIT_MAX))->setText(QStringLiteral("40"));
    m_dialog->m_nSavedEach = 3;
    m_dialog->m_nFailedEach = 1;
    const int logHeight = m_dialog->m_editLog->height();
    Start(2);
    ASSERT_TRUE(WaitFor([&] {
        return m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BING) ==
               QStringLiteral("必应 正在搜索 已读 0 页，已保存 3 张，失败 1 张 [3/40]");
    })) << m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BING).toStdString();
    EXPECT_TRUE(m_dialog->m_pProgress->isVisible());
    EXPECT_TRUE(m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BAIDU).startsWith("百度 正在搜索"));
    EXPECT_EQ(m_dialog->m_pProgress->RowText(SEARCH_ENGINE_SOGOU), QString());  // not ticked
    // The rows go in above the log, which keeps its height: the window grew.
    EXPECT_EQ(m_dialog->m_editLog->height(), logHeight);
    EXPECT_GE(m_dialog->m_editLog->y(), m_dialog->m_pProgress->geometry().bottom());
    m_dialog->FinishRun();
    ASSERT_TRUE(WaitFor([&] { return Idle(); })) << Dump();
    // A picture that has been downloading long shows at the end of its row, with its link.
    m_dialog->m_bSlowPicture = true;
    Start(1);
    ASSERT_TRUE(WaitFor([&] {
        return m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BAIDU)
            .contains(QStringLiteral(" 秒：http://slow.example/1.jpg"));
    })) << m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BAIDU).toStdString();
    m_dialog->FinishRun();
    ASSERT_TRUE(WaitFor([&] { return Idle(); })) << Dump();
    EXPECT_FALSE(m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BAIDU).contains("slow.example"));
    EXPECT_EQ(m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BING), QString());
    m_dialog->m_bSlowPicture = false;
    m_dialog->m_nSavedEach = 3;
    Start(2);
    m_dialog->FinishRun();
    ASSERT_TRUE(WaitFor([&] { return Idle(); })) << Dump();
    EXPECT_EQ(m_dialog->m_pProgress->RowText(SEARCH_ENGINE_BING),
              QStringLiteral("必应 已结束：已停止 已读 0 页，已保存 3 张，失败 1 张 [3/40]"));
}

TEST_F(RunDialogTest, TheSecondClickOfADoubleClickDoesNotAskToStop) {
    m_dialog->m_nIgnoreAfterStart = CQuillmothDlg::kIgnoreAfterStart;
    auto asked = AnswerBox(QStringLiteral("是"));
    // The two clicks of a double click, as the button takes them.
    QTest::mouseClick(m_dialog->Button(IDC_BUTTON_DOWNLOAD), Qt::LeftButton);
    QTest::mouseClick(m_dialog->Button(IDC_BUTTON_DOWNLOAD), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return m_dialog->Face(kStop, true, false); })) << Dump();
    QTest::qWait(50);
    EXPECT_FALSE(asked->bShown);
    EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_RUNNING);
}

TEST_F(RunDialogTest, TheStopQuestionGoesWhenTheRunEndsByItself) {
    struct Row {
        const char* name;
        std::function<void(CTestDlg&)> ask;
    };
    const Row rows[] = {
        {"Stop", [](CTestDlg& dialog) { dialog.Button(IDC_BUTTON_DOWNLOAD)->click(); }},
        {"the close box", [](CTestDlg& dialog) { dialog.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dialog->m_bEndNow = false;
        Start(2);
        bool shown = false;
        // The box is left unanswered; the crawls end while it is up.
        auto watch = AnswerModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text() == kStopQuestion;
            m_dialog->m_bEndNow = true;
        });
        row.ask(*m_dialog);  // returns once the question has gone
        EXPECT_TRUE(shown);
        ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(m_dialog->isVisible());  // answered No: the window stays
    }
}

TEST_F(RunDialogTest, EnterDuringARunAsksToStop) {
    Start(1);
    m_dialog->m_editLog->setFocus();
    auto no = AnswerBox(QStringLiteral("否"));
    QTest::keyClick(m_dialog->m_editLog, Qt::Key_Return);
    EXPECT_TRUE(no->bShown);
    EXPECT_EQ(no->strText, kStopQuestion);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->GetRunState(), RUN_STATE_RUNNING);
}

TEST_F(RunDialogTest, TheEndOfARunIsInSightWhereverTheLogWasScrolled) {
    Start(1);
    for (int line = 0; line < 300; ++line) {
        m_dialog->AppendLog(W(QStringLiteral("worker line %1").arg(line)));
    }
    CLogView& view = *m_dialog->m_editLog;
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return m_dialog->ViewText().contains("worker line 299"); }));
    TurnWheel(view.viewport(), 20);
    ASSERT_LT(bar->value(), bar->maximum());
    // Ctrl+End, wherever the focus is, goes to the end and follows it again.
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    QTest::keyClick(m_dialog->Button(IDC_BUTTON_DOWNLOAD), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    TurnWheel(view.viewport(), 20);
    ASSERT_LT(bar->value(), bar->maximum());
    m_dialog->FinishRun();
    ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));
}

TEST_F(RunDialogTest, OpenFolderOpensTheLastRunsFolder) {
    EXPECT_FALSE(m_dialog->Button(IDC_BUTTON_OPEN_FOLDER)->isEnabled());  // no run yet
    m_dialog->m_bEndAtOnce = true;
    m_dialog->m_nSavedEach = 1;
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
    const CFakeOpener opener(0);
    ASSERT_TRUE(m_dialog->Button(IDC_BUTTON_OPEN_FOLDER)->isEnabled());
    m_dialog->Button(IDC_BUTTON_OPEN_FOLDER)->click();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(QDir::cleanPath(opener.TakeRecorded().trimmed()),
              QDir::cleanPath(Q(m_dialog->m_strSavePath)));
}

const QString kOpenFolder = QStringLiteral("打开保存目录");

TEST_F(RunDialogTest, TheMenuOpensTheLastRunsFolder) {
    m_dialog->m_bEndAtOnce = true;
    struct Row {
        const char* name;
        int savedEach;     // pictures each engine saves
        int openerStatus;  // what the desktop's opener answers
        bool runFolderOpened;
        bool refused;
    };
    // The runs may start within one second and so share a run folder: the one that saves
    // nothing goes first.
    const Row rows[] = {
        // Nothing saved: the run leaves no folder, and its save folder is opened instead.
        {"a run that saved nothing", 0, 0, false, false},
        {"the opener opens it", 1, 0, true, false},
        {"the opener fails", 1, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dialog->m_nSavedEach = row.savedEach;
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(WaitFor([&] { return Idle() && ShowsSummary(); })) << Dump();
        const QString runFolder = Q(m_dialog->m_strSavePath);
        ASSERT_TRUE(runFolder.startsWith(m_save.path() + QStringLiteral("/树莓派_")));
        ASSERT_EQ(QDir(runFolder).exists(), row.runFolderOpened);
        const QString opened = row.runFolderOpened ? runFolder : m_save.path();
        const CFakeOpener opener(row.openerStatus);
        auto box = AnswerBox(QStringLiteral("确定"));
        const CMenuChoice choice = ChooseMenuEntry(*m_dialog, kOpenFolder);
        ASSERT_TRUE(choice.bShown);
        EXPECT_TRUE(choice.bEnabled);
        // The opener is waited for off the window thread; its answer arrives as a queued call.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(QDir::cleanPath(opener.TakeRecorded().trimmed()), QDir::cleanPath(opened));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->bShown, row.refused);
        if (row.refused) {
            EXPECT_EQ(box->strText, QStringLiteral("无法打开保存目录：") + opened);
            EXPECT_EQ(box->strTitle, QStringLiteral("提示"));
        }
    }
}

TEST_F(RunDialogTest, TheTitleCountsTheRunOverAllEnginesUntilItEnds) {
    QStringList titles;
    QObject::connect(m_dialog.get(), &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles << title; });
    m_dialog->m_nSavedEach = 3;
    m_dialog->m_nFailedEach = 1;
    Start();
    ASSERT_TRUE(WaitFor([&] {
        return m_dialog->windowTitle() == QStringLiteral("Quillmoth — 已下载 12 张，失败 4 张");
    })) << m_dialog->windowTitle().toStdString();
    m_dialog->FinishRun();  // as a confirmed Stop does
    ASSERT_TRUE(WaitFor([&] { return Idle() && m_dialog->windowTitle() == "Quillmoth"; }))
        << m_dialog->windowTitle().toStdString();
    const QRegularExpression shape(QStringLiteral("^Quillmoth( — 已下载 \\d+ 张，失败 \\d+ 张)?$"));
    ASSERT_FALSE(titles.isEmpty());
    for (const QString& title : titles) {
        EXPECT_TRUE(shape.match(title).hasMatch()) << title.toStdString();
    }

    // The next run counts from zero.
    m_dialog->m_nSavedEach = 1;
    m_dialog->m_nFailedEach = 0;
    Start(2);
    EXPECT_TRUE(WaitFor([&] {
        return m_dialog->windowTitle() == QStringLiteral("Quillmoth — 已下载 2 张，失败 0 张");
    })) << m_dialog->windowTitle().toStdString();
}

TEST_F(RunDialogTest, TheLogStaysWhereTheUserScrolledWhileTheRunGoesOn) {
    Start(1);
    CLogView& view = *m_dialog->m_editLog;
    QScrollBar* bar = view.verticalScrollBar();
    // Lines as a worker logs them, from its own thread.
    const auto log = [&](int first, int count) {
        std::thread worker([&] {
            for (int line = first; line < first + count; ++line) {
                m_dialog->AppendLog(W(QStringLiteral("worker line %1").arg(line)));
            }
        });
        worker.join();
        const QString last = QStringLiteral("worker line %1\n").arg(first + count - 1);
        ASSERT_TRUE(WaitFor([&] { return m_dialog->ViewText().endsWith(last); }));
    };
    log(0, 200);
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

    TurnWheel(view.viewport(), 3);
    ASSERT_LT(bar->value(), bar->maximum());
    const int position = bar->value();
    const int maximum = bar->maximum();
    log(200, 100);
    EXPECT_GE(bar->maximum(), maximum + 100);
    EXPECT_EQ(bar->value(), position);

    // Back at the end, the view follows the run again.
    ASSERT_TRUE(WaitFor([&] {
        TurnWheel(view.viewport(), -10);
        return bar->value() == bar->maximum();
    }));
    log(300, 50);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));
}

// The four engine hosts pointed at `url` for as long as it lives.
class CEngineHosts {
  public:
    explicit CEngineHosts(const std::string& url) {
        for (const char* setting : kHostSettings) {
            qputenv(setting, QByteArray::fromStdString(url));
        }
    }
    ~CEngineHosts() {
        for (const char* setting : kHostSettings) {
            qunsetenv(setting);
        }
    }
    CEngineHosts(const CEngineHosts&) = delete;
    CEngineHosts& operator=(const CEngineHosts&) = delete;

  private:
    static constexpr const char* kHostSettings[] = {"QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST",
                                                    "QUILLMOTH_SOGOU_HOST", "QUILLMOTH_360_HOST"};
};

// The engine simulator on loopback, for one real harvest; the engine hosts point at it meanwhile.
class CSimulator {
  public:
    CSimulator()
        : m_process(m_record.filePath(QStringLiteral("record.jsonl")).toStdString(),
                    {"--pages", "2", "--pictures-per-page", "3"}),
          m_clsHosts(m_process.BaseUrl()) {}
    [[nodiscard]] QString Url() const { return QString::fromStdString(m_process.BaseUrl()); }

  private:
    QTemporaryDir m_record;  // the simulator's record, made before it starts
    CSimulatorProcess m_process;
    CEngineHosts m_clsHosts;
};

// The real dialog, its crawls those of the engines, saving into a folder of its own.
struct CRealDialog {
    CRealDialog() {
        dialog.SetDlgItemText(IDC_EDIT_SAVE_PATH, W(save.path()));
        dialog.show();
    }
    void ClickDownload() { download->click(); }
    // Whether the run has ended and the window shows it.
    [[nodiscard]] bool Ended() const {
        return dialog.GetRunState() == RUN_STATE_IDLE && ReadCaption(download) == kDownload;
    }
    [[nodiscard]] QString View() const { return dialog.m_editLog->toPlainText(); }

    QTemporaryDir save;
    const CFreshSettings fresh;
    CQuillmothDlg dialog;
    QPushButton* download = static_cast<QPushButton*>(dialog.GetDlgItem(IDC_BUTTON_DOWNLOAD));
};

TEST(RealHarvest, DownloadFillsTheLogAndTheFoldersFromTheSimulator) {
    TestApplication();
    CSimulator simulator;
    ASSERT_TRUE(simulator.Url().startsWith(QStringLiteral("http://127.0.0.1:")));
    CRealDialog real;
    CQuillmothDlg& dialog = real.dialog;
    QTemporaryDir& save = real.save;
    QPushButton* download = real.download;
    real.ClickDownload();
    EXPECT_EQ(dialog.GetRunState(), RUN_STATE_RUNNING);
    const auto finished = [&] {
        return dialog.GetRunState() == RUN_STATE_IDLE && ReadCaption(download) == kDownload &&
               download->isEnabled() &&
               dialog.m_editLog->toPlainText().contains(QStringLiteral("结束!"));
    };
    // Every engine's two pages hold three pictures each; the crawls then find only empty pages
    // and end by themselves, and the last of them finishes the run.
    if (!WaitFor(finished, 60000)) {
        auto yes = AnswerBox(QStringLiteral("是"));
        if (ReadCaption(download) == kStop) {
            download->click();
        }
        ASSERT_TRUE(WaitFor(finished));
    }
    const QString view = dialog.m_editLog->toPlainText();
    EXPECT_EQ(view.count(QStringLiteral("成功!")), 24);
    for (const char* engine : {"百度", "必应", "搜狗", "360"}) {
        EXPECT_TRUE(view.contains(QStringLiteral("*  %1下载图片成功6张，失败0张...").arg(engine)))
            << engine;
    }
    int files = 0;
    for (QDirIterator it(save.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next()) {
        ++files;
    }
    EXPECT_EQ(files, 24);
    EXPECT_EQ(dialog.GetRunProgress().saved, 24);
    EXPECT_EQ(dialog.GetRunProgress().failed, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillmoth"));
    EXPECT_TRUE(
        view.endsWith(QStringLiteral("下载完成。图片保存在：%1\n").arg(Q(dialog.m_strSavePath))))
        << view.toStdString();
}

TEST(RealHarvest, ARunThatCouldReachNoEngineSaysItFailed) {
    TestApplication();
    // A loopback port nothing listens on: every first page is refused at once.
    const CEngineHosts hosts("http://127.0.0.1:1");
    CRealDialog real;
    real.ClickDownload();
    ASSERT_TRUE(WaitFor([&] { return real.Ended(); }, 60000));
    EXPECT_TRUE(real.View().endsWith(
        QStringLiteral("下载失败：百度无法连接搜索引擎，必应无法连接搜索引擎，"
                       "搜狗无法连接搜索引擎，360无法连接搜索引擎。没有保存图片。\n")))
        << real.View().toStdString();
    EXPECT_TRUE(real.dialog.m_pProgress->RowText(SEARCH_ENGINE_SOGOU)
                    .startsWith(QStringLiteral("搜狗 已结束：无法连接搜索引擎")));
}

TEST(RealHarvest, EachEngineStopsAtTheMaximumTheUserSet) {
    TestApplication();
    CSimulator simulator;
    CRealDialog real;
    static_cast<QLineEdit*>(real.dialog.GetDlgItem(IDC_EDIT_MAX))->setText(QStringLiteral("2"));
    real.ClickDownload();
    ASSERT_TRUE(WaitFor([&] { return real.Ended() && real.View().contains("下载完成"); }, 60000))
        << real.View().toStdString();
    const QString names[] = {"百度", "必应", "搜狗", "360"};
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        EXPECT_TRUE(real.View().contains(
            QStringLiteral("*  %1下载图片成功2张，失败0张...").arg(names[engine])));
        EXPECT_TRUE(real.dialog.m_pProgress->RowText(engine).contains(
            QStringLiteral("已结束：已达到最多张数")));
    }
    EXPECT_EQ(real.dialog.GetRunProgress().saved, 8);
}

}  // namespace
