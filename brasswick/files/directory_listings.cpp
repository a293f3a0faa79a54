// SPDX-License-Identifier: MIT
// The three folder listings and the release of the full-path listing.

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>
#include <new>
#include <string>

#include "brasswick.h"
#include "entry_search.h"
#include "platform/file_find.h"

using brasswick_internal::IsDotsName;
using brasswick_internal::SearchEntries;

using platform::CFileFind;
using platform::FIND_FOLDER_NO_FOLLOW;
using platform::WIN32_FIND_DATAW;

namespace {

std::u16string WithoutTrailingSeparators(const char16_t* path) {
    std::u16string folder(path);
    while (!folder.empty() && folder.back() == u'/') {
        folder.pop_back();
    }
    return folder;
}

// The extension as the shell defines it: from the last "." of the last component, or empty.
std::u16string_view ExtensionOf(std::u16string_view path) {
    // Cutting to the last component first keeps dots in folder names out: "/v1.2/readme" has no
    // extension, while "/a/b.tar.gz" gives ".gz". The result points into the caller's text and
    // must not outlive it.
    const std::size_t slash = path.rfind(u'/');
    const std::u16string_view name =
        slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
}

// Full Unicode case folding, as the shell compares names.
bool SameExtension(std::u16string_view a, std::u16string_view b) {
    // ICU refuses a null pointer even with length 0.
    static constexpr char16_t kEmpty[] = u"";
    // ICU functions do nothing when the status passed in already holds a failure, so it has to
    // start at zero. A comparison that fails counts as no match.
    UErrorCode status = U_ZERO_ERROR;
    const int order =
        u_strCaseCompare(a.empty() ? kEmpty : a.data(), static_cast<int32_t>(a.size()),
                         b.empty() ? kEmpty : b.data(), static_cast<int32_t>(b.size()),
                         U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}

// Walks depth first and appends each file where it is met. The first subfolder that cannot be
// searched ends the whole walk with its status, and what was appended before stays in the list. A
// null extension takes every file; an empty one takes only names without a dot.
DWORD AppendFullPaths(const std::u16string& folder, std::list<CStringW*>* paths,
                      const char16_t* extension, DWORD searchFlags) {
    CFileFind finder;
    const std::u16string pattern = folder + u"/*.*";
    if (!finder.FindFile(pattern.c_str(), searchFlags)) {
        return GetLastError();
    }
    // FindNextFile moves to an entry and tells whether another follows, so the entry is still
    // handled when the answer is FALSE; testing it before the body would lose the last one.
    for (BOOL working = TRUE; working;) {
        working = finder.FindNextFile();
        if (finder.IsDots()) {
            continue;
        }
        CStringW full = finder.GetFilePath();
        if (finder.IsDirectory()) {
            // Below the folder given, a folder that turns out to be a link is not entered.
            const DWORD status =
                AppendFullPaths(full.Str(), paths, extension, FIND_FOLDER_NO_FOLLOW);
            if (status != ERROR_SUCCESS) {
                return status;
            }
        } else if (extension == nullptr || SameExtension(ExtensionOf(full.View()), extension)) {
            // The unique_ptr owns the text until the list holds its pointer, so nothing leaks if
            // push_back throws.
            auto entry = std::make_unique<CStringW>(std::move(full));
            paths->push_back(entry.get());
            entry.release();  // the caller's from here on
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD GetDirectoryList(const char16_t* path, std::list<CStringW>* names) {
    if (path == nullptr || *path == 0 || names == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        CFileFind finder;
        const std::u16string pattern = WithoutTrailingSeparators(path) + u"/*.*";
        if (!finder.FindFile(pattern.c_str())) {
            return GetLastError();
        }
        for (BOOL working = TRUE; working;) {
            working = finder.FindNextFile();
            if (!finder.IsDots() && finder.IsDirectory()) {
                names->push_back(finder.GetFileName());
            }
        }
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

DWORD GetFileList(const char16_t* path, std::list<CStringW>* names) {
    if (path == nullptr || *path == 0 || names == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        // The path is used as a prefix, with no separator added: "/data/" lists the files in data,
        // but "/data/re" lists the files of "/data" whose names begin with "re".
        const std::u16string pattern = std::u16string(path) + u"*";
        return SearchEntries(pattern, 0, [&](const WIN32_FIND_DATAW& entry) {
            if (!IsDotsName(entry.cFileName) &&
                (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names->emplace_back(entry.cFileName);
            }
            return true;
        });
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

DWORD GetFileFullPathList(const char16_t* path, std::list<CStringW*>* paths,
                          const char16_t* extension) {
    if (path == nullptr || *path == 0 || paths == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        // The top search has no flags, unlike those below it. After a failure the list may already
        // hold entries, which the caller still has to release.
        return AppendFullPaths(WithoutTrailingSeparators(path), paths, extension, 0);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

void ReleaseCStringList(std::list<CStringW*>* paths) {
    if (paths == nullptr) {
        return;
    }
    // Null elements are fine for delete. Clearing the list afterwards leaves no dangling pointers,
    // so a second release does nothing.
    for (CStringW* text : *paths) {
        delete text;
    }
    paths->clear();
}
