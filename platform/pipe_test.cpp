// SPDX-License-Identifier: MIT
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win_error.h"

using namespace platform;

namespace {

TEST(AnonymousPipe, BothEndsAreCloseOnExec) {
    CPipe pipe;
    ASSERT_EQ(CreateAnonymousPipe(&pipe), ERROR_SUCCESS);
    EXPECT_NE(::fcntl(pipe.clsReadEnd.Get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(pipe.clsWriteEnd.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(AnonymousPipe, ReadWithinReportsDataTimeoutAndEnd) {
    CPipe pipe;
    ASSERT_EQ(CreateAnonymousPipe(&pipe), ERROR_SUCCESS);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A value no read here can produce, so the check for 0 shows that a timeout resets the count.
    std::size_t got = 99;

    // A writer that is open and silent: the limit ends the wait.
    EXPECT_EQ(ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, 4, CDeadline(20), &got),
              PIPE_READ_TIMEOUT);
    EXPECT_EQ(got, 0u);
    // A zero deadline looks once and does not wait.
    EXPECT_EQ(ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, 4, CDeadline(0), &got),
              PIPE_READ_TIMEOUT);

    ASSERT_EQ(::write(pipe.clsWriteEnd.Get(), "abcdef", 6), 6);
    // Six bytes are waiting but only four fit, so "ef" stays in the pipe for the next read.
    ASSERT_EQ(ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, 4, CDeadline(INFINITE), &got),
              PIPE_READ_DATA);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(buffer[4], '#');  // never beyond the capacity

    // Closing the writer does not discard what it wrote: "ef" comes first, and only the read after
    // it reports the end.
    pipe.clsWriteEnd.Reset();
    ASSERT_EQ(ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, 4, CDeadline(INFINITE), &got),
              PIPE_READ_DATA);
    EXPECT_EQ(std::string(buffer, got), "ef");
    EXPECT_EQ(ReadPipeWithin(pipe.clsReadEnd.Get(), buffer, 4, CDeadline(INFINITE), &got),
              PIPE_READ_END);
}

TEST(AnonymousPipe, ReadOfABadDescriptorFails) {
    char buffer[4];
    std::size_t got = 0;
    // Duplicating and closing yields a number that was just valid and now names no open
    // descriptor.
    const int closed = ::dup(STDIN_FILENO);
    ASSERT_GE(closed, 0);
    ::close(closed);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ReadPipeWithin(closed, buffer, sizeof buffer, CDeadline(0), &got), PIPE_READ_FAILED);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

TEST(Deadline, InfiniteAndPassed) {
    EXPECT_EQ(CDeadline(INFINITE).PollTimeout(), -1);
    EXPECT_FALSE(CDeadline(INFINITE).HasPassed());
    EXPECT_EQ(CDeadline(0).PollTimeout(), 0);
    EXPECT_TRUE(CDeadline(0).HasPassed());
    // The smaller of the cap and the time left wins: 50 against no limit, 0 against a passed
    // deadline.
    EXPECT_EQ(CDeadline(INFINITE).PollTimeoutAtMost(50), 50);
    EXPECT_EQ(CDeadline(0).PollTimeoutAtMost(50), 0);
    // Some time may pass between construction and query, so a second of slack is allowed, but
    // never more than the full limit.
    const int left = CDeadline(100000).PollTimeout();
    EXPECT_GT(left, 99000);
    EXPECT_LE(left, 100000);
}

}  // namespace
