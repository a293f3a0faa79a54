// SPDX-License-Identifier: MIT
// Folder-size totals: an exact 64-bit count with a status, and a floating-point count without.

#include <new>
#include <string>

#include "brasswick.h"
#include "entry_search.h"
#include "platform/file_find.h"

using brasswick_internal::IsDotsName;
using brasswick_internal::SearchEntries;

using platform::CFileFind;
using platform::FIND_FOLDER_NO_FOLLOW;
using platform::GetEntryData;
using platform::PathFileExistsW;
using platform::WIN32_FIND_DATAW;

namespace {

std::uint64_t EntrySize(const WIN32_FIND_DATAW& entry) {
    return (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

std::u16string WithSeparator(const char16_t* path) {
    std::u16string folder(path);
    if (folder.empty() || folder.back() != u'/') {
        folder += u'/';
    }
    return folder;
}

// A subfolder that refuses the walk, or that went away (or became a link) since it was listed,
// is left out of the total: that is the folder's state, not a failure to measure it.
bool IsLeftOut(DWORD status) {
    return status == ERROR_ACCESS_DENIED || status == ERROR_FILE_NOT_FOUND ||
           status == ERROR_PATH_NOT_FOUND;
}

DWORD AddDirectorySize(const char16_t* path, DWORD searchFlags, std::uint64_t* total) {
    *total = 0;
    DWORD unmeasured = ERROR_SUCCESS;
    const std::u16string folder = WithSeparator(path);
    const DWORD status =
        SearchEntries(folder + u"*", searchFlags, [&](const WIN32_FIND_DATAW& entry) {
            if (IsDotsName(entry.cFileName)) {
                return true;
            }
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                *total += EntrySize(entry);
                return true;
            }
            std::uint64_t below = 0;
            const std::u16string subfolder = folder + entry.cFileName;
            const DWORD belowStatus =
                AddDirectorySize(subfolder.c_str(), FIND_FOLDER_NO_FOLLOW, &below);
            // Any other failure below leaves a size that was not measured: the walk still counts
            // the rest, and the first such failure is its status.
            *total += below;
            if (belowStatus != ERROR_SUCCESS && !IsLeftOut(belowStatus) &&
                unmeasured == ERROR_SUCCESS) {
                unmeasured = belowStatus;
            }
            return true;
        });
    return status != ERROR_SUCCESS ? status : unmeasured;
}

// Adds into `sum` as it goes, so that a walk cut short still delivers what it reached.
void AddDirSize(const std::u16string& folder, DWORD searchFlags, double& sum) {
    CFileFind finder;
    const std::u16string pattern = folder + u"/*.*";
    if (!finder.FindFile(pattern.c_str(), searchFlags)) {
        return;
    }
    for (BOOL working = TRUE; working;) {
        working = finder.FindNextFile();
        const CStringW full = finder.GetFilePath();
        if (!finder.IsDirectory()) {
            WIN32_FIND_DATAW entry{};
            if (GetEntryData(full, &entry)) {
                sum += static_cast<double>(EntrySize(entry));
            }
        } else if (!finder.IsDots()) {
            AddDirSize(full.Str(), FIND_FOLDER_NO_FOLLOW, sum);
        }
    }
}

}  // namespace

DWORD GetDirectorySize(const char16_t* path, std::uint64_t* size) {
    if (path == nullptr || *path == 0 || size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::uint64_t total = 0;
    DWORD status = ERROR_SUCCESS;
    try {
        status = AddDirectorySize(path, 0, &total);
    } catch (const std::bad_alloc&) {
        status = ERROR_OUTOFMEMORY;
    }
    *size = total;
    return status;
}

double GetDirSize(CStringW path) {
    double sum = 0.0;
    if (path.IsEmpty()) {
        return sum;  // an empty path names no folder (and not the root)
    }
    try {
        std::u16string folder = path.Str();
        while (!folder.empty() && folder.back() == u'/') {
            folder.pop_back();
        }
        if (!PathFileExistsW((folder + u"/").c_str())) {
            return 0.0;
        }
        AddDirSize(folder, 0, sum);
    } catch (...) {
        // The walk ends; the sum reached so far is the answer.
    }
    return sum;
}
