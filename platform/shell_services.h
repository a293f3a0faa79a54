// SPDX-License-Identifier: MIT
#pragma once
// The shell's desktop services that need Qt Widgets (the folder picker, tray balloons, bitmaps)
// live in a plugin, brasswick/libbrasswick-shell.so in the folder of libbrasswick-platform.so
// (lib/brasswick/ in the build tree and installed alike). It is loaded on the
// first call of such a service, so a program that never calls one never loads Qt.
//
// BRASSWICK_SHELL_PLUGIN, when set, names the plugin's file in place of the one below the
// library's folder (for packagers and tests).

#include "platform/bitmap.h"
#include "platform/folder_picker.h"
#include "platform/notify_icon.h"
#include "platform/win_types.h"

namespace platform {

// What the plugin provides; each entry has the contract of the stand-in it serves.
struct ShellServices {
    PIDLIST_ABSOLUTE (*browseForFolder)(BROWSEINFOW* description);
    BOOL (*notifyIcon)(DWORD message, NOTIFYICONDATAW* data);
    HANDLE (*loadImage)(LPCWSTR name, int width, int height);
    BOOL (*deleteBitmap)(HBITMAP bitmap);
    const QImage* (*imageOfBitmap)(HBITMAP bitmap);
    BOOL (*bitmapSize)(HBITMAP bitmap, int* width, int* height);
};

// The version a plugin must answer to; raised whenever ShellServices changes.
constexpr unsigned kShellServicesVersion = 2;

// The name under which the plugin exports its table.
constexpr const char* kShellServicesEntry = "BrasswickShellServices";
using ShellServicesEntry = const ShellServices* (*)(unsigned version);

// The plugin's services, loaded once for the process; null, with the last error
// ERROR_MOD_NOT_FOUND (126), when the plugin is missing, cannot be loaded or is of another
// version (the reason goes to standard error once).
[[nodiscard]] const ShellServices* LoadShellServices();

}  // namespace platform
