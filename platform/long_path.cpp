// SPDX-License-Identifier: MIT
#include "platform/long_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform {

namespace {

// The longest text a path may have in one call: PATH_MAX counts the terminator.
constexpr std::size_t kLongestPath = PATH_MAX - 1;

}  // namespace

CPathAt::CPathAt(std::string_view path) {
    // Trailing separators say "a folder" once as well as many times; kept single, they can
    // never be where the path is cut.
    while (path.size() > 2 && path.back() == '/' && path[path.size() - 2] == '/') {
        path.remove_suffix(1);
    }
    while (path.size() > kLongestPath) {
        // Cut after the most whole components that fit, never at a trailing separator.
        const std::size_t cut = path.rfind('/', std::min(kLongestPath, path.size() - 2));
        if (cut == std::string_view::npos || cut == 0) {
            m_nError = ENAMETOOLONG;  // a single component beyond the limit
            return;
        }
        const std::string piece(path.substr(0, cut));
        const int folder = ::openat(Folder(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            m_nError = errno;
            return;
        }
        m_folder.Reset(folder);
        path.remove_prefix(cut);
        // What follows is relative to the folder just opened.
        while (!path.empty() && path.front() == '/') {
            path.remove_prefix(1);
        }
    }
    m_strRest = path;
}

int CPathAt::Folder() const {
    return m_folder.IsValid() ? m_folder.Get() : AT_FDCWD;
}

int StatPath(std::string_view utf8Path, struct stat* info, int flags) {
    const CPathAt at(utf8Path);
    if (!at.IsValid()) {
        errno = at.Error();
        return -1;
    }
    return ::fstatat(at.Folder(), at.Rest(), info, flags);
}

int OpenPath(std::string_view utf8Path, int flags, mode_t mode) {
    const CPathAt at(utf8Path);
    if (!at.IsValid()) {
        errno = at.Error();
        return -1;
    }
    return ::openat(at.Folder(), at.Rest(), flags, mode);
}

}  // namespace platform
