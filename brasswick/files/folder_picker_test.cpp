// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <algorithm>

#include "brasswick.h"
#include "testing/qt/application.h"

using namespace testing_support;

namespace {

constexpr char16_t kMarker = u'#';

class FolderPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("图片 库")));
        std::fill(std::begin(m_folder), std::end(m_folder), kMarker);
    }
    QString Chosen() const { return m_dir.filePath(QStringLiteral("图片 库")); }
    // Must be called before the picker is opened, since the call under test does not return until
    // the dialog is answered. It also records the dialog's title and options for later checks.
    void ChooseWhenAsked() {
        m_answered = AnswerModal<QFileDialog>([this](QFileDialog* dialog) {
            m_title = dialog->windowTitle();
            m_readOnly = dialog->testOption(QFileDialog::ReadOnly);
            dialog->setDirectory(Chosen());
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    void CancelWhenAsked() {
        m_answered = AnswerModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    }
    bool FolderUntouched() const {
        return std::all_of(std::begin(m_folder), std::end(m_folder),
                           [](char16_t unit) { return unit == kMarker; });
    }

    QTemporaryDir m_dir;
    // One unit more than the 260 the functions write, so an overrun shows as a lost marker in the
    // last place.
    char16_t m_folder[261];
    std::shared_ptr<bool> m_answered;
    QString m_title;
    bool m_readOnly = true;
};

TEST_F(FolderPickerTest, ChooseDirPathGivesTheChosenFolder) {
    ChooseWhenAsked();
    EXPECT_EQ(ChooseDirPath(nullptr, m_folder, u"请选择保存图片的位置："), 1);
    ASSERT_TRUE(*m_answered);
    EXPECT_EQ(QString::fromUtf16(m_folder), Chosen());
    EXPECT_EQ(m_title, QStringLiteral("请选择保存图片的位置："));
    EXPECT_FALSE(m_readOnly);  // a new folder can be made
    EXPECT_EQ(m_folder[260], kMarker);
}

TEST_F(FolderPickerTest, ChooseDirPathCancelledLeavesAnEmptyBuffer) {
    // Ten units are the nine characters of the old path and its terminator.
    std::copy_n(u"/old/path", 10, m_folder);
    CancelWhenAsked();
    EXPECT_EQ(ChooseDirPath(nullptr, m_folder, u"title"), 0);
    EXPECT_TRUE(*m_answered);
    EXPECT_EQ(m_folder[0], u'\0');
    EXPECT_EQ(ChooseDirPath(nullptr, nullptr, u"title"), 0);
}

// Besides the path, the picker must fill the display name, which holds just the last folder name.
// Cancelling gives 1223 and, unlike ChooseDirPath, leaves the buffer untouched.
TEST_F(FolderPickerTest, BrowseFolderRunsThePickerAsDescribed) {
    char16_t displayName[260] = {};
    const BROWSEINFOW description{
        nullptr, nullptr, displayName, u"选择", BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
    ChooseWhenAsked();
    EXPECT_EQ(BrowseFolder(description, 260, m_folder), ERROR_SUCCESS);
    ASSERT_TRUE(*m_answered);
    EXPECT_TRUE(m_readOnly);  // no new-folder button without the new dialog style
    EXPECT_EQ(QString::fromUtf16(m_folder), Chosen());
    EXPECT_EQ(QString::fromUtf16(displayName), QStringLiteral("图片 库"));

    // The first call filled the buffer, so the markers are restored before the cancelled call is
    // checked.
    std::fill(std::begin(m_folder), std::end(m_folder), kMarker);
    CancelWhenAsked();
    EXPECT_EQ(BrowseFolder(description, 260, m_folder), 1223u);
    EXPECT_TRUE(*m_answered);
    EXPECT_TRUE(FolderUntouched());
}

TEST_F(FolderPickerTest, BrowseFolderRefusesBeforeShowingAnything) {
    char16_t displayName[260] = {};
    // 0x41 combines BIF_RETURNONLYFSDIRS (0x01) and BIF_NEWDIALOGSTYLE (0x40).
    const BROWSEINFOW described{nullptr, nullptr, displayName, u"选择", 0x41, nullptr, 0, 0};
    BROWSEINFOW empty;
    std::memset(&empty, 0, sizeof empty);
    struct Row {
        const char* name;
        const BROWSEINFOW& description;
        DWORD capacity;
        char16_t* folder;
    };
    // Each row has a single reason for refusal, so one missing check cannot be covered by another.
    const Row rows[] = {
        {"capacity 259", described, 259, m_folder},
        {"capacity 0", described, 0, m_folder},
        {"null folder", described, 260, nullptr},
        {"all-zero description", empty, 260, m_folder},
    };
    // Any picker that did come up is cancelled, so a wrong result cannot hang the test.
    auto shown = AnswerModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowseFolder(row.description, row.capacity, row.folder), ERROR_INVALID_PARAMETER);
        EXPECT_TRUE(FolderUntouched());
    }
    // The refusals must come before the picker opens, so the prepared answer was not used.
    EXPECT_FALSE(*shown);
}

}  // namespace
