// SPDX-License-Identifier: MIT
#include "platform/file_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/long_path.h"
#include "platform/win_error.h"

namespace platform {

// Lists the entries of a folder that match a wildcard pattern, in the manner of the Win32 find
// calls, over readdir. FindFirstFileW splits the pattern at its last slash, opens the folder and
// puts it into a CFindSearch, which owns the directory stream until FindClose deletes it;
// NextMatch then serves the first and the later calls alike. CFileFind reads one entry ahead, so
// after FindFile the accessors describe the first match only once FindNextFile has moved it into
// place. GetEntryData fills the same record for a single path.
struct CFindSearch {
    DIR* m_hDirectory = nullptr;
    std::u16string m_strNamePattern;

    ~CFindSearch() {
        if (m_hDirectory != nullptr) {
            ::closedir(m_hDirectory);
        }
    }
};

namespace {

// "*" any run, "?" one unit, everything else itself.
bool MatchesWildcards(std::u16string_view pattern, std::u16string_view name) {
    // Only the latest star is remembered. On a mismatch it takes one unit more and matching
    // restarts behind it: for "*ab" and "aab", b fails against the second a, the star takes the
    // first a, and "ab" fits the rest. Units are compared exactly, so case counts.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::u16string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

// "*.*" fails on "Makefile" for want of a dot, then matches as "*".
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    if (MatchesWildcards(pattern, name)) {
        return true;
    }
    // Windows lets "name.*" (and so "*.*") match a name without an extension.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
           MatchesWildcards(pattern.substr(0, pattern.size() - 2), name);
}

void FillEntry(const char16_t* name, const struct stat& info, std::string_view utf8Name,
               WIN32_FIND_DATAW* data) {
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesFromMode(info.st_mode, utf8Name);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // Copies the terminator too and checks no bound: the name must fit cFileName, which both
    // callers ensure by a buffer of that very size.
    std::char_traits<char16_t>::copy(data->cFileName, name,
                                     std::char_traits<char16_t>::length(name) + 1);
}

// Reads on to the next entry matching the search's name pattern.
BOOL NextMatch(CFindSearch* search, WIN32_FIND_DATAW* data) {
    char16_t name[sizeof(WIN32_FIND_DATAW::cFileName) / sizeof(char16_t)];
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared first.
        errno = 0;
        const dirent* entry = ::readdir(search->m_hDirectory);
        if (entry == nullptr) {
            SetLastError(errno == 0 ? ERROR_NO_MORE_FILES : Win32ErrorFromErrno(errno));
            return FALSE;
        }
        const int units = MultiByteToWideChar(CP_UTF8, 0, entry->d_name, -1, name,
                                              static_cast<int>(std::size(name)));
        if (units <= 0 || !MatchesPattern(search->m_strNamePattern, name)) {
            continue;
        }
        struct stat info {};
        // Looks the name up relative to the open folder, so the path's length plays no part, and
        // describes a link itself.
        if (::fstatat(::dirfd(search->m_hDirectory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) !=
            0) {
            continue;  // gone since it was listed
        }
        FillEntry(name, info, entry->d_name, data);
        return TRUE;
    }
}

}  // namespace

HFIND FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data, DWORD flags) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string_view text(pattern);
    // "/a/b*" gives folder "/a" and pattern "b*"; "b*" alone searches "."; "/b*" searches "/".
    const std::size_t slash = text.rfind(u'/');
    std::u16string folder = slash == std::u16string_view::npos ? std::u16string(u".")
                            : slash == 0                       ? std::u16string(u"/")
                                         : std::u16string(text.substr(0, slash));
    // Without its trailing separators the folder's last component is the one not to follow.
    while (folder.size() > 1 && folder.back() == u'/') {
        folder.pop_back();
    }
    const std::string utf8Folder = Utf8FromWidePath(folder.c_str());
    int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if ((flags & FIND_FOLDER_NO_FOLLOW) != 0) {
        openFlags |= O_NOFOLLOW;
    }
    const int descriptor = OpenPath(utf8Folder, openFlags);
    if (descriptor < 0) {
        const int error = errno;
        // Unlike a missing entry, a missing folder is 3 here; a link refused through O_NOFOLLOW
        // gets the same code.
        SetLastError(error == ENOENT || error == ENOTDIR || error == ELOOP
                         ? ERROR_PATH_NOT_FOUND
                         : Win32ErrorFromErrno(error));
        return nullptr;
    }
    CFindHandle search(new CFindSearch);
    search->m_hDirectory = ::fdopendir(descriptor);
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    if (search->m_hDirectory == nullptr) {
        SetLastError(Win32ErrorFromErrno(errno));
        ::close(descriptor);
        return nullptr;
    }
    search->m_strNamePattern = slash == std::u16string_view::npos
                                   ? std::u16string(text)
                                   : std::u16string(text.substr(slash + 1));
    if (!NextMatch(search.get(), data)) {
        // Running out before the first match means nothing was found: 2 instead of the code for
        // the end of a listing.
        if (GetLastError() == ERROR_NO_MORE_FILES) {
            SetLastError(ERROR_FILE_NOT_FOUND);
        }
        return nullptr;
    }
    return search.release();
}

BOOL FindNextFileW(HFIND search, WIN32_FIND_DATAW* data) {
    if (search == nullptr || data == nullptr) {
        SetLastError(search == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return NextMatch(search, data);
}

BOOL FindClose(HFIND search) {
    if (search == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return TRUE;
}

BOOL GetEntryData(LPCWSTR path, WIN32_FIND_DATAW* data) {
    if (path == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string target = Utf8FromWidePath(path);
    struct stat info {};
    if (StatPath(target, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastError(PathErrorFromErrno(errno, target));
        return FALSE;
    }
    std::string_view utf8Name(target);
    while (utf8Name.size() > 1 && utf8Name.back() == '/') {
        utf8Name.remove_suffix(1);
    }
    // "/a/b//" is down to "/a/b" here and yields "b"; "/" alone keeps its slash as its name.
    // AttributesFromMode needs the bare name for the hidden bit.
    if (const std::size_t slash = utf8Name.rfind('/');
        slash != std::string_view::npos && utf8Name.size() > 1) {
        utf8Name.remove_prefix(slash + 1);
    }
    const std::string nameText(utf8Name);
    char16_t name[sizeof(WIN32_FIND_DATAW::cFileName) / sizeof(char16_t)];
    if (MultiByteToWideChar(CP_UTF8, 0, nameText.c_str(), -1, name,
                            static_cast<int>(std::size(name))) <= 0) {
        name[0] = 0;
    }
    FillEntry(name, info, utf8Name, data);
    return TRUE;
}

BOOL CFileFind::FindFile(LPCWSTR pattern, DWORD flags) {
    Close();
    WIN32_FIND_DATAW first{};
    m_hSearch.reset(FindFirstFileW(pattern, &first, flags));
    if (!m_hSearch) {
        return FALSE;
    }
    const std::u16string_view text(pattern);
    const std::size_t slash = text.rfind(u'/');
    m_strRoot = slash == std::u16string_view::npos
                    ? CStringW()
                    : CStringW(std::u16string(text.substr(0, slash + 1)));
    m_next = first;
    m_bHaveNext = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (!m_bHaveNext) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    m_current = m_next;
    // FALSE from here means that no further entry was read, not that there is none now: m_current
    // has just been filled, so a caller must use it before stopping. With a single match the first
    // call already returns FALSE.
    m_bHaveNext = FindNextFileW(m_hSearch.get(), &m_next) != FALSE;
    return m_bHaveNext ? TRUE : FALSE;
}

void CFileFind::Close() {
    m_hSearch.reset();
    m_bHaveNext = false;
    m_strRoot.Empty();
}

BOOL CFileFind::IsDots() const {
    const std::u16string_view name(m_current.cFileName);
    return name == u"." || name == u"..";
}

BOOL CFileFind::IsDirectory() const {
    return (m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t CFileFind::GetLength() const {
    // The cast comes before the shift, as a 32-bit value can't be shifted by 32. High 1 and low 7
    // give 4294967303.
    return (static_cast<std::uint64_t>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

CStringW CFileFind::GetFilePath() const {
    return m_strRoot + m_current.cFileName;
}

}  // namespace platform
