// SPDX-License-Identifier: MIT
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/win_error.h"

namespace {

// The format is given apart from the name, so a file can carry a .bmp name and hold PNG data.
QString WriteImage(const QTemporaryDir& dir, const QString& name, const char* format, int width,
                   int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

// The file is closed when the function returns, so the bytes are on disk before a caller loads the
// path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The UTF-16 pointer belongs to `path`, which outlives the call. The default sizes of 0 keep the
// file's own size.
HBITMAP Load(const QString& path, int width = 0, int height = 0) {
    return static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(path.utf16()),
                                           IMAGE_BITMAP, width, height,
                                           LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
}

TEST(LoadImageW, LoadsBmpFilesAndRefusesTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray truncated;
    {
        QFile file(WriteImage(dir, "whole.bmp", "BMP", 8, 8));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A BMP file header takes 14 bytes, so 20 bytes leave just 6 of the info block.
        truncated = file.read(20);  // the header breaks off inside the info block
    }
    struct Row {
        const char* name;
        QString path;
        bool loads;
        // Looked at only for rows that must fail; width and height only for rows that load.
        DWORD error;
        int width;
        int height;
    };
    const Row rows[] = {
        {"bmp at its own size", WriteImage(dir, "a.bmp", "BMP", 7, 5), true, 0, 7, 5},
        {"bmp under a Chinese name", WriteImage(dir, "图片.bmp", "BMP", 3, 9), true, 0, 3, 9},
        {"png named bmp", WriteImage(dir, "fake.bmp", "PNG", 4, 4), false, ERROR_INVALID_DATA, 0,
         0},
        {"truncated bmp", WriteFile(dir, "cut.bmp", truncated), false, ERROR_INVALID_DATA, 0, 0},
        {"empty file", WriteFile(dir, "empty.bmp", {}), false, ERROR_INVALID_DATA, 0, 0},
        {"missing file", dir.filePath("none.bmp"), false, ERROR_FILE_NOT_FOUND, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so an error left by the row before cannot satisfy the check below.
        SetLastError(0);
        HBITMAP bitmap = Load(row.path);
        // Must be fatal: past this point a loaded bitmap is dereferenced and a null one is taken
        // as an expected failure.
        ASSERT_EQ(bitmap != nullptr, row.loads);
        if (bitmap == nullptr) {
            EXPECT_EQ(GetLastError(), row.error);
            continue;
        }
        EXPECT_EQ(ImageOfBitmap(bitmap)->width(), row.width);
        EXPECT_EQ(ImageOfBitmap(bitmap)->height(), row.height);
        EXPECT_EQ(ImageOfBitmap(bitmap)->pixelColor(0, 0), QColor(Qt::red));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// A 10 by 10 image asked for at 4 by 6 comes out at exactly that size, so the proportions are not
// kept.
TEST(LoadImageW, ScalesToAGivenSizeAndChecksItsArguments) {
    QTemporaryDir dir;
    const QString path = WriteImage(dir, "a.bmp", "BMP", 10, 10);
    HBITMAP scaled = Load(path, 4, 6);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(ImageOfBitmap(scaled)->size(), QSize(4, 6));
    DeleteObject(scaled);

    const auto* wide = reinterpret_cast<LPCWSTR>(path.utf16());
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, wide, 1, 0, 0, LR_LOADFROMFILE), nullptr);  // an icon
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadImageW(nullptr, wide, IMAGE_BITMAP, 0, 0, 0), nullptr);  // not from a file
    EXPECT_EQ(LoadImageW(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, u"", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(CBitmap, AttachOwnsAndDetachGivesUpWithoutDestroying) {
    QTemporaryDir dir;
    const QString path = WriteImage(dir, "a.bmp", "BMP", 2, 3);
    HBITMAP first = Load(path);
    // The same file loaded again gives a second image with an owner of its own, which the refused
    // Attach below relies on.
    HBITMAP second = Load(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    {
        CBitmap bitmap;
        // Null pointers are fine here because an empty object returns before it uses them.
        EXPECT_FALSE(bitmap.GetSize(nullptr, nullptr));
        EXPECT_EQ(bitmap.Detach(), nullptr);
        EXPECT_FALSE(bitmap.Attach(nullptr));
        EXPECT_TRUE(bitmap.Attach(first));
        EXPECT_FALSE(bitmap.Attach(second));  // already holds one
        int width = 0;
        int height = 0;
        EXPECT_TRUE(bitmap.GetSize(&width, &height));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 3);
        EXPECT_EQ(bitmap.Detach(), first);
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
        // Works only because Detach emptied the object; the earlier try with the same handle was
        // refused.
        EXPECT_TRUE(bitmap.Attach(second));
    }  // destroys `second` (ASan reports a leak or a double release otherwise)
    EXPECT_EQ(ImageOfBitmap(first)->size(), QSize(2, 3));  // detached, still alive
    EXPECT_TRUE(DeleteObject(first));
}

}  // namespace
