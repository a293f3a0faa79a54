// SPDX-License-Identifier: MIT
#include "brasswick.h"

DWORD OpenFolder(CStringW path) {
    if (path.GetLength() == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const SHELL_RESULT result =
        ShellExecuteW(nullptr, u"open", path.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    return result < 32 ? static_cast<DWORD>(result) : ERROR_SUCCESS;
}

DWORD OpenDocument(CStringW path) {
    return OpenFolder(std::move(path));
}
