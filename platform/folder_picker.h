// SPDX-License-Identifier: MIT
#pragma once
// The shell's folder picker (SHBrowseForFolderW, SHGetPathFromIDListW) over Qt's folder dialog.
//
// The picker is modal and runs on the calling thread, which must be the thread of the running
// QApplication; without one it returns null at once. It shows folders only. With
// BIF_NEWDIALOGSTYLE it offers a button to make a new folder; without it the folder tree is
// read-only. BIF_RETURNONLYFSDIRS limits the choice to local file-system folders. The callback,
// when given, is called once with BFFM_INITIALIZED when the picker is shown.

#include <string>

#include "platform/win_types.h"
#include "platform/window_handle.h"

// A chosen shell item. Here an item is a location: a local folder path (UTF-16, "/"-separated)
// or, for items outside the file system, an empty path.
struct ITEMIDLIST {
    std::u16string strPath;
};
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPARAM = std::intptr_t;
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM parameter, LPARAM data);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr int MAX_PATH = 260;

// The picker's description: owner window, root folder (null: the desktop folder), a buffer of
// MAX_PATH units that receives the chosen folder's display name, the prompt, BIF_ flags, the
// callback with its parameter, and the index of the chosen item's image (always 0 here).
struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

// Runs the picker. The chosen item, owned by the caller (release it with ILFree), or null when
// the user cancelled or no picker can be shown. Fills pszDisplayName (cut to MAX_PATH - 1 units)
// and iImage of `description` on a choice.
[[nodiscard]] PLATFORM_API PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* description);

// Copies the item's file-system path (at most MAX_PATH - 1 units and a terminator) into `path`,
// which holds MAX_PATH units. FALSE, with `path` set to the empty string, for a null item, an
// item without a file-system path, or a path that does not fit.
PLATFORM_API BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path);

// Releases an item from SHBrowseForFolderW; null is allowed.
PLATFORM_API void ILFree(PIDLIST_ABSOLUTE item);
