// SPDX-License-Identifier: MIT
#pragma once
// Anonymous pipes in the manner of CreatePipe, and a read that keeps to a time limit.
// Both ends are close-on-exec: a started program only receives an end that is handed to it as
// one of its standard descriptors, never another caller's.

#include <cstddef>

#include "platform/deadline.h"
#include "platform/file_descriptor.h"
#include "platform/win_types.h"

namespace platform {

struct CPipe {
    CFileDescriptor clsReadEnd;
    CFileDescriptor clsWriteEnd;
};

// 0, or the Win32 code of the failure (also set as the last error).
[[nodiscard]] PLATFORM_API DWORD CreateAnonymousPipe(CPipe* pipe);

enum ENUM_PIPE_READ {
    PIPE_READ_DATA,     // *bytesRead (at least 1) bytes arrived
    PIPE_READ_END,      // every writer has closed its end
    PIPE_READ_TIMEOUT,  // the deadline passed with nothing to read
    PIPE_READ_FAILED,   // the read failed; the last error holds its code
};

// Waits for data on `fd` no longer than `deadline` allows, then reads up to `capacity` bytes.
[[nodiscard]] PLATFORM_API ENUM_PIPE_READ ReadPipeWithin(int fd, char* buffer, std::size_t capacity,
                                                         const CDeadline& deadline,
                                                         std::size_t* bytesRead);

}  // namespace platform
