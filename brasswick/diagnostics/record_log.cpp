// SPDX-License-Identifier: MIT
// Appending raw bytes to a log file.

#include "brasswick.h"
#include "diagnostics/debug_output.h"
#include "diagnostics/locked_file.h"
#include "diagnostics/log_messages.h"

namespace {

using brasswick_internal::ShowFileStepFailure;

constexpr char16_t kFunction[] = u"RecordLog";
constexpr char16_t kDefaultLogName[] = u"ErrorInfo.Log";

}  // namespace

// Checks the input, settles the path, then opens, measures, empties if too large, and appends, all
// under one lock. A failing step shows a line naming that step and returns its status. The early
// returns need no cleanup, as the destructor of CLockedFile closes the file and so frees the lock.
DWORD RecordLog(const BYTE* pByteInfo, std::uint64_t u64Len, const char16_t* logFile) {
    if (pByteInfo == nullptr || u64Len == 0) {
        CStringW line;
        line.Format(u"(NULL == pByteInfo) || (u64Len <= 0) 位于 %s", kFunction);
        brasswick_internal::ShowDiagnosticLine(line);
        return ERROR_INVALID_PARAMETER;
    }

    // The path is kept whole, whatever its length: the file system, not a fixed buffer, decides
    // whether it can be opened.
    CStringW path;
    // A null or empty name selects the default log in the program's folder.
    if (logFile != nullptr && *logFile != 0) {
        path = logFile;
    } else {
        char16_t folder[260] = {};
        const DWORD status = GetApplicationPath(nullptr, 260, folder);
        if (status != ERROR_SUCCESS) {
            CStringW line;
            line.Format(u"GetApplicationPath 失败, 原因是：%s 位于 %s",
                        brasswick_internal::ReasonText(status), kFunction);
            brasswick_internal::ShowDiagnosticLine(line);
            return status;
        }
        // The folder already ends in a slash, so the name follows directly.
        path = CStringW(folder) + kDefaultLogName;
    }

    brasswick_internal::CLockedFile file;
    DWORD status = file.Open(path);
    if (status != ERROR_SUCCESS) {
        ShowFileStepFailure(u"CreateFile 打开文件【%s】失败, 原因是：%s 位于 %s", path, status,
                            kFunction);
        return status;
    }
    // Read with the lock held, so another RecordLog cannot change the size between this check and
    // the append.
    std::uint64_t size = 0;
    status = file.GetSize(&size);
    if (status != ERROR_SUCCESS) {
        ShowFileStepFailure(u"GetFileSizeEx 获取文件【%s】大小失败, 原因是：%s 位于 %s", path,
                            status, kFunction);
        return status;
    }
    // The size is tested before the append, so a file just below the limit still takes the whole
    // entry and may end above it; the next call then starts it afresh.
    if (size >= kLogFileSizeLimit) {
        // Truncate cuts at the current position, so the seek to the start is what makes it drop
        // everything.
        status = file.SeekToStart();
        if (status != ERROR_SUCCESS) {
            ShowFileStepFailure(u"SetFilePointer 设置文件【%s】FILE_BEGIN 失败, 原因是：%s 位于 %s",
                                path, status, kFunction);
            return status;
        }
        status = file.Truncate();
        if (status != ERROR_SUCCESS) {
            ShowFileStepFailure(u"SetEndOfFile 设置文件【%s】大小失败, 原因是：%s 位于 %s", path,
                                status, kFunction);
            return status;
        }
    }
    // Open does not use append mode and starts at position 0; without this seek the new bytes
    // would overwrite the oldest ones.
    status = file.SeekToEnd();
    if (status != ERROR_SUCCESS) {
        ShowFileStepFailure(u"SetFilePointer 设置文件【%s】FILE_END 失败, 原因是：%s 位于 %s", path,
                            status, kFunction);
        return status;
    }
    status = file.WriteAll(pByteInfo, u64Len);
    if (status != ERROR_SUCCESS) {
        ShowFileStepFailure(u"WriteFile 写文件【%s】失败, 原因是：%s 位于 %s", path, status,
                            kFunction);
        return status;
    }
    static_cast<void>(file.Close());
    return ERROR_SUCCESS;
}
