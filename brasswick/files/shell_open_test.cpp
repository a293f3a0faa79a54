// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "brasswick.h"
#include "testing/qt/fake_opener.h"
#include "testing/qt/qt_text.h"

using namespace testing_support;

namespace {

using OpenFunction = DWORD (*)(CStringW);

TEST(OpenFolderAndOpenDocument, BehaveTheSame) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("文件夹")));
    const QString folder = dir.filePath(QStringLiteral("文件夹"));
    struct Row {
        const char* name;
        int openerStatus;  // -1: no opener installed
        QString path;
        DWORD status;
        bool opened;
    };
    const Row rows[] = {
        {"an existing folder opens", 0, folder, ERROR_SUCCESS, true},
        {"a missing path", 0, dir.filePath(QStringLiteral("missing")), 2, false},
        {"an empty path", 0, QString(), ERROR_INVALID_PARAMETER, false},
        {"the opener refuses", 4, folder, 31, true},
        {"no opener at all", -1, folder, 31, false},
    };
    const OpenFunction functions[] = {OpenFolder, OpenDocument};
    for (OpenFunction open : functions) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(open == OpenFolder ? "OpenFolder: " : "OpenDocument: ") +
                         row.name);
            // Made anew for each row, because the rows differ in the status it gives and in
            // whether it is installed.
            CFakeOpener opener(row.openerStatus);
            EXPECT_EQ(open(W(row.path)), row.status);
            // An opener that refuses has still been started, so its row expects status 31 together
            // with a recorded path.
            EXPECT_EQ(opener.TakeRecorded(), row.opened ? row.path + "\n" : QString());
        }
    }
}

}  // namespace
