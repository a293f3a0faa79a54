// SPDX-License-Identifier: MIT
#pragma once
// Directory searches in the manner of FindFirstFileW / FindNextFileW / FindClose and the
// framework's CFileFind, over POSIX directory streams.
//
// A pattern is a folder, "/", and a name pattern in which "*" stands for any run of characters
// and "?" for one; as on Windows, a trailing ".*" also matches names without that dot, so "*.*"
// matches every entry. Names are matched as they are on disk (case-sensitive, like the file
// system). "." and ".." are yielded like any entry, as Windows does; the order is the file
// system's. The folder may lie at a path of any length.
//
// Entries are described as themselves, never through a link: a symbolic link carries
// FILE_ATTRIBUTE_REPARSE_POINT, never the directory bit, and its own size. Failures set the last
// error: 3 when the folder is missing or not a folder, 2 when no entry matches, 18
// (ERROR_NO_MORE_FILES) at the end of a search, or the errno table's code.

#include <cstdint>
#include <memory>

#include "platform/cstring.h"
#include "platform/file_api.h"
#include "platform/win_types.h"

namespace platform {

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    // A Linux name has at most 255 bytes, so it always fits with its terminator.
    char16_t cFileName[260];
};

// Search flag: the search folder is not entered when it is itself a symbolic link (the search
// then fails with 3). Walks that must stay inside their tree use it.
constexpr DWORD FIND_FOLDER_NO_FOLLOW = 0x1;

struct CFindSearch;
// An open search; null stands for a search that could not start (Windows: INVALID_HANDLE_VALUE).
using HFIND = CFindSearch*;

// Starts a search and fills *data with the first match; null with the last error on failure.
PLATFORM_API HFIND FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data, DWORD flags = 0);
// The next match into *data; FALSE with the last error (18 at the end) otherwise.
PLATFORM_API BOOL FindNextFileW(HFIND search, WIN32_FIND_DATAW* data);
PLATFORM_API BOOL FindClose(HFIND search);

// Describes the one entry at `path` as a search would (no wildcards: a name with "*" in it is
// itself; a link is described as itself). FALSE with the last error (2 or 3) otherwise.
PLATFORM_API BOOL GetEntryData(LPCWSTR path, WIN32_FIND_DATAW* data);

// Closes a search when it goes out of scope.
struct CFindCloser {
    void operator()(CFindSearch* search) const noexcept { FindClose(search); }
};
using CFindHandle = std::unique_ptr<CFindSearch, CFindCloser>;

// CFileFind: FindFile starts a search; each FindNextFile makes the next entry current and returns
// FALSE when that entry is the last one (so "while (working) { working = FindNextFile(); ... }"
// visits every entry). The search is closed by Close or the destructor.
class PLATFORM_API CFileFind {
  public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    ~CFileFind() = default;

    // FALSE with the last error when the search cannot start.
    BOOL FindFile(LPCWSTR pattern, DWORD flags = 0);
    BOOL FindNextFile();
    void Close();

    BOOL IsDots() const;
    BOOL IsDirectory() const;
    DWORD GetAttributes() const { return m_current.dwFileAttributes; }
    std::uint64_t GetLength() const;
    CStringW GetFileName() const { return CStringW(m_current.cFileName); }
    // The folder of the pattern, "/", and the entry's name.
    CStringW GetFilePath() const;

  private:
    CFindHandle m_hSearch;
    CStringW m_strRoot;
    WIN32_FIND_DATAW m_current{};
    WIN32_FIND_DATAW m_next{};
    bool m_bHaveNext = false;
};

}  // namespace platform
