// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win_error.h"

using namespace platform;

namespace {

std::atomic<bool> g_release{false};

DWORD WaitForRelease(void* parameter) {
    while (!g_release.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *static_cast<DWORD*>(parameter);
}

DWORD ReturnParameter(void* parameter) {
    return *static_cast<DWORD*>(parameter);
}

std::atomic<HTHREAD> g_self{nullptr};
std::atomic<bool> g_selfClosed{false};

DWORD CloseOwnHandle(void*) {
    // The thread may get here before CreateThread has returned in the test, so it waits until the
    // handle is published.
    while (g_self.load() == nullptr) {
        std::this_thread::yield();
    }
    // The entry has not returned yet, so CloseHandle finds finished false and detaches the calling
    // thread.
    g_selfClosed.store(CloseHandle(g_self.load()) == TRUE);
    return 0;
}

TEST(Thread, WaitTimesOutWhileRunningThenSeesTheEnd) {
    g_release = false;
    // Lives on the test's stack, which is enough because the test waits for the thread's end
    // before returning.
    DWORD value = 42;
    HTHREAD thread = CreateThread(WaitForRelease, &value);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    // Differs from the thread's 42, so a write by the failing call would show.
    DWORD code = 7;
    EXPECT_EQ(GetExitCodeThread(thread, &code), FALSE);
    EXPECT_EQ(code, 7u);
    g_release = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_EQ(GetExitCodeThread(thread, &code), TRUE);
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(CloseHandle(thread), TRUE);
}

std::atomic<bool> g_ranOn{false};

DWORD RunOnAfterRelease(void*) {
    while (!g_release.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_ranOn.store(true);
    return 0;
}

TEST(Thread, ClosingARunningThreadLetsItRunOn) {
    g_release = false;
    g_ranOn = false;
    HTHREAD thread = CreateThread(RunOnAfterRelease, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread is still held by g_release, which makes this the detaching path.
    EXPECT_EQ(CloseHandle(thread), TRUE);
    g_release = true;  // the thread ends by itself; its record goes with it
    // No handle is left to wait on, so the flag is polled, with at most 5000 sleeps of 1 ms or
    // more.
    for (int wait = 0; wait < 5000 && !g_ranOn.load(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(g_ranOn.load());
}

TEST(Thread, AThreadMayCloseItsOwnHandle) {
    g_selfClosed = false;
    g_self = nullptr;
    HTHREAD thread = CreateThread(CloseOwnHandle, nullptr);
    ASSERT_NE(thread, nullptr);
    g_self = thread;
    for (int wait = 0; wait < 5000 && !g_selfClosed.load(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(g_selfClosed.load());
}

TEST(Thread, NullArgumentsFail) {
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(CloseHandle(static_cast<HTHREAD>(nullptr)), FALSE);
    DWORD code = 0;
    EXPECT_EQ(GetExitCodeThread(nullptr, &code), FALSE);
}

TEST(Thread, ManyThreadsEachReturnTheirOwnCode) {
    // One slot per thread, as each keeps a pointer to its own; a shared variable would change
    // under them. Thread 5 reads 15 and returns it.
    DWORD values[16];
    HTHREAD threads[16];
    for (DWORD index = 0; index < 16; ++index) {
        values[index] = index * 3;
        threads[index] = CreateThread(ReturnParameter, &values[index]);
        ASSERT_NE(threads[index], nullptr);
    }
    for (DWORD index = 0; index < 16; ++index) {
        ASSERT_EQ(WaitForSingleObject(threads[index], INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_EQ(GetExitCodeThread(threads[index], &code), TRUE);
        EXPECT_EQ(code, index * 3);
        CloseHandle(threads[index]);
    }
}

}  // namespace
