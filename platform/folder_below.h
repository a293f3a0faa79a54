#pragma once
// Folders below a base folder that nothing can lead elsewhere: every folder below the base is
// created, entered and removed without following a symbolic link at its place, so a link
// planted where one of these folders belongs fails the call instead of sending files to the
// link's target. The base itself, and the folders above it, are the user's choice and may be
// links.
//
// Paths are UTF-16 and reach the file system as UTF-8. `relative` holds folder names separated
// by "/"; empty names are skipped, and "." or ".." fails with ERROR_INVALID_NAME. Results are 0
// or the Win32 code (platform/win_error.h) of the first step that failed.

#include "platform/win_types.h"

namespace platform {

// Makes `base` and the folders above it as MakeSureDirectoryPathExists does, then every folder
// of `relative` below it; a name there that exists as anything but a real folder (a symbolic
// link, a file) fails with ERROR_ALREADY_EXISTS. Then a probe file is created in the last
// folder and removed again, so that a folder that cannot be written fails here (typically
// ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT) rather than at every file put there.
[[nodiscard]] PLATFORM_API DWORD MakeWritableFolderBelow(const char16_t* base,
                                                         const char16_t* relative);

// Removes the last folder of `relative` below `base` if it is empty, reaching it without
// following a link. 0 when it was removed; ERROR_DIR_NOT_EMPTY when it holds anything;
// another code when it is missing or not a real folder (then nothing is touched).
PLATFORM_API DWORD RemoveEmptyFolderBelow(const char16_t* base, const char16_t* relative);

}  // namespace platform
