// SPDX-License-Identifier: MIT
#pragma once
// Notification-area icons (Shell_NotifyIconW) over QSystemTrayIcon.
//
// An icon is named by its owner window and identifier. NIM_ADD shows one (with the
// application's window icon), NIM_MODIFY with NIF_INFO shows the record's balloon text and
// title as a tray message for uTimeout milliseconds, NIM_DELETE removes the icon. The result is
// FALSE where no tray is available (no QApplication on the calling thread, no notification area
// on the desktop), for a null record, for a modify or delete of an icon that was never added,
// and for an add of one that exists; TRUE otherwise. Must be called on the application's thread.
//
// An add with NIF_MESSAGE and a uCallbackMessage asks to hear of clicks on the icon's balloon,
// as Windows sends the owner window that message with NIN_BALLOONUSERCLICK: here the owner
// window (a QWidget) is posted an event of type uCallbackMessage, a type the owner registered
// (QEvent::registerEventType).

#include "platform/win_types.h"
#include "platform/window_handle.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_INFO = 0x10;
constexpr DWORD NIIF_NONE = 0;
constexpr DWORD NIIF_INFO = 1;
constexpr DWORD NIIF_WARNING = 2;
constexpr DWORD NIIF_ERROR = 3;
// The balloon's text and title fields hold 255 and 63 units and a terminator.
constexpr int NOTIFY_INFO_UNITS = 256;
constexpr int NOTIFY_INFO_TITLE_UNITS = 64;

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uTimeout;
    char16_t szInfo[NOTIFY_INFO_UNITS];
    char16_t szInfoTitle[NOTIFY_INFO_TITLE_UNITS];
    DWORD dwInfoFlags;
    UINT uCallbackMessage;
};

PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);
