// SPDX-License-Identifier: MIT
// Pipes for captured output. poll() before read() is what lets a silent writer never hold the
// reader beyond its limit.

#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win_error.h"

namespace platform {

// Makes a pipe whose ends are owned by a CPipe, and reads from a descriptor under a deadline. The
// reader waits in poll, reads once, and reports data, end, timeout or failure.
DWORD CreateAnonymousPipe(CPipe* pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return SetLastErrorFromErrno();
    }
    pipe->clsReadEnd.Reset(ends[0]);
    pipe->clsWriteEnd.Reset(ends[1]);
    return ERROR_SUCCESS;
}

ENUM_PIPE_READ ReadPipeWithin(int fd, char* buffer, std::size_t capacity, const CDeadline& deadline,
                              std::size_t* bytesRead) {
    *bytesRead = 0;
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        // The timeout is asked for anew in each round, so a retry does not start again with the
        // one first given.
        const int ready = ::poll(&entry, 1, deadline.PollTimeout());
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetLastErrorFromErrno();
            return PIPE_READ_FAILED;
        }
        if (ready == 0) {
            return PIPE_READ_TIMEOUT;
        }
        // Also reached when poll reports only a hang-up or an error; read then tells which it is.
        // The capacity must be above 0, as a result of 0 counts as the end.
        const ssize_t got = ::read(fd, buffer, capacity);
        if (got > 0) {
            *bytesRead = static_cast<std::size_t>(got);
            return PIPE_READ_DATA;
        }
        if (got == 0) {
            return PIPE_READ_END;
        }
        // Neither is a failure: the wait begins again, still under the same deadline.
        if (errno == EINTR || errno == EAGAIN) {
            continue;
        }
        SetLastErrorFromErrno();
        return PIPE_READ_FAILED;
    }
}

}  // namespace platform
