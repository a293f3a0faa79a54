// SPDX-License-Identifier: MIT
#pragma once
// Bitmaps: HBITMAP names a loaded image (a QImage), CBitmap is the object that owns one, and
// LoadImageW loads BMP files.
//
// As with the Windows bitmap object, Attach makes the object own a handle and the object
// destroys the image it holds when it is destroyed; Detach gives the handle up without
// destroying it, and the one who detached it owns it from then on (release it with
// DeleteObject).

#include "platform/win_types.h"

class QImage;
struct BitmapRecord;
using HBITMAP = BitmapRecord*;
using HANDLE = void*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Loads the BMP file at `name` (a path, UTF-16) when `flags` holds LR_LOADFROMFILE and `type` is
// IMAGE_BITMAP; `module` must be null. A width and height of 0 keep the file's own size, others
// scale the image to them. Null, with the last error set (ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_DATA for a file that is not a readable BMP, ERROR_INVALID_PARAMETER), on failure.
[[nodiscard]] PLATFORM_API HANDLE LoadImageW(void* module, LPCWSTR name, UINT type, int width,
                                             int height, UINT flags);

// Destroys an image; FALSE for null.
PLATFORM_API BOOL DeleteObject(HBITMAP bitmap);

// The image behind a handle, or null.
PLATFORM_API const QImage* ImageOfBitmap(HBITMAP bitmap);

class PLATFORM_API CBitmap {
  public:
    CBitmap() = default;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    ~CBitmap();

    // Takes ownership of `bitmap`; FALSE (and nothing changes) when it is null or the object
    // already holds one.
    BOOL Attach(HBITMAP bitmap);
    // Gives the held handle up without destroying it; null when the object held none.
    HBITMAP Detach();
    HBITMAP GetSafeHandle() const { return m_hObject; }
    // Width and height of the held image; FALSE when the object holds none.
    BOOL GetSize(int* width, int* height) const;

  private:
    HBITMAP m_hObject = nullptr;
};
