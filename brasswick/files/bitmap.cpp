// SPDX-License-Identifier: MIT
#include "brasswick.h"

bool LoadBmpPic(CStringW path, CBitmap& bitmap) {
    bitmap.Detach();
    try {
        HANDLE loaded = LoadImageW(nullptr, path.GetString(), IMAGE_BITMAP, 0, 0,
                                   LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION);
        if (loaded == nullptr) {
            return false;
        }
        return bitmap.Attach(static_cast<HBITMAP>(loaded)) != FALSE;
    } catch (...) {
        return false;
    }
}
