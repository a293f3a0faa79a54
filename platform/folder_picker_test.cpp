// SPDX-License-Identifier: MIT
#include "platform/folder_picker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include "testing/qt/application.h"

using namespace testing_support;

namespace {

// Runs the picker with a real QFileDialog that a handler answers, then checks the returned item,
// the description and the buffers. The handler has to be set up before SHBrowseForFolderW, because
// that call is modal and returns only after the dialog is closed. The MAX_PATH buffers are one
// unit longer than the limit and filled with '#', so a write past it shows in the last unit.
// g_initialized counts the callback's calls and is reset by the test that uses it.
int g_initialized = 0;

// Counts a call only when the message, a non-null window and the 0x5A given as lParam all arrive,
// so a count of 1 also proves that the parameter was passed through.
int CountInitialized(HWND window, UINT message, LPARAM /*parameter*/, LPARAM data) {
    if (message == BFFM_INITIALIZED && window != nullptr && data == 0x5A) {
        ++g_initialized;
    }
    return 0;
}

class FolderPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("照片")));
        std::fill(std::begin(m_displayName), std::end(m_displayName), u'#');
        // 0x41 is BIF_NEWDIALOGSTYLE (0x40) plus BIF_RETURNONLYFSDIRS (0x01). iImage starts at -1
        // so that the 0 written on a choice can be seen.
        m_description =
            BROWSEINFOW{nullptr, nullptr, m_displayName, u"选一个文件夹", 0x41, nullptr, 0, -1};
    }
    QString Chosen() const { return m_dir.filePath(QStringLiteral("照片")); }

    QTemporaryDir m_dir;
    char16_t m_displayName[MAX_PATH + 1];
    BROWSEINFOW m_description;
};

TEST_F(FolderPickerTest, AChosenFolderGivesItsPathAndName) {
    bool readOnly = true;
    bool dirsOnly = false;
    QString title;
    auto answered = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        title = dialog->windowTitle();
        dialog->setDirectory(Chosen());
        // QFileDialog declares accept() protected; the call through QDialog is allowed and, being
        // virtual, still runs QFileDialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    g_initialized = 0;
    m_description.lpfn = CountInitialized;
    m_description.lParam = 0x5A;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&m_description);
    ASSERT_TRUE(*answered);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(readOnly);  // the new dialog style offers a new-folder button
    EXPECT_TRUE(dirsOnly);
    EXPECT_EQ(title, QStringLiteral("选一个文件夹"));
    EXPECT_EQ(g_initialized, 1);
    EXPECT_EQ(QString::fromUtf16(m_displayName), QStringLiteral("照片"));
    EXPECT_EQ(m_displayName[MAX_PATH], u'#');
    EXPECT_EQ(m_description.iImage, 0);

    char16_t path[MAX_PATH + 1];
    std::fill(std::begin(path), std::end(path), u'#');
    EXPECT_TRUE(SHGetPathFromIDListW(item, path));
    EXPECT_EQ(QString::fromUtf16(path), Chosen());
    EXPECT_EQ(path[MAX_PATH], u'#');
    ILFree(item);
}

TEST_F(FolderPickerTest, WithoutTheNewStyleTheTreeIsReadOnly) {
    bool readOnly = false;
    auto answered = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        dialog->reject();
    });
    m_description.ulFlags = BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(SHBrowseForFolderW(&m_description), nullptr);
    ASSERT_TRUE(*answered);
    EXPECT_TRUE(readOnly);
}

TEST_F(FolderPickerTest, ARootFolderIsWhereThePickerOpens) {
    QString opened;
    auto answered = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
        opened = dialog->directory().absolutePath();
        dialog->reject();
    });
    const ITEMIDLIST root{Chosen().toStdU16String()};
    m_description.pidlRoot = &root;
    EXPECT_EQ(SHBrowseForFolderW(&m_description), nullptr);
    ASSERT_TRUE(*answered);
    EXPECT_EQ(opened, Chosen());
}

TEST_F(FolderPickerTest, CancelGivesNullAndLeavesTheNameBuffer) {
    auto answered = AnswerModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(SHBrowseForFolderW(&m_description), nullptr);
    EXPECT_TRUE(*answered);
    // The fill from SetUp is still there, so a cancelled picker wrote no name.
    EXPECT_EQ(m_displayName[0], u'#');
    EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
}

TEST(SHGetPathFromIDListW, RefusesItemsWithoutAFittingPath) {
    struct Row {
        const char* name;
        std::u16string path;
        bool given;
    };
    // With the leading "/" the two long paths have 1 + 258 = 259 and 1 + 259 = 260 units; the
    // terminator needs one more, so only the first fits MAX_PATH = 260.
    const Row rows[] = {
        {"no file-system path", u"", false},
        {"259 units fit", u"/" + std::u16string(258, u'a'), true},
        {"260 units do not", u"/" + std::u16string(259, u'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ITEMIDLIST item{row.path};
        char16_t path[MAX_PATH + 1];
        std::fill(std::begin(path), std::end(path), u'#');
        EXPECT_EQ(SHGetPathFromIDListW(&item, path), row.given ? TRUE : FALSE);
        EXPECT_EQ(std::u16string(path), row.given ? row.path : u"");
        EXPECT_EQ(path[MAX_PATH], u'#');
    }
    // Four units are enough here: for a null item only path[0] is written.
    char16_t path[4] = u"abc";
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    EXPECT_EQ(path[0], u'\0');
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, nullptr));
    ILFree(nullptr);
}

}  // namespace
