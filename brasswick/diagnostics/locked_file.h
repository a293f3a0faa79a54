// SPDX-License-Identifier: MIT
#pragma once
// CLockedFile: a file opened for writing and held under an exclusive advisory lock (flock) for
// as long as the object holds it: the stand-in for an open that allows no sharing. Every
// failure gives the Win32 code of the failing call (a missing folder on the way: 3,
// ERROR_PATH_NOT_FOUND, as Windows opens report it); another holder of the lock gives
// ERROR_SHARING_VIOLATION (32) at once, without waiting.

#include <cstdint>

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace brasswick_internal {

class CLockedFile {
  public:
    CLockedFile() = default;
    CLockedFile(const CLockedFile&) = delete;
    CLockedFile& operator=(const CLockedFile&) = delete;
    ~CLockedFile();

    // Opens `path` (UTF-16, written to the file system as UTF-8, of any length) for writing,
    // creating it when missing (mode 0666 less the umask) and keeping its content, then takes
    // the lock.
    [[nodiscard]] DWORD Open(const CStringW& path);
    [[nodiscard]] DWORD GetSize(std::uint64_t* size) const;
    [[nodiscard]] DWORD SeekToStart() const;
    [[nodiscard]] DWORD SeekToEnd() const;
    // Cuts the file at the current position.
    [[nodiscard]] DWORD Truncate() const;
    // Writes all `length` bytes, continuing after partial writes; bytes written before a failure
    // stay.
    [[nodiscard]] DWORD WriteAll(const void* data, std::uint64_t length) const;
    // Releases the lock and closes; the status of the close (0 when nothing is open).
    [[nodiscard]] DWORD Close();

  private:
    int m_hFile = -1;
};

}  // namespace brasswick_internal
