#include "platform/bitmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "platform/win_error.h"

struct BitmapRecord {
    QImage image;
};

HANDLE LoadImageW(void* module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    if (module != nullptr || name == nullptr || *name == 0 || type != IMAGE_BITMAP ||
        (flags & LR_LOADFROMFILE) == 0 || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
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
    if (width > 0 || height > 0) {
        image =
            image.scaled(width > 0 ? width : image.width(), height > 0 ? height : image.height());
    }
    return new BitmapRecord{std::move(image)};
}

BOOL DeleteObject(HBITMAP bitmap) {
    if (bitmap == nullptr) {
        return FALSE;
    }
    delete bitmap;
    return TRUE;
}

const QImage* ImageOfBitmap(HBITMAP bitmap) {
    return bitmap != nullptr ? &bitmap->image : nullptr;
}

CBitmap::~CBitmap() {
    DeleteObject(m_hObject);
}

BOOL CBitmap::Attach(HBITMAP bitmap) {
    if (bitmap == nullptr || m_hObject != nullptr) {
        return FALSE;
    }
    m_hObject = bitmap;
    return TRUE;
}

HBITMAP CBitmap::Detach() {
    HBITMAP held = m_hObject;
    m_hObject = nullptr;
    return held;
}

BOOL CBitmap::GetSize(int* width, int* height) const {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    if (width != nullptr) {
        *width = m_hObject->image.width();
    }
    if (height != nullptr) {
        *height = m_hObject->image.height();
    }
    return TRUE;
}
