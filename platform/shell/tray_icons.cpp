// SPDX-License-Identifier: MIT
#include "platform/shell/shell_plugin.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>

#include <map>
#include <utility>

namespace platform::shell {

namespace {

using IconKey = std::pair<HWND, UINT>;

// The icons live as children of the application object, so they go with it; the table only
// watches them.
std::map<IconKey, QPointer<QSystemTrayIcon>>& Icons() {
    static std::map<IconKey, QPointer<QSystemTrayIcon>> icons;
    return icons;
}

// The icon table has no lock: it relies on this check to keep its use on the application's thread.
bool TrayUsable() {
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) != nullptr &&
           QThread::currentThread() == app->thread() && QSystemTrayIcon::isSystemTrayAvailable();
}

// An icon destroyed elsewhere leaves a null entry behind. It is dropped here, so its key counts as
// free and can be added again.
QSystemTrayIcon* Find(const IconKey& key) {
    auto found = Icons().find(key);
    if (found == Icons().end()) {
        return nullptr;
    }
    if (found->second.isNull()) {
        Icons().erase(found);
        return nullptr;
    }
    return found->second.data();
}

// The low four bits choose the icon and higher bits are ignored, so 0x12 is handled as 0x02.
QSystemTrayIcon::MessageIcon MessageIconFor(DWORD infoFlags) {
    switch (infoFlags & 0x0F) {
        case NIIF_INFO:
            return QSystemTrayIcon::Information;
        case NIIF_WARNING:
            return QSystemTrayIcon::Warning;
        case NIIF_ERROR:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

// The scan stops at the capacity because a completely filled field may have no terminator.
QString FieldText(const char16_t* field, int capacity) {
    int length = 0;
    while (length < capacity && field[length] != 0) {
        ++length;
    }
    return QString::fromUtf16(field, length);
}

}  // namespace

// The window and id together name an icon. Adding fails when the key is taken; modifying and
// deleting fail when it is not.
BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
    if (!TrayUsable()) {
        return FALSE;
    }
    const IconKey key{data->hWnd, data->uID};
    QSystemTrayIcon* icon = Find(key);
    switch (message) {
        case NIM_ADD: {
            if (icon != nullptr) {
                return FALSE;
            }
            auto* added =
                new QSystemTrayIcon(QApplication::windowIcon(), QCoreApplication::instance());
            // A click on the balloon message reaches the owner as a posted event whose type is the
            // callback message number. The owner is held by QPointer because the window may be
            // destroyed before the icon, and the event queue takes ownership of the event.
            if ((data->uFlags & NIF_MESSAGE) != 0 && data->uCallbackMessage != 0) {
                const QPointer<QWidget> owner = WidgetFromHwnd(data->hWnd);
                const auto type = static_cast<QEvent::Type>(data->uCallbackMessage);
                QObject::connect(added, &QSystemTrayIcon::messageClicked, added, [owner, type] {
                    if (!owner.isNull()) {
                        QCoreApplication::postEvent(owner.data(), new QEvent(type));
                    }
                });
            }
            added->show();
            Icons()[key] = added;
            return TRUE;
        }
        case NIM_MODIFY:
            if (icon == nullptr) {
                return FALSE;
            }
            // Only the balloon is handled here; without NIF_INFO nothing changes and the call
            // still succeeds.
            if ((data->uFlags & NIF_INFO) != 0) {
                icon->showMessage(FieldText(data->szInfoTitle, NOTIFY_INFO_TITLE_UNITS),
                                  FieldText(data->szInfo, NOTIFY_INFO_UNITS),
                                  MessageIconFor(data->dwInfoFlags),
                                  static_cast<int>(data->uTimeout));
            }
            return TRUE;
        case NIM_DELETE:
            if (icon == nullptr) {
                return FALSE;
            }
            // The table does not own the icon, so erasing the entry leaves it alive and it must be
            // deleted separately.
            Icons().erase(key);
            delete icon;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace platform::shell
