// SPDX-License-Identifier: MIT
#include "diagnostics/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "brasswick.h"
#include "platform/file_api.h"
#include "platform/long_path.h"

using platform::OpenPath;
using platform::PathErrorFromErrno;

namespace brasswick_internal {
namespace {

// One write call never asks for more than this; larger lengths are written in turns.
constexpr std::uint64_t kLargestWrite = 1u << 30;

DWORD LastErrno() {
    const DWORD code = Win32ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

}  // namespace

CLockedFile::~CLockedFile() {
    static_cast<void>(Close());
}

DWORD CLockedFile::Open(const CStringW& path) {
    static_cast<void>(Close());
    CStringA name;
    const DWORD converted = WideCharToUTF8String(path.GetString(), &name);
    if (converted != ERROR_SUCCESS) {
        return converted;
    }
    if (name.IsEmpty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return ERROR_PATH_NOT_FOUND;
    }
    // No O_TRUNC here: the content belongs to whoever holds the lock, so nothing changes before
    // the lock is ours.
    const int fd = OpenPath(name.Str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A missing folder on the way is 3, as the file queries report it.
        const DWORD code = PathErrorFromErrno(errno, name.Str());
        SetLastError(code);
        return code;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const DWORD code = errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : LastErrno();
        SetLastError(code);
        ::close(fd);
        return code;
    }
    m_hFile = fd;
    return ERROR_SUCCESS;
}

DWORD CLockedFile::GetSize(std::uint64_t* size) const {
    struct stat status {};
    if (::fstat(m_hFile, &status) != 0) {
        return LastErrno();
    }
    *size = static_cast<std::uint64_t>(status.st_size);
    return ERROR_SUCCESS;
}

DWORD CLockedFile::SeekToStart() const {
    return ::lseek(m_hFile, 0, SEEK_SET) < 0 ? LastErrno() : ERROR_SUCCESS;
}

DWORD CLockedFile::SeekToEnd() const {
    return ::lseek(m_hFile, 0, SEEK_END) < 0 ? LastErrno() : ERROR_SUCCESS;
}

DWORD CLockedFile::Truncate() const {
    const off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(m_hFile, at) != 0) {
        return LastErrno();
    }
    return ERROR_SUCCESS;
}

DWORD CLockedFile::WriteAll(const void* data, std::uint64_t length) const {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written =
            ::write(m_hFile, bytes, static_cast<std::size_t>(std::min(length, kLargestWrite)));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastErrno();
        }
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return ERROR_WRITE_FAULT;
        }
        bytes += written;
        length -= static_cast<std::uint64_t>(written);
    }
    return ERROR_SUCCESS;
}

DWORD CLockedFile::Close() {
    if (m_hFile < 0) {
        return ERROR_SUCCESS;
    }
    // Closing the last descriptor of the open file releases the lock with it.
    const int fd = m_hFile;
    m_hFile = -1;
    return ::close(fd) != 0 ? LastErrno() : ERROR_SUCCESS;
}

}  // namespace brasswick_internal
