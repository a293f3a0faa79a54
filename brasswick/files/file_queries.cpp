// SPDX-License-Identifier: MIT
// One question per function about a path; the status says whether the file system answered.

#include <ctime>
#include <new>
#include <string>

#include "brasswick.h"
#include "entry_search.h"
#include "platform/file_api.h"
#include "platform/file_find.h"

using brasswick_internal::IsDotsName;
using brasswick_internal::SearchEntries;

using platform::CFileHandle;
using platform::CFileStatus;
using platform::CreateFileW;
using platform::GENERIC_READ;
using platform::GENERIC_WRITE;
using platform::GetFileAttributesW;
using platform::GetFileSizeEx;
using platform::GetFileStatus;
using platform::OPEN_ALWAYS;
using platform::OPEN_EXISTING;
using platform::PathFileExistsW;
using platform::SetFileAttributesW;
using platform::WIN32_FIND_DATAW;

namespace {

// Runs a query that may allocate; an allocation failure is status 14 with the default answer.
template <typename Query>
DWORD Answer(bool* answer, bool fallback, Query query) {
    try {
        // The query writes *answer itself on its normal paths; the fallback only replaces it when
        // an allocation throws, so the caller's variable is set either way.
        return query();
    } catch (const std::bad_alloc&) {
        *answer = fallback;
        return ERROR_OUTOFMEMORY;
    }
}

}  // namespace

// A folder counts as existing too. When the answer is false the status tells why: 2 for a missing
// name, 3 for a missing folder on the way.
DWORD GetIsFileExist(const char16_t* path, bool* answer) {
    if (path == nullptr || answer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Answer(answer, false, [&]() -> DWORD {
        *answer = PathFileExistsW(path) != FALSE;
        return *answer ? ERROR_SUCCESS : GetLastError();
    });
}

// An existing file is a successful "no": status 0 with false. A nonzero status means the
// attributes could not be read.
DWORD GetIsDirectory(const char16_t* path, bool* answer) {
    if (path == nullptr || answer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Answer(answer, false, [&]() -> DWORD {
        const DWORD attributes = GetFileAttributesW(path);
        // This test must come before the bit test: the failure value has all bits set and would
        // otherwise read as a folder.
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            *answer = false;
            return GetLastError();
        }
        *answer = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return ERROR_SUCCESS;
    });
}

// A failed search also answers true, so true means an empty folder only together with status 0.
DWORD GetIsDirectoryEmpty(const char16_t* path, bool* answer) {
    if (path == nullptr || answer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Answer(answer, true, [&]() -> DWORD {
        std::u16string pattern(path);
        if (pattern.empty() || pattern.back() != u'/') {
            pattern += u'/';
        }
        pattern += u'*';
        bool empty = true;
        // Dots names keep the search going and the first real name stops it. A stopped search
        // still returns 0, so a folder with entries gives status 0 and false.
        const DWORD status = SearchEntries(pattern, 0, [&](const WIN32_FIND_DATAW& entry) {
            empty = IsDotsName(entry.cFileName);
            return empty;
        });
        *answer = status != ERROR_SUCCESS || empty;
        return status;
    });
}

// As with folders, a failure answers true; a missing file gives status 2 and true.
DWORD GetIsFileEmpty(const char16_t* path, bool* answer) {
    if (path == nullptr || answer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Answer(answer, true, [&]() -> DWORD {
        const CFileHandle file =
            CreateFileW(path, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (!file.IsValid()) {
            *answer = true;
            return GetLastError();
        }
        // The full 64-bit size matters: 4 GiB has 32 zero low bits and would look empty if cut to
        // them.
        std::uint64_t size = 0;
        if (!GetFileSizeEx(file, &size)) {
            *answer = true;
            return GetLastError();
        }
        *answer = size == 0;
        return ERROR_SUCCESS;
    });
}

// This question has a side effect: OPEN_ALWAYS creates a missing file, which stays behind with 0
// bytes. Existing content is kept.
DWORD GetIsFileWritable(const char16_t* path, bool* answer) {
    if (path == nullptr || answer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Answer(answer, false, [&]() -> DWORD {
        const CFileHandle file =
            CreateFileW(path, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        *answer = file.IsValid();
        return *answer ? ERROR_SUCCESS : GetLastError();
    });
}

DWORD File_RemoveAttribute(const char16_t* path, DWORD attributes) {
    if (path == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        const DWORD current = GetFileAttributesW(path);
        if (current == INVALID_FILE_ATTRIBUTES) {
            return GetLastError();
        }
        // With none of the given bits set there is nothing to clear, so the file is not written to
        // and the call succeeds.
        if ((current & attributes) == 0) {
            return ERROR_SUCCESS;
        }
        return SetFileAttributesW(path, current & ~attributes) ? ERROR_SUCCESS : GetLastError();
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

// Both outputs are assigned only at the end, so a rejected argument or a failed allocation before
// that leaves them as they were.
DWORD GetFileModifyTime(CStringW path, CStringW* timeText, CTime* modifyTime) {
    if (path.IsEmpty() || timeText == nullptr || modifyTime == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        // An unreadable status leaves the record as cleared: the time is then 0.
        CFileStatus status;
        // The result is not checked: a missing file still returns status 0, with time 0 and the
        // text for that moment.
        GetFileStatus(path, &status);
        const CTime modified = status.m_mtime;

        CStringW text;
        struct tm fields {};
        char rendered[64];
        // If the conversion to local time fails, the text stays empty while the time is still
        // delivered.
        if (Localtime64(modified.GetTime(), &fields)) {
            const std::size_t length =
                std::strftime(rendered, sizeof rendered, "%Y/%m/%d/ %H:%M", &fields);
            for (std::size_t i = 0; i < length; ++i) {
                // Going through unsigned char keeps a byte above 127 from being sign-extended into
                // a different 16-bit unit.
                text += static_cast<char16_t>(static_cast<unsigned char>(rendered[i]));
            }
        }
        *timeText = std::move(text);
        *modifyTime = modified;
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}
