// SPDX-License-Identifier: MIT
#pragma once
// Worker threads in the manner of CreateThread / WaitForSingleObject / CloseHandle, over
// std::thread.
//
// A handle names one thread from its creation until CloseHandle. Closing the handle of a thread
// that is still running lets the thread run on (as on Windows); its record is freed once both
// the handle is closed and the thread has ended. A thread may close its own handle.
// WaitForSingleObject gives the Windows values on purpose: WAIT_OBJECT_0 once the thread's entry
// has returned, WAIT_TIMEOUT when the time ran out first, WAIT_FAILED for a null handle.

#include "platform/deadline.h"  // INFINITE
#include "platform/win_types.h"

namespace platform {

struct ThreadRecord;
using HTHREAD = ThreadRecord*;
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Starts `entry(parameter)` on a new thread at once. Null on failure, with the last error set
// (ERROR_NOT_ENOUGH_MEMORY when the system refuses another thread, ERROR_INVALID_PARAMETER for a
// null entry).
[[nodiscard]] PLATFORM_API HTHREAD CreateThread(LPTHREAD_START_ROUTINE entry, void* parameter);

// Waits up to `milliseconds` (INFINITE: without limit; 0: only looks) for the thread to end.
PLATFORM_API DWORD WaitForSingleObject(HTHREAD thread, DWORD milliseconds);

// The value the thread's entry returned, once it has ended. FALSE while it runs or for a null
// handle.
PLATFORM_API BOOL GetExitCodeThread(HTHREAD thread, DWORD* exitCode);

// Releases the handle; the thread itself is not affected. FALSE for a null handle.
PLATFORM_API BOOL CloseHandle(HTHREAD thread);

}  // namespace platform
