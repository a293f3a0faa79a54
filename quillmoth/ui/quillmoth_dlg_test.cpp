// SPDX-License-Identifier: MIT
// The dialog while idle: controls, defaults, input checks, browse, the about box, closing.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <set>

#include "quillmoth/ui/about_dlg.h"
#include "quillmoth/ui/dialog_units.h"
#include "testing/environment_override.h"
#include "testing/qt/dialog_under_test.h"
#include "testing/qt/fake_opener.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

// Drives a live dialog through clicks, key presses and menu choices, then compares its texts,
// geometry, flags and run state with fixed expectations. The fixture first lays out a private home
// folder and environment, because the dialog takes its default save folder from them, and then
// builds and shows the dialog. Where a modal box or picker is expected, the test sets up the
// answering helper first, triggers the action, and afterwards reads what the helper recorded. The
// few tests that do start a run set m_bEndAtOnce and wait for the crawl count and the idle state
// before going on.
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
        // $HOME stays literal here: the desktop settings format has the reader expand it, so the
        // folder comes out below whatever HOME is set to next.
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
        dirs.close();
        // Both variables have to be set before the dialog is built, since its constructor already
        // fills in the save folder. Set later, they would leave the real user's folders in the box
        // and Desktop() would not match.
        setenv("HOME", m_home.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8().constData(), 1);
        m_dialog = std::make_unique<CTestDlg>();
        m_dialog->show();
    }
    // Destroys the dialog while the temporary home still exists; the folder itself goes only with
    // the fixture's members, after this.
    void TearDown() override { m_dialog.reset(); }
    QString Desktop() const { return m_home.filePath(QStringLiteral("桌面")); }
    // Everything the input checks must leave as it was.
    QString State() const {
        // Joins five observable values into one string, so that a single comparison shows whether
        // any of them moved and a failure prints both versions. Each arg() call fills the
        // lowest-numbered marker left, so the order of the calls is the order of the fields.
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(m_dialog->Caption())
            .arg(m_dialog->Button(IDC_BUTTON_DOWNLOAD)->isEnabled())
            .arg(m_dialog->Button(IDC_BUTTON_BROWSE)->isEnabled())
            .arg(m_dialog->ViewText())
            .arg(m_dialog->GetRunState());
    }

    // Declared before the dialog, so that it is destroyed after it even when SetUp stops early at
    // a failed assertion.
    QTemporaryDir m_home;
    std::unique_ptr<CTestDlg> m_dialog;
};

TEST_F(IdleDialogTest, StartsWithTheDefaults) {
    CTestDlg& dialog = *m_dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillmoth"));
    EXPECT_EQ(Q(dialog.GetDlgItemText(IDC_EDIT_KEYWORD)), QStringLiteral("树莓派"));
    EXPECT_EQ(Q(dialog.GetDlgItemText(IDC_EDIT_SAVE_PATH)), Desktop());
    EXPECT_FALSE(QDir(Desktop()).exists());  // named, never created
    // A box that was never bound would be null, so the pointer is asserted before it is used.
    for (QCheckBox* box : dialog.m_chkEngine) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_EQ(dialog.Caption(), QStringLiteral("下载"));
    EXPECT_TRUE(dialog.Face(QStringLiteral("下载"), true, true));
    EXPECT_EQ(dialog.ViewText(), QString());
    EXPECT_EQ(dialog.GetRunState(), RUN_STATE_IDLE);
    // Nothing may have been started or counted by merely opening the window: each engine's slot
    // has no thread, no pictures, no failures and no running mark.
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
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The keyword box has the focus, to type a keyword at once.
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDC_EDIT_KEYWORD));
}

TEST_F(IdleDialogTest, ControlsKeepTheirTextsGeometryAndTabOrder) {
    CTestDlg& dialog = *m_dialog;
    // The expected pixels are computed from the dialog's own font, so the table below can stay in
    // dialog units and hold for whichever font the platform supplies.
    const CDialogUnits units(dialog.font());
    EXPECT_EQ(dialog.size(), QSize(units.X(310), units.Y(233)));
    // One control of the layout. A null text marks an edit box, whose content is not part of the
    // layout and so is not compared here.
    struct Row {
        int id;
        const char* text;
        int x, y, width, height;
    };
    const Row rows[] = {
        {IDC_CHECK_BAIDU, "百度(&1)", 30, 28, 44, 10},
        {IDC_CHECK_BING, "必应(&2)", 80, 28, 44, 10},
        {IDC_CHECK_SOGOU, "搜狗(&3)", 130, 28, 44, 10},
        {IDC_CHECK_360, "360(&4)", 180, 28, 44, 10},
        {IDC_EDIT_SAVE_PATH, nullptr, 22, 99, 217, 12},
        {IDC_BUTTON_BROWSE, "浏览(&B)...", 243, 95, 48, 18},
        {IDC_BUTTON_OPTIONS, "收集选项(&C)", 222, 58, 66, 16},
        {IDC_BUTTON_DOWNLOAD, "下载(&D)", 237, 176, 54, 30},
        {IDC_BUTTON_OPEN_FOLDER, "打开文件夹(&O)", 237, 142, 54, 28},
        {IDC_EDIT_KEYWORD, nullptr, 68, 60, 144, 12},
        {IDC_EDIT_LOG, nullptr, 15, 123, 213, 102},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        QWidget* control = dialog.GetDlgItem(row.id);
        ASSERT_NE(control, nullptr);
        // The walk along the tab order below recognises controls by this property, so a wrong
        // value here would also spoil that check.
        EXPECT_EQ(control->property("controlId").toInt(), row.id);
        EXPECT_EQ(control->geometry(), units.Rect(row.x, row.y, row.width, row.height));
        if (row.text != nullptr) {
            EXPECT_EQ(Q(dialog.GetDlgItemText(row.id)), QString::fromUtf8(row.text));
        }
    }
    // The keyword first, then the template's order, the collector's options after the button
    // that unfolds them.
    QList<int> order;
    QWidget* at = dialog.GetDlgItem(IDC_EDIT_KEYWORD);
    // The focus chain is a ring that also holds labels, frames and inner widgets, so those without
    // a controlId are passed over. It ends on coming back to the keyword box; the limit of 30
    // stops it if the ring never leads back there. Hidden widgets are part of the ring too, which
    // is why the folded options 1016 to 1020 appear in the expected list.
    do {
        if (at->property("controlId").isValid()) {
            order << at->property("controlId").toInt();
        }
        at = at->nextInFocusChain();
    } while (at != dialog.GetDlgItem(IDC_EDIT_KEYWORD) && order.size() < 30);
    EXPECT_EQ(order, (QList<int>{1008, 1009, 1010, 1011, 1012, 1004, 1005, 1014, 1016, 1018, 1020,
                                 1017, 1019, 1007, 1015, 1013}));

    QStringList frames;
    for (QGroupBox* frame : dialog.findChildren<QGroupBox*>()) {
        frames << frame->title();
    }
    // Sorted so that the comparison does not depend on the order in which the frames were created;
    // the untitled frame then comes first.
    frames.sort();
    EXPECT_EQ(frames, (QStringList{"", "保存目录(&S)", "搜索引擎（多选）"}));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("IDC_STATIC_KEYWORD"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("关键字(&K)："));
    EXPECT_EQ(label->buddy(), dialog.GetDlgItem(IDC_EDIT_KEYWORD));
    // Masks out the vertical alignment flags, so only the horizontal centring is compared.
    EXPECT_EQ(dialog.Edit(IDC_EDIT_KEYWORD)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(dialog.m_editLog->isReadOnly());
    // 下载 is the one default button.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_EQ(button->isDefault(), button == dialog.Button(IDC_BUTTON_DOWNLOAD));
        // Qt turns autoDefault on for push buttons inside a dialog, and the default would then
        // wander to whichever button has the focus. With it off, Enter in a text field keeps
        // meaning 下载.
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST_F(IdleDialogTest, TheFolderBoxRefusesTypedText) {
    QLineEdit* folder = m_dialog->Edit(IDC_EDIT_SAVE_PATH);
    EXPECT_TRUE(folder->isReadOnly());
    // Read-only fields can still take the focus, so typing, deleting and pasting are each tried
    // with the focus inside.
    folder->setFocus();
    QTest::keyClicks(folder, QStringLiteral("typed"));
    QTest::keyClick(folder, Qt::Key_Backspace);
    QTest::keyClick(folder, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(folder->text(), Desktop());
}

TEST_F(IdleDialogTest, InputChecksShowTheirMessageAndChangeNothing) {
    // The message is held by reference, which is sound because the rows only refer to the
    // constants at the top, and these outlive the table.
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
            // Ticks the third engine alone or none at all. In the rows with an engine the refusal
            // must therefore come from the texts, not from the ticks.
            box->setChecked(row.anyEngine && box == m_dialog->m_chkEngine[2]);
        }
        const QString before = State();
        // Set up before the click, because a modal box keeps click() from returning until somebody
        // has answered it.
        auto seen = AnswerBox(QStringLiteral("确定"));
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(seen->bShown);
        EXPECT_EQ(seen->strText, row.message);
        EXPECT_EQ(seen->strTitle, QStringLiteral("提示"));
        EXPECT_EQ(seen->listButtons, QStringList{QStringLiteral("确定")});
        EXPECT_TRUE(seen->bModalToOwner);
        // Lets queued events run first, so that a change the dialog had merely posted for later
        // would also show up in State().
        QCoreApplication::processEvents();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(m_dialog->m_nCrawls.load(), 0);
        EXPECT_TRUE(m_dialog->isVisible());
    }
}

TEST_F(IdleDialogTest, RefusesARunThatCouldSaveNothingBeforeAnythingStarts) {
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("a file"));
    // Creates an empty regular file. No folder can be made below it, which is what the last row of
    // the table relies on.
    QFile(file).open(QIODevice::WriteOnly);
    // 81 times 树: 243 bytes, 258 with "_" and the time.
    const QString longKeyword(81, QChar(0x6811));
    // One run that has to be refused, with the reason the user is given.
    struct Row {
        const char* name;
        QString keyword;
        QString folder;
        QString message;  // the start of it
    };
    // The limit counts UTF-8 bytes of a single path part, not characters. In the nested name the
    // part after the slash has 86 + 57 = 143 characters but 86 + 57 × 3 = 257 bytes, so it is too
    // long even before the time is added.
    const Row rows[] = {
        {"blanks only", QStringLiteral("   "), Desktop(), kFillIn},
        {"a tab and a full-width blank", QStringLiteral("\t\u3000"), Desktop(), kFillIn},
        {"a run folder name past 255 bytes", longKeyword, Desktop(),
         QStringLiteral("关键字太长：文件夹名称最多 255 字节，请缩短关键字！")},
        {"one part of a nested name past 255 bytes",
         QStringLiteral("a/") + QString(86, 'b') + QString(57, QChar(0x6811)), Desktop(),
         QStringLiteral("关键字太长")},
        {"a save folder below a file", QStringLiteral("树莓派"), file + QStringLiteral("/below"),
         QStringLiteral("保存目录无法写入：%1/below，原因是：").arg(file)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dialog->SetDlgItemText(IDC_EDIT_KEYWORD, W(row.keyword));
        m_dialog->SetDlgItemText(IDC_EDIT_SAVE_PATH, W(row.folder));
        const QString before = State();
        auto seen = AnswerBox(QStringLiteral("确定"));
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        ASSERT_TRUE(seen->bShown);
        // Only the start is compared, since the folder message goes on with a reason that is not
        // fixed here.
        EXPECT_TRUE(seen->strText.startsWith(row.message)) << seen->strText.toStdString();
        EXPECT_EQ(seen->strTitle, QStringLiteral("提示"));
        QCoreApplication::processEvents();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(m_dialog->m_nCrawls.load(), 0);
        // The refusal has to come before any folder is made, so even the save folder must still be
        // missing.
        EXPECT_FALSE(QDir(Desktop()).exists());
    }
    // One character less makes 255 bytes, which fit.
    m_dialog->m_bEndAtOnce = true;
    m_dialog->SetDlgItemText(IDC_EDIT_KEYWORD, W(longKeyword.left(80)));
    // The last row left the path below the file in the box, so a usable folder has to go back in
    // before this run can start.
    m_dialog->SetDlgItemText(IDC_EDIT_SAVE_PATH, W(Desktop()));
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
    // Every engine is still ticked by default, so the run counts one crawl for each. The second
    // wait lets the run finish before the fixture destroys the dialog.
    ASSERT_TRUE(WaitFor([&] { return m_dialog->m_nCrawls == SEARCH_ENGINE_COUNT; }));
    ASSERT_TRUE(WaitFor([&] { return m_dialog->GetRunState() == RUN_STATE_IDLE; }));
}

TEST_F(IdleDialogTest, TheCollectorsOptionsFollowTheCommandLinesRules) {
    // An empty 同时下载 asks for what the environment gives, as no --parallel does.
    const CEnvironmentOverride parallelSetting("QUILLMOTH_PARALLEL", "5");
    // One set of option texts with either the refusal they cause or the values they give. In
    // refused rows the numbers after the refusal are fillers that the loop never reads.
    struct Row {
        const char* name;
        const char* max;
        const char* minSize;
        const char* parallel;
        QString refusal;  // empty: taken
        std::optional<std::int32_t> maxSaved;
        std::uint32_t minWidth, minHeight;
        int nParallel;
    };
    const QString badParallel = QStringLiteral("同时下载 的值无效：%1（应为 1 到 64 的整数）");
    // The rows sit on both sides of each limit: 2147483647 is the largest value a signed 32-bit
    // number holds and 2147483648 is one more, while 64 is taken and 65 refused. Blanks around a
    // number are dropped and the x of a size may be upper case, but a sign is refused even where
    // the number itself, as in +4, would fit.
    const Row rows[] = {
        {"nothing set", "", "", "", {}, std::nullopt, 0, 0, 5},
        {"a maximum, a size and pictures at once", " 50 ", "640x480", " 8 ", {}, 50, 640, 480, 8},
        {"the largest values", "2147483647", "0X0", "64", {}, 2147483647, 0, 0, 64},
        {"one at a time", "", "", "1", {}, std::nullopt, 0, 0, 1},
        {"a maximum of 0", "0", "", "",
         QStringLiteral("每个引擎最多 的值无效：0（应为 1 到 2147483647 的整数）"), std::nullopt, 0,
         0, 0},
        {"a maximum past the largest", "2147483648", "", "",
         QStringLiteral("每个引擎最多 的值无效：2147483648（应为 1 到 2147483647 的整数）"),
         std::nullopt, 0, 0, 0},
        {"words", "很多", "", "",
         QStringLiteral("每个引擎最多 的值无效：很多（应为 1 到 2147483647 的整数）"), std::nullopt,
         0, 0, 0},
        {"a size without height", "", "640", "",
         QStringLiteral("最小尺寸 的值无效：640（应为宽x高，例如 640x480）"), std::nullopt, 0, 0,
         0},
        {"none at once", "", "", "0", badParallel.arg("0"), std::nullopt, 0, 0, 0},
        {"more at once than the most", "", "", "65", badParallel.arg("65"), std::nullopt, 0, 0, 0},
        {"a signed number at once", "", "", "+4", badParallel.arg("+4"), std::nullopt, 0, 0, 0},
        {"words at once", "", "", "全部", badParallel.arg("全部"), std::nullopt, 0, 0, 0},
    };
    m_dialog->m_bEndAtOnce = true;
    // Ticked once for the whole table: the accepted rows check that dedup reaches the rules while
    // the manifest box, left alone, stays off.
    static_cast<QCheckBox*>(m_dialog->GetDlgItem(IDC_CHECK_DEDUP))->setChecked(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        static_cast<QLineEdit*>(m_dialog->GetDlgItem(IDC_EDIT_MAX))->setText(row.max);
        static_cast<QLineEdit*>(m_dialog->GetDlgItem(IDC_EDIT_MIN_SIZE))->setText(row.minSize);
        static_cast<QLineEdit*>(m_dialog->GetDlgItem(IDC_EDIT_PARALLEL))->setText(row.parallel);
        // The counter adds up over runs, so without the reset a refused row would still see the
        // crawls of an accepted one.
        m_dialog->m_nCrawls = 0;
        // A refusal must leave the value of the last accepted run. With the rows in this order
        // that is 1, from "one at a time", for all the refused rows after it.
        const int parallelBefore = m_dialog->m_nParallel;
        // Set up for accepted rows as well, so that an unexpected refusal is recorded and its text
        // printed with the failure.
        auto seen = AnswerBox(QStringLiteral("确定"));
        m_dialog->Button(IDC_BUTTON_DOWNLOAD)->click();
        QCoreApplication::processEvents();
        if (!row.refusal.isEmpty()) {
            ASSERT_TRUE(seen->bShown);
            EXPECT_EQ(seen->strText, row.refusal);
            EXPECT_EQ(seen->strTitle, QStringLiteral("提示"));
            EXPECT_EQ(m_dialog->m_nCrawls.load(), 0);
            EXPECT_EQ(m_dialog->m_nParallel, parallelBefore);
            // No run was started, so there is nothing to wait for and no rules to compare.
            continue;
        }
        EXPECT_FALSE(seen->bShown) << seen->strText.toStdString();
        // The crawl count alone is not enough: the next row clicks the same button, so it must
        // first have its idle caption back and be enabled.
        ASSERT_TRUE(WaitFor([&] {
            return m_dialog->m_nCrawls == SEARCH_ENGINE_COUNT && m_dialog->Face("下载", true, true);
        }));
        EXPECT_EQ(m_dialog->m_clsRules.maxSaved, row.maxSaved);
        EXPECT_EQ(m_dialog->m_clsRules.minWidth, row.minWidth);
        EXPECT_EQ(m_dialog->m_clsRules.minHeight, row.minHeight);
        EXPECT_TRUE(m_dialog->m_clsRules.dedup);
        EXPECT_FALSE(m_dialog->m_clsRules.manifest);
        EXPECT_EQ(m_dialog->m_nParallel, row.nParallel);
    }
}

TEST_F(IdleDialogTest, EnterInTheKeywordBoxStartsTheDownload) {
    m_dialog->activateWindow();
    // Focus and shortcuts work only in the active window, and the window system may activate it
    // with some delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    m_dialog->m_bEndAtOnce = true;
    QLineEdit* keyword = m_dialog->Edit(IDC_EDIT_KEYWORD);
    ASSERT_TRUE(keyword->hasFocus());
    keyword->clear();
    QTest::keyClicks(keyword, QStringLiteral("  cat  "));
    // Escape while a keyword is being typed keeps the window and the keyword.
    QTest::keyClick(keyword, Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible());
    ASSERT_TRUE(WaitFor([&] { return m_dialog->m_nCrawls == SEARCH_ENGINE_COUNT; }));
    EXPECT_EQ(Q(m_dialog->m_strKeyword), QStringLiteral("cat"));  // without the blanks around
    // A disabled field cannot take the focus, so the wait also covers the keyword box being
    // enabled again; otherwise the setFocus() that follows would do nothing.
    ASSERT_TRUE(WaitFor([&] {
        return m_dialog->GetRunState() == RUN_STATE_IDLE &&
               m_dialog->Edit(IDC_EDIT_KEYWORD)->isEnabled();
    }));
    // Once the run has started from it, the keyword is no longer being typed.
    m_dialog->Edit(IDC_EDIT_KEYWORD)->setFocus();
    QTest::keyClick(m_dialog->Edit(IDC_EDIT_KEYWORD), Qt::Key_Escape);
    // The same Escape that kept the window earlier now closes it, since no keyword is being typed
    // any more.
    EXPECT_FALSE(m_dialog->isVisible());
}

TEST_F(IdleDialogTest, EveryControlHasAnAccelerator) {
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    const auto press = [&](Qt::Key key) {
        // Asks for the focus widget at each press, so the key goes wherever the previous
        // accelerator has moved the focus.
        QTest::keyClick(m_dialog->focusWidget(), key, Qt::AltModifier);
    };
    struct Row {
        Qt::Key key;
        int focused;  // the control that has the focus after it
    };
    const Row rows[] = {
        {Qt::Key_S, IDC_EDIT_SAVE_PATH}, {Qt::Key_K, IDC_EDIT_KEYWORD},
        {Qt::Key_L, IDC_EDIT_LOG},       {Qt::Key_1, IDC_CHECK_BAIDU},
        {Qt::Key_4, IDC_CHECK_360},      {Qt::Key_O, IDC_BUTTON_OPEN_FOLDER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focused);
        press(row.key);
        if (row.focused != IDC_BUTTON_OPEN_FOLDER) {  // disabled until there is a run
            EXPECT_EQ(m_dialog->focusWidget(), m_dialog->GetDlgItem(row.focused));
        }
    }
    // A button's accelerator presses it too (after showing the press for a moment).
    EXPECT_TRUE(WaitFor([&] { return !m_dialog->m_chkEngine[3]->isChecked(); }, 5000));
    press(Qt::Key_C);
    // The accelerators of hidden controls do not fire, so M, Z, P, U and R can be tried only once
    // the options are unfolded.
    ASSERT_TRUE(WaitFor([&] { return m_dialog->GetDlgItem(IDC_EDIT_MAX)->isVisible(); }, 5000));
    press(Qt::Key_M);
    EXPECT_EQ(m_dialog->focusWidget(), m_dialog->GetDlgItem(IDC_EDIT_MAX));
    press(Qt::Key_Z);
    EXPECT_EQ(m_dialog->focusWidget(), m_dialog->GetDlgItem(IDC_EDIT_MIN_SIZE));
    press(Qt::Key_P);
    EXPECT_EQ(m_dialog->focusWidget(), m_dialog->GetDlgItem(IDC_EDIT_PARALLEL));
    press(Qt::Key_U);
    press(Qt::Key_R);
    // Both presses are waited for together, as each box changes only after its short press
    // animation.
    EXPECT_TRUE(WaitFor(
        [&] {
            return static_cast<QCheckBox*>(m_dialog->GetDlgItem(IDC_CHECK_DEDUP))->isChecked() &&
                   static_cast<QCheckBox*>(m_dialog->GetDlgItem(IDC_CHECK_MANIFEST))->isChecked();
        },
        5000));
    // Every control the user can reach names its key: in its own text, or in its label's or
    // frame's.
    for (int id = IDC_EDIT_SAVE_PATH; id <= IDC_EDIT_PARALLEL; ++id) {
        if (id == 1006 || m_dialog->GetDlgItem(id) == nullptr) {
            continue;
        }
        SCOPED_TRACE(id);
        const auto* button = qobject_cast<QAbstractButton*>(m_dialog->GetDlgItem(id));
        if (button != nullptr) {
            EXPECT_TRUE(button->text().contains(QRegularExpression(QStringLiteral("\\(&.\\)"))))
                << button->text().toStdString();
        }
    }
    // No two of them share a key (Qt would then only move between them).
    static const QRegularExpression accelerator(QStringLiteral("\\(&(.)\\)"));
    // Starts with the two keys that the widget texts searched below do not supply, so that a
    // control claiming either of them counts as a clash.
    std::set<QString> keys = {QStringLiteral("A"), QStringLiteral("L")};  // about, log
    // Reads the text according to the kind of widget; other kinds leave it empty and match
    // nothing. For example "收集选项(&C)" gives C, and a second C would make insert() report false.
    // Upper-casing makes &c and &C the same key.
    for (QWidget* widget : m_dialog->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* frame = qobject_cast<QGroupBox*>(widget)) {
            text = frame->title();
        }
        if (const auto match = accelerator.match(text); match.hasMatch()) {
            EXPECT_TRUE(keys.insert(match.captured(1).toUpper()).second) << text.toStdString();
        }
    }
}

TEST_F(IdleDialogTest, RemembersTheFolderAndTheOptionsAndDefaultsToThePictures) {
    // Without a remembered folder: the pictures folder, where the settings name one.
    QFile dirs(m_home.filePath(QStringLiteral("config/user-dirs.dirs")));
    // Appending keeps the desktop line from SetUp. The fixture's own dialog was built before this,
    // so the test creates new dialogs to have the changed settings read.
    ASSERT_TRUE(dirs.open(QIODevice::Append));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/图片\"\n");
    dirs.close();
    {
        // Nothing remembered: the pictures at once are what the environment gives.
        const auto parallelShown = [](const char* setting) {
            const CEnvironmentOverride parallel("QUILLMOTH_PARALLEL", setting);
            const CQuillmothDlg fresh;
            return static_cast<QLineEdit*>(fresh.GetDlgItem(IDC_EDIT_PARALLEL))->text();
        };
        EXPECT_EQ(parallelShown(nullptr), QStringLiteral("32"));
        EXPECT_EQ(parallelShown("64"), QStringLiteral("64"));
        EXPECT_EQ(parallelShown("65"), QStringLiteral("32"));  // out of range: unset
        // Stays in force for both dialogs of this block, so the 4 found in the second one cannot
        // have come from the environment.
        const CEnvironmentOverride parallel("QUILLMOTH_PARALLEL", "5");
        CQuillmothDlg first;
        EXPECT_EQ(Q(first.GetDlgItemText(IDC_EDIT_SAVE_PATH)), m_home.filePath("图片"));
        EXPECT_EQ(static_cast<QLineEdit*>(first.GetDlgItem(IDC_EDIT_PARALLEL))->text(), "5");
        QTemporaryDir pictures;
        auto chosen = AnswerModal<QFileDialog>([&](QFileDialog* picker) {
            picker->setDirectory(pictures.path());
            // QFileDialog makes accept() protected while QDialog has it public, so the call goes
            // through the base class and still reaches the picker's own version.
            static_cast<QDialog*>(picker)->accept();
        });
        static_cast<QPushButton*>(first.GetDlgItem(IDC_BUTTON_OPTIONS))->click();
        static_cast<QLineEdit*>(first.GetDlgItem(IDC_EDIT_MAX))->setText(QStringLiteral("50"));
        static_cast<QLineEdit*>(first.GetDlgItem(IDC_EDIT_PARALLEL))->setText(QStringLiteral("4"));
        static_cast<QCheckBox*>(first.GetDlgItem(IDC_CHECK_DEDUP))->setChecked(true);
        static_cast<QPushButton*>(first.GetDlgItem(IDC_BUTTON_BROWSE))->click();
        ASSERT_TRUE(*chosen);
        first.show();
        // Closed before the second dialog is built, so that everything the first one remembers is
        // there for it to read.
        first.close();
        CQuillmothDlg second;
        EXPECT_EQ(Q(second.GetDlgItemText(IDC_EDIT_SAVE_PATH)), QDir::cleanPath(pictures.path()));
        EXPECT_EQ(static_cast<QLineEdit*>(second.GetDlgItem(IDC_EDIT_MAX))->text(), "50");
        // The remembered number holds over the environment's.
        EXPECT_EQ(static_cast<QLineEdit*>(second.GetDlgItem(IDC_EDIT_PARALLEL))->text(), "4");
        EXPECT_TRUE(static_cast<QCheckBox*>(second.GetDlgItem(IDC_CHECK_DEDUP))->isChecked());
        // This dialog is never shown, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the field would appear along with its window.
        EXPECT_TRUE(second.GetDlgItem(IDC_EDIT_MAX)->isVisibleTo(&second));  // left unfolded
    }
    // The path lies below the XDG_CONFIG_HOME that SetUp chose, so the settings land in the
    // temporary home.
    EXPECT_TRUE(QFile::exists(m_home.filePath("config/quillmoth/quillmoth.conf")));
}

TEST_F(IdleDialogTest, TheLogTakesTheRoomOfAWindowThatGrows) {
    CTestDlg& dialog = *m_dialog;
    const QSize least = dialog.size();
    // The opening size is also the least size, so the checks that follow only have to deal with
    // growth.
    EXPECT_EQ(dialog.minimumSize(), least);
    EXPECT_NE(dialog.maximumSize(), least);
    const QRect log = dialog.m_editLog->geometry();
    const QRect download = dialog.Button(IDC_BUTTON_DOWNLOAD)->geometry();
    const QRect keyword = dialog.GetDlgItem(IDC_EDIT_KEYWORD)->geometry();
    dialog.resize(least + QSize(300, 200));
    // The log takes the whole gain, 300 wide and 200 high, with its top left corner fixed. The
    // button beside it keeps its size and moves by the same amount, and the keyword box grows only
    // in width.
    EXPECT_EQ(dialog.m_editLog->geometry(), log.adjusted(0, 0, 300, 200));
    EXPECT_EQ(dialog.Button(IDC_BUTTON_DOWNLOAD)->geometry(), download.translated(300, 200));
    EXPECT_EQ(dialog.GetDlgItem(IDC_EDIT_KEYWORD)->geometry(), keyword.adjusted(0, 0, 300, 0));
    // Unfolded, the options go in above the log, which keeps its height as the window grows.
    const QRect grownLog = dialog.m_editLog->geometry();
    dialog.Button(IDC_BUTTON_OPTIONS)->click();
    QWidget* max = dialog.GetDlgItem(IDC_EDIT_MAX);
    ASSERT_TRUE(max->isVisible());
    EXPECT_EQ(dialog.m_editLog->height(), grownLog.height());
    // The field may sit inside a frame with coordinates of its own, so its lower edge is mapped
    // into the dialog before the two are compared.
    EXPECT_GT(dialog.m_editLog->y(), max->mapTo(&dialog, QPoint(0, max->height())).y());
    EXPECT_GT(dialog.minimumHeight(), least.height());
    // Folding must undo the change exactly, both the log's place and the least size, or repeated
    // clicks would make the window creep.
    dialog.Button(IDC_BUTTON_OPTIONS)->click();
    EXPECT_EQ(dialog.m_editLog->geometry(), grownLog);
    EXPECT_EQ(dialog.minimumSize(), least);
    // Long lines wrap: nothing of them is out of sight sideways.
    dialog.AppendLog(W(QString(500, QLatin1Char('x'))));
    dialog.m_editLog->Flush();
    EXPECT_EQ(dialog.m_editLog->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_EQ(dialog.m_editLog->horizontalScrollBar()->maximum(), 0);
}

TEST_F(IdleDialogTest, BrowsePutsAChosenFolderInAndACancelLeavesTheBox) {
    QTemporaryDir pictures;
    QString title;
    // The callback writes to locals of this test, which stay alive because the click below returns
    // only after the picker has closed.
    auto chosen = AnswerModal<QFileDialog>([&](QFileDialog* picker) {
        title = picker->windowTitle();
        picker->setDirectory(pictures.path());
        static_cast<QDialog*>(picker)->accept();
    });
    m_dialog->Button(IDC_BUTTON_BROWSE)->click();
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(title, QStringLiteral("请选择保存图片的位置："));
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_SAVE_PATH)->text(), QDir::cleanPath(pictures.path()));

    // The second picker is rejected with the first choice already in the box, so a cancel that
    // cleared it or put the default back would be noticed.
    auto cancelled = AnswerModal<QFileDialog>([](QFileDialog* picker) { picker->reject(); });
    m_dialog->Button(IDC_BUTTON_BROWSE)->click();
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_SAVE_PATH)->text(), QDir::cleanPath(pictures.path()));
}

// Answers the about box: notes its caption and presses its OK button.
struct CAboutAnswer {
    QString strTitle;
    // Turns true once the box has been answered; the tests wait on it before they read the
    // caption.
    std::shared_ptr<bool> pWatch;
};
// The callback writes through a plain pointer, so the caller has to keep the returned object until
// *pWatch is true. The caption is read before OK is pressed, while the box is still open.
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
    // Set up before the menu is opened, since choosing the entry there already leads to the box.
    auto about = CloseAboutBox();
    QString first;
    // The first entry is made active and confirmed with Return, as a keyboard user would do it. A
    // failed assertion in here leaves only the callback, so the outer checks still run.
    auto menuShown = AnswerPopup([&first](QMenu* menu) {
        ASSERT_FALSE(menu->actions().isEmpty());
        first = menu->actions().constFirst()->text();
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint inside(5, 5);
    // A context menu event carries the position twice, relative to the widget and on the screen,
    // and both have to name the same point.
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
    // The entry is listed from the start but disabled, and after pending events have run the
    // opener must have recorded nothing.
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
    // The accelerator's letter must not end up in the keyword box that had the focus.
    EXPECT_EQ(m_dialog->Edit(IDC_EDIT_KEYWORD)->text(), QStringLiteral("树莓派"));
}

TEST_F(IdleDialogTest, EveryCloseRequestClosesAnIdleWindow) {
    for (const CCloseRequest& row : CloseRequests()) {
        SCOPED_TRACE(row.name);
        // Would answer "否" if a question came up, so an unwanted one is recorded instead of
        // blocking the test.
        auto asked = AnswerBox(QStringLiteral("否"));
        // The row before has closed the window, so each request starts with it shown again.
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
    // With an empty keyword, pressing the button leads to the input check instead of a run, and
    // the message proves that the press arrived.
    m_dialog->SetDlgItemText(IDC_EDIT_KEYWORD, CStringW());
    m_dialog->Button(IDC_BUTTON_DOWNLOAD)->setFocus();
    auto seen = AnswerBox(QStringLiteral("确定"));
    QTest::keyClick(m_dialog->Button(IDC_BUTTON_DOWNLOAD), Qt::Key_Return);
    EXPECT_TRUE(seen->bShown);  // Download's own input check, not a close
    EXPECT_EQ(seen->strText, kFillIn);
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(IdleDialogTest, AMinimisedWindowPaintsItsIconCentred) {
    // Taken before minimising, as the reference that the last check compares with.
    const QImage normal = m_dialog->grab().toImage();
    m_dialog->setWindowState(Qt::WindowMinimized);
    // The window system may apply the state later, and a picture taken too early would still show
    // the normal controls.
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
