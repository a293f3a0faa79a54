// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "brasswick.h"
#include "testing/qt/qt_text.h"

using namespace testing_support;

namespace {

// The variable's own address lies in the test program, while the exported function below lies in
// the library; each address leads to its module's handle.
const HMODULE g_program = ModuleFromAddress(reinterpret_cast<const void*>(&g_program));
const HMODULE g_library = ModuleFromAddress(reinterpret_cast<const void*>(&ReleaseResourc));

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // The placeholder keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QByteArray SourceFile(const char* name) {
    return ReadAll(QStringLiteral(QUILLMOTH_SOURCE_DIR "/brasswick/files/resources/") + name);
}

TEST(ReleaseResourc, WritesTheModulesOwnResources) {
    ASSERT_NE(g_program, nullptr);
    ASSERT_NE(g_library, nullptr);
    // With equal handles the rows could not show which module a resource came from.
    ASSERT_NE(g_program, g_library);
    QTemporaryDir dir;
    struct Row {
        const char* name;
        HMODULE module;
        DWORD id;
        const char16_t* type;
        const char* source;
    };
    // In the last row 0x50000 + 7002 is 0x51B5A; its low 16 bits, 0x1B5A, are 7002 again, so it
    // must find the same bitmap as the row before.
    const Row rows[] = {
        {"the program's text", g_program, 300, u"TESTDATA", "brasswick_notice.txt"},
        {"the library's text", g_library, 7001, u"TEXT", "brasswick_notice.txt"},
        {"the library's bitmap", g_library, 7002, u"BMP", "brasswick_swatch.bmp"},
        {"only the low 16 bits count", g_library, 0x50000u + 7002, u"BMP", "brasswick_swatch.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("写出.bin"));
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(4096, 'x'));  // a longer file is truncated
        // Closing flushes QFile's buffer; bytes flushed later could land in the file after
        // ReleaseResourc had written it.
        stale.close();
        EXPECT_EQ(ReleaseResourc(row.module, row.id, row.type, W(path)), ERROR_SUCCESS);
        EXPECT_EQ(ReadAll(path), SourceFile(row.source));
    }
}

// Takes the written file through LoadBmpPic, so the bytes must also form a bitmap of the expected
// 4 by 3 pixels.
TEST(ReleaseResourc, AWrittenBitmapLoads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("swatch.bmp"));
    ASSERT_EQ(ReleaseResourc(g_library, 7002, u"BMP", W(path)), ERROR_SUCCESS);
    CBitmap bitmap;
    EXPECT_TRUE(LoadBmpPic(W(path), bitmap));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(bitmap.GetSize(&width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
}

TEST(ReleaseResourc, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    struct Row {
        const char* name;
        HMODULE module;
        DWORD id;
        const char16_t* type;
        QString path;
        DWORD status;
    };
    const Row rows[] = {
        {"null module", nullptr, 7001, u"TEXT", path, ERROR_INVALID_PARAMETER},
        {"empty type", g_library, 7001, u"", path, ERROR_INVALID_PARAMETER},
        {"empty path", g_library, 7001, u"TEXT", QString(), ERROR_INVALID_PARAMETER},
        {"no such type", g_library, 7001, u"NOSUCHTYPE", path, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no such identifier", g_library, 7003, u"TEXT", path, ERROR_RESOURCE_NAME_NOT_FOUND},
        // As on Windows, a module that holds no resource of the type says so, whatever another
        // module holds.
        {"another module's resource", g_program, 7001, u"TEXT", path,
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"the library asked for the program's", g_library, 300, u"TESTDATA", path,
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a folder on the way is missing", g_library, 7001, u"TEXT", dir.filePath("no/out.bin"),
         ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReleaseResourc(row.module, row.id, row.type, W(row.path)), row.status);
        // The rows share this path and nothing deletes it between them, so a file left by one row
        // would fail the later ones too.
        EXPECT_FALSE(QFile::exists(path));
    }
}

}  // namespace
