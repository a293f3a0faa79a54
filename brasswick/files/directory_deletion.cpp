// SPDX-License-Identifier: MIT
// The two ways to delete a folder: our own walk, and the shell's delete operation.

#include <new>
#include <string>

#include "brasswick.h"
#include "platform/file_find.h"
#include "platform/shell_file_operation.h"

using platform::CFileFind;
using platform::DeleteFileW;
using platform::FIND_FOLDER_NO_FOLLOW;
using platform::FO_DELETE;
using platform::FOF_ALLOWUNDO;
using platform::FOF_NOCONFIRMATION;
using platform::FOF_NOERRORUI;
using platform::FOF_SILENT;
using platform::PathFileExistsW;
using platform::RemoveDirectoryW;
using platform::SetEntryAttributesW;
using platform::SHFileOperationW;
using platform::SHFILEOPSTRUCTW;

namespace {

// Every search here refuses to enter a link, so nothing outside the tree given is reached, not
// even when the path itself names a link to a folder.
void EmptyAndRemove(const std::u16string& folder) {
    {
        CFileFind finder;
        const std::u16string pattern = folder + u"/*";
        if (finder.FindFile(pattern.c_str(), FIND_FOLDER_NO_FOLLOW)) {
            for (BOOL working = TRUE; working;) {
                working = finder.FindNextFile();
                if (finder.IsDots()) {
                    continue;
                }
                const CStringW full = finder.GetFilePath();
                SetEntryAttributesW(full, FILE_ATTRIBUTE_NORMAL);
                if (finder.IsDirectory()) {
                    EmptyAndRemove(full.Str());
                } else {
                    DeleteFileW(full);
                }
            }
        }
    }
    // The search is closed before its folder goes.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

DWORD DeleteDirectory(const CStringW& path) {
    if (path.IsEmpty()) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        if (!PathFileExistsW(path)) {
            return ERROR_FILE_NOT_FOUND;
        }
        EmptyAndRemove(path.Str());
    } catch (const std::bad_alloc&) {
        // What resisted stays, as with any other entry that could not be removed.
    }
    return ERROR_SUCCESS;
}

std::int32_t SHDeleteFolder(const char16_t* path, std::int32_t allowUndo) {
    constexpr std::size_t kPathUnits = 260;
    if (path == nullptr) {
        return 0;
    }
    const std::size_t length = std::char_traits<char16_t>::length(path);
    if (length >= kPathUnits) {
        return 0;
    }
    // The shell's list form: the one path, then two terminators.
    char16_t from[kPathUnits + 1] = {};
    std::char_traits<char16_t>::copy(from, path, length);

    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    if (allowUndo != 0) {
        operation.fFlags |= FOF_ALLOWUNDO;
    }
    return SHFileOperationW(&operation) == 0 ? 1 : 0;
}
