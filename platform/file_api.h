// SPDX-License-Identifier: MIT
#pragma once
// File helpers in the manner of the Win32 file calls our library is written against
// (PathFileExistsW, GetFileAttributesW / SetFileAttributesW, CreateFileW, DeleteFileW,
// RemoveDirectoryW, CFile::GetStatus), over POSIX.
//
// Wide paths are UTF-16 and reach the file system as UTF-8, whatever their length (beyond the
// system's limit through their folders, platform/long_path.h). Failures set the thread's last error
// to the Win32 code of the errno table (platform/win_error.h), with one Windows distinction kept
// on purpose: a missing entry is 2 (ERROR_FILE_NOT_FOUND) when its folder exists and 3
// (ERROR_PATH_NOT_FOUND) when a folder on the way is missing.
// Attribute bits and their Linux meaning: platform/file_attributes.h.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/time_class.h"
#include "platform/win_types.h"

namespace platform {

// The attribute bits of an entry named `name` (its last path component) with the given stat mode;
// a symbolic link is reported by FILE_ATTRIBUTE_REPARSE_POINT and never as a folder.
PLATFORM_API DWORD AttributesFromMode(mode_t mode, std::string_view name);

// The UTF-8 form of a wide path (unpaired surrogates become U+FFFD); empty for null.
PLATFORM_API std::string Utf8FromWidePath(const char16_t* path);

// The Win32 code for a failed call on `utf8Path`: the errno table, with ENOENT told apart into 2
// (the folder exists) and 3 (a folder on the way is missing).
PLATFORM_API DWORD PathErrorFromErrno(int errnoValue, const std::string& utf8Path);

// TRUE when something exists at the path (symbolic links are followed); FALSE with the last
// error set otherwise.
PLATFORM_API BOOL PathFileExistsW(LPCWSTR path);

// The attribute bits of what the path names (links followed), or INVALID_FILE_ATTRIBUTES with
// the last error set.
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);

// Applies the read-only bit of `attributes` to what the path names (links followed, as
// GetFileAttributesW reads it): set, the owner's write permission is taken away; clear
// (FILE_ATTRIBUTE_NORMAL included), it is given. The other bits have no Linux meaning and are
// ignored. FALSE with the last error set on failure.
PLATFORM_API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
// The same for the entry itself, for walks that must stay inside their tree: a symbolic link is
// left alone (links carry no permissions of their own), so its target is never touched, also
// when the entry is swapped for a link during the call.
PLATFORM_API BOOL SetEntryAttributesW(LPCWSTR path, DWORD attributes);

// DeleteFileW: removes a file or a symbolic link (never a folder). RemoveDirectoryW: removes an
// empty folder (never a link to one). FALSE with the last error set on failure.
PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;

// An open file from CreateFileW; closed (and its lock released) when the object goes.
class PLATFORM_API CFileHandle {
  public:
    CFileHandle() noexcept = default;
    explicit CFileHandle(int descriptor) noexcept : m_nDescriptor(descriptor) {}
    CFileHandle(CFileHandle&& other) noexcept;
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    ~CFileHandle();

    bool IsValid() const noexcept { return m_nDescriptor >= 0; }
    int Descriptor() const noexcept { return m_nDescriptor; }
    void Close() noexcept;

  private:
    int m_nDescriptor = -1;
};

// CreateFileW: opens `path` for GENERIC_READ and/or GENERIC_WRITE with one of the dispositions
// above. Share mode 0 ("shared with nobody") takes an exclusive advisory lock (flock) for as long
// as the handle lives; another holder of such a lock makes the open fail with 32
// (ERROR_SHARING_VIOLATION). As on Windows, write access to a read-only file is refused with 5,
// whoever asks. An invalid handle with the last error set on failure.
[[nodiscard]] PLATFORM_API CFileHandle CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode,
                                                   DWORD disposition, DWORD attributes);

// GetFileSizeEx: the whole 64-bit size of an open file; FALSE with the last error set.
PLATFORM_API BOOL GetFileSizeEx(const CFileHandle& file, std::uint64_t* size);

// What CFile::GetStatus reports of a path (links followed).
struct CFileStatus {
    CTime m_ctime;  // last status change
    CTime m_atime;
    CTime m_mtime;
    std::uint64_t m_size = 0;
    DWORD m_attribute = 0;
};

// CFile::GetStatus: fills *status and returns TRUE; FALSE with the last error set, *status
// untouched.
PLATFORM_API BOOL GetFileStatus(LPCWSTR path, CFileStatus* status);

}  // namespace platform
