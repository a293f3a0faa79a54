// SPDX-License-Identifier: MIT
#pragma once
// MakeSureDirectoryPathExists in the manner of the debug-help library: creates every missing
// folder of a path. As on Windows, only the folders up to the last separator are created, so a
// path that names a folder ends with "/"; whatever follows the last "/" is taken for a file name
// and left alone.
//
// The path is narrow text in the ANSI code page (platform/code_page.h) and is converted to the
// file system's encoding (UTF-8) at the call. TRUE when every folder exists afterwards; FALSE
// with the last error set from the failing mkdir (ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND,
// ERROR_FILENAME_EXCED_RANGE, ...) or ERROR_INVALID_PARAMETER for a null or empty path. A part
// of the path that exists but is not a folder fails with ERROR_ALREADY_EXISTS.

#include <string>

#include "platform/win_types.h"

namespace platform {

PLATFORM_API BOOL MakeSureDirectoryPathExists(const char* ansiPath);

// The same for a path already in the file system's encoding (UTF-8).
PLATFORM_API BOOL MakeSureUtf8DirectoryPathExists(const std::string& path);

}  // namespace platform
