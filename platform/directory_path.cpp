// SPDX-License-Identifier: MIT
#include "platform/directory_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/win_error.h"

namespace platform {

namespace {

// ANSI bytes to UTF-8 over UTF-16; an unconvertible path yields an empty text.
std::string AnsiPathToUtf8(const char* ansiPath) {
    const int length = static_cast<int>(std::strlen(ansiPath));
    // The first call only measures. The length leaves out the terminator, so the result carries no
    // trailing NUL.
    const int units = MultiByteToWideChar(CP_ACP, 0, ansiPath, length, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansiPath, length, wide.data(), units);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

BOOL MakeSureDirectoryPathExists(const char* ansiPath) {
    if (ansiPath == nullptr || *ansiPath == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A path that cannot be converted arrives here empty and so fails with
    // ERROR_INVALID_PARAMETER.
    return MakeSureUtf8DirectoryPathExists(AnsiPathToUtf8(ansiPath));
}

BOOL MakeSureUtf8DirectoryPathExists(const std::string& path) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every prefix that ends just before a separator is a folder to make, the root excepted.
    for (std::size_t end = path.find('/', 1); end != std::string::npos;
         end = path.find('/', end + 1)) {
        if (path[end - 1] == '/') {
            continue;  // "a//b": the empty part names no folder
        }
        // "/a/b/c.txt" yields "/a", then "/a/b"; the search began at index 1, past the leading
        // slash.
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), 0777) == 0) {
            continue;
        }
        // Saved at once, because the stat in IsFolder may overwrite errno.
        const int error = errno;
        if (error == EEXIST && IsFolder(folder)) {
            continue;
        }
        if (error == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
        } else {
            SetLastError(Win32ErrorFromErrno(error));
        }
        return FALSE;
    }
    return TRUE;
}

}  // namespace platform
