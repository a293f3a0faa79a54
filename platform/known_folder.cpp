#include "platform/known_folder.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {
constexpr qsizetype kPathUnits = 260;
}

BOOL SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int folder, BOOL /*create*/) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = u'\0';
    if (folder != CSIDL_DESKTOP && folder != CSIDL_DESKTOPDIRECTORY) {
        return FALSE;
    }
    const QString desktop =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (desktop.isEmpty() || desktop == QStringLiteral(".") || desktop.size() >= kPathUnits) {
        return FALSE;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(desktop.utf16()), desktop.size(), path);
    path[desktop.size()] = u'\0';
    return TRUE;
}

}  // namespace platform
