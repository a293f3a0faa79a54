// SPDX-License-Identifier: MIT
// The dialog's language follows the locale: English under en_US, the program's Chinese under C.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

#include "quillmoth/harvest/common/text_language.h"
#include "quillmoth/ui/collector_options.h"
#include "quillmoth/ui/engine_progress_panel.h"
#include "quillmoth/ui/ui_translations.h"
#include "testing/qt/dialog_under_test.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

// Han characters and the full-width punctuation of Chinese texts.
bool HasCjk(const QString& text) {
    // Built on the first call and reused for the many texts checked. The third range holds the
    // full-width forms, so a caption whose only Chinese trace is "：" (U+FF1A) is still found.
    static const QRegularExpression cjk(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}"
                       "\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// Sets the messages locale the way a user's session does, for as long as it lives.
class CLocaleOfSession {
  public:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are removed; otherwise the value
    // set here could have no effect on a machine that defines them.
    explicit CLocaleOfSession(const char* lang) {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(variable);
            // nullopt marks a variable that was not set, as distinct from one set to an empty
            // text. The value is copied because the pointer from getenv may not survive the
            // changes below.
            m_kept.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
        }
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", lang, 1);
    }
    // Puts the environment back, unsetting what was unset before. Values are matched by position
    // in m_kept, so this list must name the variables in the constructor's order.
    ~CLocaleOfSession() {
        int at = 0;
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const std::optional<std::string>& value = m_kept[at++];
            if (value) {
                setenv(variable, value->c_str(), 1);
            } else {
                unsetenv(variable);
            }
        }
    }

  private:
    std::vector<std::optional<std::string>> m_kept;
};

// Every text a control of the dialog shows or offers (not what the user typed, nor the log).
QStringList ControlTexts(const CTestDlg& dialog) {
    QStringList texts{dialog.windowTitle()};
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Each text carries its control's object name, as in "IDC_CHECK_BAIDU: 百度(&1)". A failure
        // then names the control, and the C locale test can look for exact pairs.
        const QString where = widget->objectName() + QStringLiteral(": ");
        // Check boxes and push buttons are both QAbstractButton, so one branch serves them.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts << where + button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts << where + label->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            texts << where + group->title();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            texts << where + edit->placeholderText();
        }
        // Taken for each widget whatever its kind. An empty tool tip leaves just the prefix, which
        // adds no Chinese text.
        texts << where + widget->toolTip();
    }
    // Actions are not widgets, so the search above does not reach them.
    for (const QAction* action : dialog.findChildren<QAction*>()) {
        texts << QStringLiteral("menu: ") + action->text();
    }
    return texts;
}

// The caption of the label that gives the control `id` the focus.
QString LabelOf(const CTestDlg& dialog, int id) {
    // Labels without a buddy are passed over first, or one of them would match whenever GetDlgItem
    // gives null. Captions of group boxes are not found here, as those are not labels. With no
    // match the result is empty, which fails the caller's comparison.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr && label->buddy() == dialog.GetDlgItem(id)) {
            return label->text();
        }
    }
    return QString();
}

// Gives each test its own home, configuration and save folders, so that settings remembered in the
// user's account do not decide what the dialog shows. The temporary folders are removed with the
// fixture.
class DialogLanguageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_save.isValid());
        setenv("HOME", m_home.path().toUtf8().constData(), 1);
        // This has to precede the dialog's construction. DialogSettingsPath asks for the
        // configuration folder on each call, so the new value is picked up even after an earlier
        // test used another.
        setenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8().constData(), 1);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_save;
};

// Takes one dialog through a whole run: captions at rest, two refusals, a download in progress,
// the stop question and idle again. The order of the first three objects matters: the locale
// decides which translations are installed, and the template's captions are translated when the
// controls are created.
TEST_F(DialogLanguageTest, SpeaksEnglishUnderAnEnglishLocale) {
    const CLocaleOfSession session("en_US.UTF-8");
    const CUiTranslations translations(TextLanguageOfEnvironment());
    ASSERT_TRUE(translations.EnglishInstalled());
    CTestDlg dialog;
    dialog.show();

    for (const QString& text : ControlTexts(dialog)) {
        EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    }
    // text() keeps the &, so these pairs check the accelerators along with the words.
    const std::pair<int, const char*> accelerated[] = {
        {IDC_BUTTON_DOWNLOAD, "&Download"}, {IDC_BUTTON_OPEN_FOLDER, "&Open folder"},
        {IDC_BUTTON_BROWSE, "&Browse..."},  {IDC_BUTTON_OPTIONS, "&Collector options"},
        {IDC_CHECK_BAIDU, "Baidu(&1)"},     {IDC_CHECK_DEDUP, "Remove d&uplicates"},
    };
    for (const auto& [id, caption] : accelerated) {
        const auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(LabelOf(dialog, IDC_EDIT_PARALLEL), QStringLiteral("&Pictures at once"));
    EXPECT_EQ(LabelOf(dialog, IDC_EDIT_MAX), QStringLiteral("&Most per engine"));

    // A refusal before the run, in a box of English.
    dialog.SetDlgItemText(IDC_EDIT_KEYWORD, W(QString()));
    // The answer is prepared before the click, because the click is what brings up the box.
    auto refusal = AnswerBox(QStringLiteral("OK"));
    dialog.Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(refusal->bShown);
    EXPECT_EQ(
        refusal->strText,
        QStringLiteral("Please enter a search keyword and the folder to save the pictures in!"));
    EXPECT_EQ(refusal->listButtons, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(HasCjk(refusal->strTitle));

    // A wrong collector option names its field and form in English.
    dialog.Edit(IDC_EDIT_MAX)->setText(QStringLiteral("many"));
    dialog.SetDlgItemText(IDC_EDIT_KEYWORD, W(QStringLiteral("moth")));
    dialog.SetDlgItemText(IDC_EDIT_SAVE_PATH, W(m_save.path()));
    auto wrongOption = AnswerBox(QStringLiteral("OK"));
    dialog.Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(wrongOption->bShown);
    EXPECT_TRUE(wrongOption->strText.startsWith(QStringLiteral("Most per engine: many")))
        << wrongOption->strText.toStdString();
    EXPECT_FALSE(HasCjk(wrongOption->strText)) << wrongOption->strText.toStdString();
    // Left in place, the bad maximum would have the next click refused again instead of starting
    // the run.
    dialog.Edit(IDC_EDIT_MAX)->clear();

    // While a run goes on: the progress rows, the stop question and its buttons.
    dialog.Button(IDC_BUTTON_DOWNLOAD)->click();
    // Waits for the running state, for the crawl count to reach the number of engines and for text
    // in the Baidu row, so that the checks below do not look at a run that is still starting.
    ASSERT_TRUE(WaitFor([&] {
        return dialog.GetRunState() == RUN_STATE_RUNNING &&
               dialog.m_nCrawls == SEARCH_ENGINE_COUNT &&
               !dialog.m_pProgress->RowText(SEARCH_ENGINE_BAIDU).isEmpty();
    }));
    EXPECT_EQ(dialog.Button(IDC_BUTTON_DOWNLOAD)->text(), QStringLiteral("S&top"));
    // Counts from 0 and casts, so the engine values must run without gaps up to
    // SEARCH_ENGINE_COUNT.
    for (int engine = 0; engine < SEARCH_ENGINE_COUNT; ++engine) {
        const QString row = dialog.m_pProgress->RowText(static_cast<ENUM_SEARCH_ENGINE>(engine));
        EXPECT_FALSE(row.isEmpty()) << engine;
        EXPECT_FALSE(HasCjk(row)) << row.toStdString();
    }
    // A second pass over the captions, since a run changes some of them, such as the download
    // button's.
    for (const QString& text : ControlTexts(dialog)) {
        EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    }
    // The same button stops a run in progress, so this click asks a question instead of starting
    // another download.
    auto stop = AnswerBox(QStringLiteral("Yes"));
    dialog.Button(IDC_BUTTON_DOWNLOAD)->click();
    ASSERT_TRUE(stop->bShown);
    EXPECT_EQ(stop->strText, QStringLiteral("Stop the download?"));
    EXPECT_EQ(stop->listButtons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    // The run need not be over when the box closes, so both the state and the caption are awaited.
    // If the wait fails, the caption found is printed.
    ASSERT_TRUE(WaitFor([&] {
        return dialog.GetRunState() == RUN_STATE_IDLE &&
               dialog.Button(IDC_BUTTON_DOWNLOAD)->text() == QStringLiteral("&Download");
    })) << dialog.Button(IDC_BUTTON_DOWNLOAD)->text().toStdString();
    // The log keeps the harvest's Chinese lines, which scripts and the manifest rely on.
    EXPECT_TRUE(HasCjk(dialog.ViewText()));
}

// The counterpart without translations: the captions must be the source texts themselves,
// accelerators included.
TEST_F(DialogLanguageTest, KeepsTheDesignsCaptionsUnderTheCLocale) {
    const CLocaleOfSession session("C");
    const CUiTranslations translations(TextLanguageOfEnvironment());
    EXPECT_FALSE(translations.EnglishInstalled());
    CTestDlg dialog;
    dialog.show();
    const std::pair<const char*, const char*> captions[] = {
        {"IDC_CHECK_BAIDU", "百度(&1)"},           {"IDC_CHECK_BING", "必应(&2)"},
        {"IDC_CHECK_SOGOU", "搜狗(&3)"},           {"IDC_CHECK_360", "360(&4)"},
        {"IDC_GROUP_ENGINES", "搜索引擎（多选）"}, {"IDC_BUTTON_BROWSE", "浏览(&B)..."},
        {"IDC_GROUP_SAVE_PATH", "保存目录(&S)"},   {"IDC_BUTTON_OPTIONS", "收集选项(&C)"},
        {"IDC_BUTTON_DOWNLOAD", "下载(&D)"},       {"IDC_BUTTON_OPEN_FOLDER", "打开文件夹(&O)"},
        {"IDC_STATIC_KEYWORD", "关键字(&K)："},    {"IDC_CHECK_DEDUP", "去除重复(&U)"},
        {"IDC_CHECK_MANIFEST", "记录清单(&R)"},
    };
    // Entries are compared whole, so a right caption on the wrong control fails too.
    const QStringList texts = ControlTexts(dialog);
    for (const auto& [name, caption] : captions) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(name) + QStringLiteral(": ") +
                                   QString::fromUtf8(caption)))
            << name;
    }
    EXPECT_EQ(LabelOf(dialog, IDC_EDIT_PARALLEL), QStringLiteral("同时下载(&P)"));
    EXPECT_EQ(LabelOf(dialog, IDC_EDIT_MAX), QStringLiteral("每个引擎最多(&M)"));
    EXPECT_EQ(dialog.Edit(IDC_EDIT_MAX)->placeholderText(), QStringLiteral("不限"));
    EXPECT_TRUE(texts.contains(QStringLiteral("menu: 关于 Quillmoth(&A)...")));
}

}  // namespace
