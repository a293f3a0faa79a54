// SPDX-License-Identifier: MIT
#include "platform/notify_icon.h"

#include "platform/shell_services.h"

// Passes the record to the shell services' notifyIcon, or returns FALSE when either of them is
// null.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (data == nullptr) {
        return FALSE;
    }
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->notifyIcon(message, data) : FALSE;
}
