// SPDX-License-Identifier: MIT
#include "platform/folder_picker.h"

#include <algorithm>

#include "platform/shell_services.h"

// Passes the picker call to the loaded shell services, or gives null without them; copying an
// item's path and releasing it need no services.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* description) {
    if (description == nullptr) {
        return nullptr;
    }
    const platform::ShellServices* shell = platform::LoadShellServices();
    return shell != nullptr ? shell->browseForFolder(description) : nullptr;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = u'\0';
    // 259 units is the longest path that fits, since `path` holds 260 and needs one for the
    // terminator.
    if (item == nullptr || item->strPath.empty() || item->strPath.size() >= std::size_t{MAX_PATH}) {
        return FALSE;
    }
    std::copy(item->strPath.begin(), item->strPath.end(), path);
    path[item->strPath.size()] = u'\0';
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE item) {
    delete item;
}
