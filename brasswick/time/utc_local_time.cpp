// SPDX-License-Identifier: MIT
// UTC calendar records to local ones, through the 1601-based file time.

#include "brasswick.h"
#include "platform/file_time.h"

using platform::FILETIME;
using platform::FileTimeToLocalFileTime;
using platform::FileTimeToSystemTime;
using platform::SystemTimeToFileTime;

// Turns a UTC record into local time by way of FILETIME and, in the second function, renders the
// result as Chinese date text. Both return 0 on success and an error code otherwise. On failure
// the record function overwrites its output with zeros, while the text function returns before it
// touches the string.
DWORD UTCTimeToLocalTime(const SYSTEMTIME& utc, SYSTEMTIME* local) {
    if (local == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Built aside and copied out last, so `utc` and `*local` may be the same record.
    SYSTEMTIME converted{};
    DWORD status = 0;
    FILETIME utcFile{};
    FILETIME localFile{};
    if (!SystemTimeToFileTime(&utc, &utcFile) || !FileTimeToLocalFileTime(&utcFile, &localFile) ||
        !FileTimeToSystemTime(&localFile, &converted)) {
        status = GetLastError();
        // A failure must never read as success, whatever the last error held.
        if (status == 0) {
            status = ERROR_INVALID_PARAMETER;
        }
        converted = SYSTEMTIME{};
    }
    *local = converted;
    return status;
}

DWORD UTCTimeToLocalTime_String(const SYSTEMTIME& utc, CStringW* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    SYSTEMTIME local{};
    const DWORD status = UTCTimeToLocalTime(utc, &local);
    if (status != 0) {
        return status;
    }
    result->Empty();
    result->Format(u"%4d年%02d月%02d日 %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay,
                   local.wHour, local.wMinute, local.wSecond);
    return 0;
}
