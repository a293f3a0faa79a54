// SPDX-License-Identifier: MIT
#pragma once
// The search loop of the FindFirstFileW family, once: every entry the search yields, the first
// one included, goes to `visit` (which returns false to stop early); the record is cleared before
// each further entry. Returns 0 at the end of the search (18) or when `visit` stops it, otherwise
// the status of the failing step, whatever was visited so far having been visited. The search
// is closed on every path.

#include <string>

#include "platform/file_find.h"
#include "platform/win_error.h"

namespace brasswick_internal {

using platform::CFindHandle;
using platform::FindFirstFileW;
using platform::FindNextFileW;
using platform::WIN32_FIND_DATAW;

template <typename Visit>
DWORD SearchEntries(const std::u16string& pattern, DWORD searchFlags, Visit visit) {
    WIN32_FIND_DATAW entry{};
    const CFindHandle search(FindFirstFileW(pattern.c_str(), &entry, searchFlags));
    if (!search) {
        return GetLastError();
    }
    for (;;) {
        if (!visit(static_cast<const WIN32_FIND_DATAW&>(entry))) {
            return ERROR_SUCCESS;
        }
        entry = WIN32_FIND_DATAW{};
        if (!FindNextFileW(search.get(), &entry)) {
            const DWORD code = GetLastError();
            return code == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : code;
        }
    }
}

// "." and "..", which no walk lists, counts or deletes.
inline bool IsDotsName(const char16_t* name) {
    const std::u16string_view text(name);
    return text == u"." || text == u"..";
}

}  // namespace brasswick_internal
