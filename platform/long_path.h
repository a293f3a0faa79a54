// SPDX-License-Identifier: MIT
#pragma once
// Paths longer than the kernel takes in one call (PATH_MAX bytes with the terminator) are used
// through an open folder: CPathAt opens the leading part of such a path in steps that each fit
// the limit, and leaves a rest that fits for the *at calls (openat, fstatat, unlinkat, fchmodat,
// ...) relative to that folder. A path within the limit is left whole, relative to the current
// folder (AT_FDCWD), so the kernel sees exactly the call it saw before.
//
// The kernel's resolution is only cut into pieces, not changed: links on the way are followed
// as in the whole path, and the last component is left to the *at call and its flags
// (AT_SYMLINK_NOFOLLOW, O_NOFOLLOW, a trailing "/").

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/file_descriptor.h"
#include "platform/win_types.h"

namespace platform {

class PLATFORM_API CPathAt {
  public:
    explicit CPathAt(std::string_view utf8Path);

    // False when the leading folders could not be opened; Error() is then the errno of the step
    // that failed (ENOENT, ENOTDIR, EACCES, ELOOP, ...; ENAMETOOLONG for a single component
    // longer than the limit).
    bool IsValid() const { return m_nError == 0; }
    int Error() const { return m_nError; }
    // The folder Rest() is relative to: AT_FDCWD, or the open folder.
    int Folder() const;
    // The rest of the path, shorter than PATH_MAX.
    const char* Rest() const { return m_strRest.c_str(); }

  private:
    CFileDescriptor m_folder;
    std::string m_strRest;
    int m_nError = 0;
};

// fstatat and openat for a path of any length: 0 or the new descriptor, or -1 with errno set.
PLATFORM_API int StatPath(std::string_view utf8Path, struct stat* info, int flags);
PLATFORM_API int OpenPath(std::string_view utf8Path, int flags, mode_t mode = 0);

}  // namespace platform
