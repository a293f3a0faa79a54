// SPDX-License-Identifier: MIT
#include "platform/shell_file_operation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/file_api.h"
#include "platform/long_path.h"
#include "platform/win_error.h"

namespace platform {

namespace {

// Removes `name` in the folder `parentFd` with everything below it, never through a link: every
// step is taken relative to an open folder, so an entry swapped for a link on the way is removed
// as a link. Folders the owner may not write are made writable first, as the shell removes
// read-only entries without asking. Returns the first failure's errno, or 0.
int RemoveTreeAt(int parentFd, const char* name) {
    struct stat info {};
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlinkat(parentFd, name, 0) == 0 ? 0 : errno;
    }
    const mode_t usable = S_IRUSR | S_IWUSR | S_IXUSR;
    if ((info.st_mode & usable) != usable) {
        // Not following: a link swapped in here is refused, not changed.
        ::fchmodat(parentFd, name, (info.st_mode & 07777) | usable, AT_SYMLINK_NOFOLLOW);
    }
    const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return errno;
    }
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        const int error = errno;
        ::close(folderFd);
        return error;
    }
    int firstError = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0 && firstError == 0) {
                firstError = errno;
            }
            break;
        }
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") {
            continue;
        }
        const int error = RemoveTreeAt(folderFd, entry->d_name);
        if (error != 0 && firstError == 0) {
            firstError = error;
        }
    }
    ::closedir(folder);
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && firstError == 0) {
        firstError = errno;
    }
    return firstError;
}

DWORD DeletePath(const char16_t* path) {
    std::string target = Utf8FromWidePath(path);
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    if (target.empty() || target == "/") {
        return ERROR_ACCESS_DENIED;
    }
    const CPathAt at(target);
    const int error = at.IsValid() ? RemoveTreeAt(at.Folder(), at.Rest()) : at.Error();
    return error == 0 ? ERROR_SUCCESS : PathErrorFromErrno(error, target);
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    if (operation == nullptr || operation->pFrom == nullptr || *operation->pFrom == 0 ||
        operation->wFunc != FO_DELETE) {
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    }
    operation->fAnyOperationsAborted = FALSE;
    for (const char16_t* path = operation->pFrom; *path != 0;
         path += std::char_traits<char16_t>::length(path) + 1) {
        const DWORD status = (operation->fFlags & FOF_ALLOWUNDO) != 0
                                 ? MoveToTrash(Utf8FromWidePath(path).c_str())
                                 : DeletePath(path);
        if (status != ERROR_SUCCESS) {
            operation->fAnyOperationsAborted = TRUE;
            return static_cast<int>(status);
        }
    }
    return 0;
}

}  // namespace platform
