// SPDX-License-Identifier: MIT
#include "platform/bitmap.h"

#include "platform/shell_services.h"
#include "platform/win_error.h"

// Images are Qt's: the shell plugin makes, measures and destroys them. A handle exists only
// once the plugin has made it, so the calls on a handle find the plugin loaded.

HANDLE LoadImageW(void* module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    // Checked before the plugin is fetched, so a bad call fails with its own error even where no
    // plugin can be loaded.
    if (module != nullptr || name == nullptr || *name == 0 || type != IMAGE_BITMAP ||
        (flags & LR_LOADFROMFILE) == 0 || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->loadImage(name, width, height) : nullptr;
}

BOOL DeleteObject(HBITMAP bitmap) {
    if (bitmap == nullptr) {
        return FALSE;
    }
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->deleteBitmap(bitmap) : FALSE;
}

const QImage* ImageOfBitmap(HBITMAP bitmap) {
    if (bitmap == nullptr) {
        return nullptr;
    }
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->imageOfBitmap(bitmap) : nullptr;
}

CBitmap::~CBitmap() {
    // An empty or detached object passes null, which DeleteObject turns down without effect.
    DeleteObject(m_hObject);
}

BOOL CBitmap::Attach(HBITMAP bitmap) {
    // Taking a second handle would drop the first one without destroying it.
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
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->bitmapSize(m_hObject, width, height) : FALSE;
}
