// SPDX-License-Identifier: MIT
#include "platform/shell_execute.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testing/qt/fake_opener.h"

using namespace testing_support;

namespace {

// Checks ShellExecuteW against a fake opener by comparing the returned code and the path the
// opener recorded. Each test starts with a fresh temporary folder holding a folder with a blank in
// its name and a document whose name contains a shell command.
class ShellExecuteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("items/a folder");
        QFile document(Item("items/报告 $(touch pwned).txt"));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    }
    QString Item(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    static SHELL_RESULT Open(const QString& path, LPCWSTR verb = u"open") {
        return ShellExecuteW(nullptr, verb, reinterpret_cast<LPCWSTR>(path.utf16()), nullptr,
                             nullptr, SW_SHOWNORMAL);
    }

    QTemporaryDir m_dir;
};

TEST_F(ShellExecuteTest, HandsTheAbsolutePathToTheOpenerUninterpreted) {
    CFakeOpener opener(0);
    struct Row {
        const char* name;
        const char* item;
        LPCWSTR verb;
    };
    const Row rows[] = {
        {"folder with a blank", "items/a folder", u"open"},
        {"document with shell characters", "items/报告 $(touch pwned).txt", u"open"},
        {"no verb means open", "items/a folder", nullptr},
        {"explore opens too", "items/a folder", u"explore"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_GT(Open(Item(row.item), row.verb), 32);
        EXPECT_EQ(opener.TakeRecorded(), Item(row.item) + "\n");
    }
    // Had a shell expanded the document's name, touch would have left this file in its current
    // folder.
    EXPECT_FALSE(QFile::exists(Item("items/pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(ShellExecuteTest, RelativePathsBecomeAbsolute) {
    CFakeOpener opener(0);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Item("items")));
    const SHELL_RESULT result = Open(QStringLiteral("a folder"));
    // The current folder is restored before the checks, so later tests do not start inside this
    // test's temporary folder.
    QDir::setCurrent(before);
    EXPECT_GT(result, 32);
    EXPECT_EQ(opener.TakeRecorded(), Item("items/a folder") + "\n");
}

TEST_F(ShellExecuteTest, FailuresGiveTheShellsCodes) {
    CFakeOpener opener(3);
    EXPECT_EQ(Open(Item("items/a folder")), SE_ERR_NOASSOC);  // the opener knows no program
    // Discards the path recorded by the first call, so the final check covers only the calls
    // below.
    opener.TakeRecorded();
    EXPECT_EQ(Open(Item("items/missing")), SE_ERR_FNF);
    // A null QString still yields a pointer to a terminated empty string, so this covers the empty
    // path; the next call covers the null pointer.
    EXPECT_EQ(Open(QString()), SE_ERR_FNF);
    EXPECT_EQ(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, 1), SE_ERR_FNF);
    // The folder exists, so only the verb can cause this failure.
    EXPECT_EQ(Open(Item("items/a folder"), u"print"), SE_ERR_NOASSOC);
    EXPECT_EQ(opener.TakeRecorded(), QString());  // the opener was not started for these
}

TEST_F(ShellExecuteTest, NoOpenerMeansNothingCanOpenIt) {
    CFakeOpener none(-1);
    EXPECT_EQ(Open(Item("items/a folder")), SE_ERR_NOASSOC);
}

}  // namespace
