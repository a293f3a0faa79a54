// SPDX-License-Identifier: MIT
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "platform/shell/shell_plugin.h"
#include "platform/win_error.h"

// Loads BMP files into heap-allocated records that callers hold as handles, and answers size and
// image queries from them. A record lives from LoadImage until it is passed to DeleteBitmap, which
// also ends the pointer that ImageOfBitmap gave out.
struct BitmapRecord {
    QImage image;
};

namespace platform::shell {

HANDLE LoadImage(LPCWSTR name, int width, int height) {
    const QString path = QString::fromUtf16(name);
    if (!QFile::exists(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Only BMP files are bitmaps, whatever the name says.
    QImageReader reader(path, "BMP");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A dimension of zero or less keeps the file's own, and the aspect ratio is not preserved: 32
    // by 0 on a 16x16 image gives 32x16.
    if (width > 0 || height > 0) {
        image =
            image.scaled(width > 0 ? width : image.width(), height > 0 ? height : image.height());
    }
    return new BitmapRecord{std::move(image)};
}

BOOL DeleteBitmap(HBITMAP bitmap) {
    delete bitmap;
    return TRUE;
}

const QImage* ImageOfBitmap(HBITMAP bitmap) {
    return &bitmap->image;
}

BOOL BitmapSize(HBITMAP bitmap, int* width, int* height) {
    if (width != nullptr) {
        *width = bitmap->image.width();
    }
    if (height != nullptr) {
        *height = bitmap->image.height();
    }
    return TRUE;
}

}  // namespace platform::shell
