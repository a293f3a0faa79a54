// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "brasswick.h"
#include "testing/qt/qt_text.h"

using namespace testing_support;

namespace {

class LoadBmpPicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The uneven 5 by 2 size would expose swapped width and height.
        QImage image(5, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(Path("good.bmp"), "BMP"));
        // The format follows the content, not the name, so this file must be refused.
        ASSERT_TRUE(image.save(Path("png.bmp"), "PNG"));
        QFile broken(Path("broken.bmp"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Starts with the letters of a BMP file, but no valid header follows.
        broken.write("BM this is no bitmap");
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

TEST_F(LoadBmpPicTest, TrueOnlyForABmpFile) {
    struct Row {
        const char* name;
        const char* file;
        bool loads;
    };
    const Row rows[] = {
        {"bmp", "good.bmp", true},       {"png under a bmp name", "png.bmp", false},
        {"broken", "broken.bmp", false}, {"missing", "missing.bmp", false},
        {"empty path", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBitmap bitmap;
        // The empty row must pass an empty path; Path would turn it into the folder's.
        const QString path = *row.file != 0 ? Path(row.file) : QString();
        EXPECT_EQ(LoadBmpPic(W(path), bitmap), row.loads);
        EXPECT_EQ(bitmap.GetSafeHandle() != nullptr, row.loads);
        int width = 0;
        int height = 0;
        EXPECT_EQ(bitmap.GetSize(&width, &height) != FALSE, row.loads);
        EXPECT_EQ(width, row.loads ? 5 : 0);
        EXPECT_EQ(height, row.loads ? 2 : 0);
    }
}

TEST_F(LoadBmpPicTest, TheEarlierImageIsDetachedNotDestroyed) {
    CBitmap bitmap;
    ASSERT_TRUE(LoadBmpPic(W(Path("good.bmp")), bitmap));
    // Must be saved before the next load: LoadBmpPic detaches this handle without deleting it, and
    // the test then has to free it.
    HBITMAP first = bitmap.GetSafeHandle();
    EXPECT_TRUE(LoadBmpPic(W(Path("good.bmp")), bitmap));
    EXPECT_NE(bitmap.GetSafeHandle(), first);
    ASSERT_NE(ImageOfBitmap(first), nullptr);
    EXPECT_EQ(ImageOfBitmap(first)->width(), 5);  // still alive: the caller took it over
    EXPECT_TRUE(DeleteObject(first));

    // The old handle is detached before the file is tried, so a failed load also leaves it to the
    // caller.
    HBITMAP second = bitmap.GetSafeHandle();
    EXPECT_FALSE(LoadBmpPic(W(Path("missing.bmp")), bitmap));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);  // left without a handle
    EXPECT_TRUE(DeleteObject(second));
}

}  // namespace
