// SPDX-License-Identifier: MIT
#pragma once
// SHFileOperationW in the manner of the shell, for the delete operation only.
//
// pFrom is a list of paths, each terminated, the list ending with an empty one. FO_DELETE
// removes each path: a file or a link as itself, a folder with its whole tree (links inside are
// removed, never followed). With FOF_ALLOWUNDO each path is moved to the user's trash instead,
// as the freedesktop.org Trash standard describes: into $XDG_DATA_HOME/Trash/files (default
// ~/.local/share/Trash) beside an info file in Trash/info that records the absolute path it had
// and the local deletion time. An item on another volume than that trash goes to the volume's own
// trash instead ($topdir/.Trash/$uid where the administrator made a sticky $topdir/.Trash, else
// $topdir/.Trash-$uid), which records the path from $topdir: a trashed item is always moved,
// never copied. The shell never asks or shows anything here, whatever the flags.
//
// Returns 0 when every path is done; otherwise a Win32 code (2 or 3 for a missing path, 87 for
// an empty list or another operation, the failing call's code) and the rest of the list is not
// attempted. A path whose tree could not be removed entirely keeps what resisted.

#include "platform/win_types.h"

namespace platform {

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr WORD FOF_SILENT = 0x0004;
constexpr WORD FOF_NOCONFIRMATION = 0x0010;
constexpr WORD FOF_ALLOWUNDO = 0x0040;
constexpr WORD FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW {
    void* hwnd;
    UINT wFunc;
    const char16_t* pFrom;
    const char16_t* pTo;
    WORD fFlags;
    BOOL fAnyOperationsAborted;
    void* hNameMappings;
    const char16_t* lpszProgressTitle;
};

PLATFORM_API int SHFileOperationW(SHFILEOPSTRUCTW* operation);

// Moves one path (UTF-8) to the user's trash as described above; 0 or a Win32 code. Nothing is
// left half-done: on failure the path stays where it was and no info file remains.
PLATFORM_API DWORD MoveToTrash(const char* utf8Path);

}  // namespace platform
