// SPDX-License-Identifier: MIT
#pragma once
// The services of libbrasswick-shell.so, the part of the platform layer over Qt Widgets. The
// core calls them through the table of platform/shell_services.h, after its own argument checks:
// the record, bitmap and name handed over are never null here.

#include "platform/shell_services.h"

namespace platform::shell {

PIDLIST_ABSOLUTE BrowseForFolder(BROWSEINFOW* description);
BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data);
HANDLE LoadImage(LPCWSTR name, int width, int height);
BOOL DeleteBitmap(HBITMAP bitmap);
const QImage* ImageOfBitmap(HBITMAP bitmap);
BOOL BitmapSize(HBITMAP bitmap, int* width, int* height);

}  // namespace platform::shell
