// SPDX-License-Identifier: MIT
#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/code_page.h"
#include "platform/long_path.h"
#include "platform/win_error.h"

namespace platform {

namespace {

BOOL FailWith(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Reads errno, so it must come straight after the failed call, before anything that could change
// it.
BOOL FailFromErrno(const std::string& utf8Path) {
    return FailWith(PathErrorFromErrno(errno, utf8Path));
}

// Whether the way to a path could be opened; errno says why not.
bool Reached(const CPathAt& at) {
    // Puts the stored error back into errno, so in "!Reached(at) || fstatat(...)" the caller finds
    // the right reason whichever side failed.
    if (!at.IsValid()) {
        errno = at.Error();
        return false;
    }
    return true;
}

// The last component of a path, trailing separators ignored.
std::string_view LastComponent(std::string_view path) {
    // The size test keeps a lone "/" from being emptied. "/a/b//" gives "b", while "/" gives an
    // empty name.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder a path's last component lives in ("." for a bare name).
std::string ParentFolder(std::string_view path) {
    // "a/b/" gives "a", "/a" gives "/", and "a" gives ".".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

mode_t ModeWithAttributes(mode_t current, DWORD attributes) {
    // Only the owner's write bit moves: 0644 becomes 0444 when read-only is set, and 0444 becomes
    // 0644 when it is clear.
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (current & ~S_IWUSR) : (current | S_IWUSR);
}

int OpenFlags(DWORD access, DWORD disposition) {
    // The descriptor is not inherited by programs the process executes, and opening a terminal
    // does not make it the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY;
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    // With neither right requested the file is opened for reading, since POSIX has no mode without
    // access.
    flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        // OPEN_EXISTING adds nothing: a missing file makes the open fail.
        default:
            break;
    }
    return flags;
}

}  // namespace

DWORD AttributesFromMode(mode_t mode, std::string_view name) {
    DWORD attributes = 0;
    // The permission bits of a link say nothing about its target, so neither the folder nor the
    // read-only bit is derived from them.
    if (S_ISLNK(mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    } else {
        if (S_ISDIR(mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
        if ((mode & S_IWUSR) == 0) {
            attributes |= FILE_ATTRIBUTE_READONLY;
        }
    }
    // A leading dot hides an entry, as in ".config"; the special names "." and ".." are left out.
    if (name.size() > 1 && name.front() == '.' && name != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    // FILE_ATTRIBUTE_NORMAL stands only alone, when no other bit applies.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

std::string Utf8FromWidePath(const char16_t* path) {
    if (path == nullptr || *path == 0) {
        return std::string();
    }
    // A length of -1 makes the count include the terminator, which the resize below drops again:
    // "ab" measures 3 and ends with size 2.
    const int measured = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (measured <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(measured), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, text.data(), measured, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(measured - 1));
    return text;
}

DWORD PathErrorFromErrno(int errnoValue, const std::string& utf8Path) {
    const DWORD code = Win32ErrorFromErrno(errnoValue);
    // Only the "not found" code is ambiguous; other codes go back as the table gives them.
    if (code != ERROR_FILE_NOT_FOUND || utf8Path.empty()) {
        return code;
    }
    struct stat folder {};
    const std::string parent = ParentFolder(utf8Path);
    // For "/tmp/x/y" without a folder "/tmp/x" the answer is 3; if that folder exists, it stays 2.
    if (StatPath(parent, &folder, 0) != 0 || !S_ISDIR(folder.st_mode)) {
        return ERROR_PATH_NOT_FOUND;
    }
    return code;
}

BOOL PathFileExistsW(LPCWSTR path) {
    const std::string target = Utf8FromWidePath(path);
    struct stat info {};
    if (StatPath(target, &info, 0) != 0) {
        return FailFromErrno(target);
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    const std::string target = Utf8FromWidePath(path);
    struct stat info {};
    if (StatPath(target, &info, 0) != 0) {
        FailFromErrno(target);
        return INVALID_FILE_ATTRIBUTES;
    }
    // The mode is that of a link's target, but the hidden bit follows the name in the given path.
    return AttributesFromMode(info.st_mode, LastComponent(target));
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    const std::string target = Utf8FromWidePath(path);
    const CPathAt at(target);
    struct stat info {};
    if (!Reached(at) || ::fstatat(at.Folder(), at.Rest(), &info, 0) != 0) {
        return FailFromErrno(target);
    }
    // Drops the file type and keeps the permission, set-id and sticky bits, so the chmod writes
    // those back.
    const mode_t current = info.st_mode & 07777;
    const mode_t wanted = ModeWithAttributes(current, attributes);
    // No chmod is made when nothing changes, so the call then succeeds even on a file the process
    // does not own.
    if (wanted != current && ::fchmodat(at.Folder(), at.Rest(), wanted, 0) != 0) {
        return FailFromErrno(target);
    }
    return TRUE;
}

BOOL SetEntryAttributesW(LPCWSTR path, DWORD attributes) {
    const std::string target = Utf8FromWidePath(path);
    const CPathAt at(target);
    struct stat info {};
    if (!Reached(at) || ::fstatat(at.Folder(), at.Rest(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return FailFromErrno(target);
    }
    if (S_ISLNK(info.st_mode)) {
        return TRUE;
    }
    const mode_t current = info.st_mode & 07777;
    const mode_t wanted = ModeWithAttributes(current, attributes);
    if (wanted == current) {
        return TRUE;
    }
    // Between the lstat and the chmod the entry may have been swapped for a link: the change is
    // made without following, and a target outside is never touched.
    if (::fchmodat(at.Folder(), at.Rest(), wanted, AT_SYMLINK_NOFOLLOW) == 0) {
        return TRUE;
    }
    if (errno != ENOTSUP) {  // EOPNOTSUPP on Linux, the same value
        return FailFromErrno(target);
    }
    // No-follow chmod needs /proc; without it, check once more that no link stands there.
    if (::fstatat(at.Folder(), at.Rest(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return FailFromErrno(target);
    }
    if (S_ISLNK(info.st_mode)) {
        return TRUE;
    }
    if (::fchmodat(at.Folder(), at.Rest(), wanted, 0) != 0) {
        return FailFromErrno(target);
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    const std::string target = Utf8FromWidePath(path);
    const CPathAt at(target);
    // Without AT_REMOVEDIR, unlinkat refuses folders and removes a link itself, not its target.
    if (!Reached(at) || ::unlinkat(at.Folder(), at.Rest(), 0) != 0) {
        return FailFromErrno(target);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    const std::string target = Utf8FromWidePath(path);
    const CPathAt at(target);
    if (!Reached(at)) {
        return FailFromErrno(target);
    }
    struct stat info {};
    // rmdir would take "link/" through the link; a link is never a folder to us.
    if (::fstatat(at.Folder(), at.Rest(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
        return FailWith(ERROR_DIRECTORY);
    }
    // If the stat above failed, this call meets the entry again and supplies the error. A folder
    // that is not empty fails here too.
    if (::unlinkat(at.Folder(), at.Rest(), AT_REMOVEDIR) != 0) {
        return FailFromErrno(target);
    }
    return TRUE;
}

// The source is left at -1, so its destructor has nothing to close.
CFileHandle::CFileHandle(CFileHandle&& other) noexcept
    : m_nDescriptor(std::exchange(other.m_nDescriptor, -1)) {}

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept {
    // Moving onto itself would otherwise close the very descriptor to be kept.
    if (this != &other) {
        Close();
        m_nDescriptor = std::exchange(other.m_nDescriptor, -1);
    }
    return *this;
}

CFileHandle::~CFileHandle() {
    Close();
}

void CFileHandle::Close() noexcept {
    // Descriptor 0 is valid, so only negative values mean closed. The reset to -1 makes repeated
    // calls harmless, including the one from the destructor.
    if (m_nDescriptor >= 0) {
        ::close(m_nDescriptor);
        m_nDescriptor = -1;
    }
}

CFileHandle CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, DWORD disposition,
                        DWORD /*attributes*/) {
    const std::string target = Utf8FromWidePath(path);
    // The dispositions are consecutive from 1 to 4, so 0 or 5 is refused. An empty path is
    // reported first, whatever the disposition.
    if (target.empty() || disposition < CREATE_NEW || disposition > OPEN_ALWAYS) {
        SetLastError(target.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return CFileHandle();
    }
    const CPathAt at(target);
    if (!Reached(at)) {
        FailFromErrno(target);
        return CFileHandle();
    }
    const bool writing = (access & GENERIC_WRITE) != 0;
    // The kernel lets root write to a file without write permission, so the owner's bit is tested
    // here. This has to precede the open, because CREATE_ALWAYS would already have truncated the
    // file. A failed stat is no error yet: the file may be about to be created.
    if (writing) {
        struct stat info {};
        if (::fstatat(at.Folder(), at.Rest(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & S_IWUSR) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return CFileHandle();
        }
    }
    // Non-blocking so that a FIFO in the way cannot stall the open; cleared again below.
    CFileHandle file(
        ::openat(at.Folder(), at.Rest(), OpenFlags(access, disposition) | O_NONBLOCK, 0666));
    if (!file.IsValid()) {
        FailFromErrno(target);
        return file;
    }
    struct stat opened {};
    // POSIX opens a folder for reading without complaint, so the type is checked on the
    // descriptor, which is certain to be what was opened.
    if (::fstat(file.Descriptor(), &opened) != 0 || S_ISDIR(opened.st_mode)) {
        // As on Windows, a folder is not a file to open.
        file.Close();
        SetLastError(ERROR_ACCESS_DENIED);
        return file;
    }
    const int statusFlags = ::fcntl(file.Descriptor(), F_GETFL);
    if (statusFlags >= 0) {
        ::fcntl(file.Descriptor(), F_SETFL, statusFlags & ~O_NONBLOCK);
    }
    // LOCK_NB reports a held lock at once instead of waiting. A nonzero share mode takes no lock
    // and does not look for one, so such an open succeeds beside an exclusive holder.
    if (shareMode == 0 && ::flock(file.Descriptor(), LOCK_EX | LOCK_NB) != 0) {
        // The code is worked out before Close, which may change errno.
        const DWORD code =
            errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : PathErrorFromErrno(errno, target);
        file.Close();
        SetLastError(code);
    }
    return file;
}

BOOL GetFileSizeEx(const CFileHandle& file, std::uint64_t* size) {
    // When both are wrong, the null pointer is the one reported.
    if (size == nullptr || !file.IsValid()) {
        return FailWith(size == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    }
    struct stat info {};
    if (::fstat(file.Descriptor(), &info) != 0) {
        // There is no path to look at here, so the plain errno table decides.
        return FailWith(Win32ErrorFromErrno(errno));
    }
    *size = static_cast<std::uint64_t>(info.st_size);
    return TRUE;
}

BOOL GetFileStatus(LPCWSTR path, CFileStatus* status) {
    if (status == nullptr) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    const std::string target = Utf8FromWidePath(path);
    struct stat info {};
    if (StatPath(target, &info, 0) != 0) {
        return FailFromErrno(target);
    }
    // Filling starts only after the stat succeeded. The times keep whole seconds, and the
    // nanosecond part is dropped.
    status->m_ctime = CTime(static_cast<std::int64_t>(info.st_ctim.tv_sec));
    status->m_atime = CTime(static_cast<std::int64_t>(info.st_atim.tv_sec));
    status->m_mtime = CTime(static_cast<std::int64_t>(info.st_mtim.tv_sec));
    status->m_size = static_cast<std::uint64_t>(info.st_size);
    status->m_attribute = AttributesFromMode(info.st_mode, LastComponent(target));
    return TRUE;
}

}  // namespace platform
