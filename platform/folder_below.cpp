// SPDX-License-Identifier: MIT
#include "platform/folder_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/directory_path.h"
#include "platform/file_api.h"
#include "platform/file_descriptor.h"
#include "platform/win_error.h"

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folder names of `relative`; false for "." or "..".
bool SplitFolders(const std::string& relative, std::vector<std::string>* names) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string name = relative.substr(start, end - start);
        if (name == "." || name == "..") {
            return false;
        }
        if (!name.empty()) {
            names->push_back(name);
        }
        start = end + 1;
    }
    return true;
}

// A link where a folder belongs fails O_NOFOLLOW with ELOOP, a file fails O_DIRECTORY with
// ENOTDIR: either way something that is not our folder holds the name.
DWORD OpenErrorCode(int error) {
    return error == ELOOP || error == ENOTDIR ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(error);
}

// Opens the folder `name` in `parent` without following a link, making it first if it is missing.
DWORD EnterFolder(int parent, const std::string& name, bool create, CFileDescriptor* folder) {
    const int flags = kFolderFlags | O_NOFOLLOW;
    int fd = ::openat(parent, name.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT || !create) {
            return OpenErrorCode(error);
        }
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return Win32ErrorFromErrno(errno);
        }
        fd = ::openat(parent, name.c_str(), flags);
        if (fd < 0) {
            return OpenErrorCode(errno);
        }
    }
    folder->Reset(fd);
    return ERROR_SUCCESS;
}

// The base opened (links followed), then every name but the last `keep` entered in turn.
DWORD EnterBelow(const std::string& base, const std::vector<std::string>& names, std::size_t keep,
                 bool create, CFileDescriptor* folder) {
    const int fd = ::open(base.c_str(), kFolderFlags);
    if (fd < 0) {
        return PathErrorFromErrno(errno, base);
    }
    folder->Reset(fd);
    for (std::size_t index = 0; index + keep < names.size(); ++index) {
        CFileDescriptor child;
        const DWORD status = EnterFolder(folder->Get(), names[index], create, &child);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        *folder = std::move(child);
    }
    return ERROR_SUCCESS;
}

DWORD ProbeWritable(int folder) {
    const std::string stem = ".quillmoth-probe-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        CFileDescriptor probe(::openat(folder, name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!probe.IsValid()) {
            if (errno == EEXIST) {
                continue;  // another worker's probe of the same moment
            }
            return Win32ErrorFromErrno(errno);
        }
        probe.Reset();
        return ::unlinkat(folder, name.c_str(), 0) == 0 ? ERROR_SUCCESS
                                                        : Win32ErrorFromErrno(errno);
    }
    return ERROR_ALREADY_EXISTS;
}

DWORD PrepareNames(const char16_t* base, const char16_t* relative, std::string* utf8Base,
                   std::vector<std::string>* names) {
    if (base == nullptr || relative == nullptr || *base == u'\0') {
        return ERROR_INVALID_PARAMETER;
    }
    *utf8Base = Utf8FromWidePath(base);
    if (!SplitFolders(Utf8FromWidePath(relative), names)) {
        return ERROR_INVALID_NAME;
    }
    return ERROR_SUCCESS;
}

// `name` as UTF-8 when it is one folder name: not empty, no "/", neither "." nor "..".
bool OneName(const char16_t* name, std::string* utf8Name) {
    if (name == nullptr) {
        return false;
    }
    *utf8Name = Utf8FromWidePath(name);
    return !utf8Name->empty() && *utf8Name != "." && *utf8Name != ".." &&
           utf8Name->find('/') == std::string::npos;
}

// The folder that holds the last name of `relative` below `base`, entered as EnterBelow does
// (with `create`, the base is made first), and that last name; the base itself is never the
// last (ERROR_INVALID_NAME).
DWORD EnterParentOfLast(const char16_t* base, const char16_t* relative, bool create,
                        std::string* last, CFileDescriptor* parent) {
    std::string utf8Base;
    std::vector<std::string> names;
    const DWORD status = PrepareNames(base, relative, &utf8Base, &names);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (names.empty()) {
        return ERROR_INVALID_NAME;
    }
    if (create && !MakeSureUtf8DirectoryPathExists(utf8Base + "/")) {
        return GetLastError();
    }
    *last = names.back();
    return EnterBelow(utf8Base, names, 1, create, parent);
}

}  // namespace

DWORD MakeWritableFolderBelow(const char16_t* base, const char16_t* relative) {
    std::string utf8Base;
    std::vector<std::string> names;
    DWORD status = PrepareNames(base, relative, &utf8Base, &names);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (!MakeSureUtf8DirectoryPathExists(utf8Base + "/")) {
        return GetLastError();
    }
    CFileDescriptor folder;
    status = EnterBelow(utf8Base, names, 0, true, &folder);
    return status != ERROR_SUCCESS ? status : ProbeWritable(folder.Get());
}

DWORD MakeNewFolderBelow(const char16_t* base, const char16_t* relative, int* suffix,
                         CFileDescriptor* folder) {
    std::string last;
    CFileDescriptor parent;
    const DWORD status = EnterParentOfLast(base, relative, true, &last, &parent);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // mkdir is the one step that tells a name nobody had from one that somebody has: an
    // existing folder is never taken, whoever made it.
    for (int number = 1; number <= kNewFolderSuffixes; ++number) {
        const std::string name = number == 1 ? last : last + "_" + std::to_string(number);
        if (::mkdirat(parent.Get(), name.c_str(), 0777) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return Win32ErrorFromErrno(errno);
        }
        const DWORD entered = EnterFolder(parent.Get(), name, false, folder);
        if (entered == ERROR_SUCCESS) {
            *suffix = number;
        }
        return entered;
    }
    return ERROR_ALREADY_EXISTS;
}

DWORD OpenFolderBelow(const char16_t* base, const char16_t* relative, CFileDescriptor* folder) {
    std::string utf8Base;
    std::vector<std::string> names;
    const DWORD status = PrepareNames(base, relative, &utf8Base, &names);
    return status != ERROR_SUCCESS ? status : EnterBelow(utf8Base, names, 0, false, folder);
}

DWORD MakeWritableFolderAt(int parent, const char16_t* name) {
    std::string utf8Name;
    if (!OneName(name, &utf8Name)) {
        return ERROR_INVALID_NAME;
    }
    CFileDescriptor folder;
    const DWORD status = EnterFolder(parent, utf8Name, true, &folder);
    return status != ERROR_SUCCESS ? status : ProbeWritable(folder.Get());
}

DWORD RemoveEmptyFolderAt(int parent, const char16_t* name) {
    std::string utf8Name;
    if (!OneName(name, &utf8Name)) {
        return ERROR_INVALID_NAME;
    }
    return ::unlinkat(parent, utf8Name.c_str(), AT_REMOVEDIR) == 0 ? ERROR_SUCCESS
                                                                   : Win32ErrorFromErrno(errno);
}

DWORD RemoveEmptyFolderBelow(const char16_t* base, const char16_t* relative) {
    std::string last;
    CFileDescriptor parent;
    const DWORD status = EnterParentOfLast(base, relative, false, &last, &parent);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Removing a directory entry never follows a link: a link there fails with ENOTDIR.
    return ::unlinkat(parent.Get(), last.c_str(), AT_REMOVEDIR) == 0 ? ERROR_SUCCESS
                                                                     : Win32ErrorFromErrno(errno);
}

}  // namespace platform
