// SPDX-License-Identifier: MIT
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

#include "platform/file_descriptor.h"
#include "platform/win_types.h"

namespace platform {

// Makes `base` and the folders above it as MakeSureDirectoryPathExists does, then every folder
// of `relative` below it; a name there that exists as anything but a real folder (a symbolic
// link, a file) fails with ERROR_ALREADY_EXISTS. Then a probe file is created in the last
// folder and removed again, so that a folder that cannot be written fails here (typically
// ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT) rather than at every file put there.
[[nodiscard]] PLATFORM_API DWORD MakeWritableFolderBelow(const char16_t* base,
                                                         const char16_t* relative);

// Makes `base` and the folders above it as MakeWritableFolderBelow does and every folder of
// `relative` below it, the last one new: where its name is taken (by a folder, a file or a
// link, another run's or planted), "_2", "_3", ... is appended to it until mkdir makes a new
// one (at most kNewFolderSuffixes tries). *suffix receives the number used (1: none appended),
// *folder the new folder opened. The folders before the last are entered as
// MakeWritableFolderBelow enters them.
inline constexpr int kNewFolderSuffixes = 1000;
[[nodiscard]] PLATFORM_API DWORD MakeNewFolderBelow(const char16_t* base, const char16_t* relative,
                                                    int* suffix, CFileDescriptor* folder);

// Opens the last folder of `relative` below `base`, reaching it without following a link;
// ERROR_ALREADY_EXISTS when a name on the way is a link or a file.
[[nodiscard]] PLATFORM_API DWORD OpenFolderBelow(const char16_t* base, const char16_t* relative,
                                                 CFileDescriptor* folder);

// Makes the folder `name` (one name) in the open folder `parent` unless it is there, without
// following a link at its place, and probes that it can be written, as MakeWritableFolderBelow.
[[nodiscard]] PLATFORM_API DWORD MakeWritableFolderAt(int parent, const char16_t* name);

// Removes the last folder of `relative` below `base` if it is empty, reaching it without
// following a link. 0 when it was removed; ERROR_DIR_NOT_EMPTY when it holds anything;
// another code when it is missing or not a real folder (then nothing is touched).
PLATFORM_API DWORD RemoveEmptyFolderBelow(const char16_t* base, const char16_t* relative);

// Removes the folder `name` in the open folder `parent` if it is empty; as above.
PLATFORM_API DWORD RemoveEmptyFolderAt(int parent, const char16_t* name);

}  // namespace platform
