// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win_error.h"

namespace platform {

namespace {

// What the handle and the running thread share; whichever lets go last frees it.
struct ThreadState {
    // Guards `finished` and `exitCode`, which the thread writes and the handle's functions read.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    DWORD exitCode = 0;
};

}  // namespace

// What an HTHREAD points to. The state is held apart through a shared pointer, so a running thread
// can outlive its record once the handle is closed.
struct ThreadRecord {
    std::shared_ptr<ThreadState> state;
    std::thread thread;
};

HTHREAD CreateThread(LPTHREAD_START_ROUTINE entry, void* parameter) {
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_unique<ThreadRecord>();
    record->state = std::make_shared<ThreadState>();
    try {
        // The lambda copies the shared pointer and does not touch the record, which CloseHandle
        // may delete while `entry` is still running.
        record->thread = std::thread([state = record->state, entry, parameter] {
            // Runs without the lock, so that waits can time out and exit code queries can return
            // meanwhile.
            const DWORD code = entry(parameter);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->exitCode = code;
            state->finished = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Ownership passes to the caller as a raw handle, and CloseHandle takes it back.
    return record.release();
}

DWORD WaitForSingleObject(HTHREAD thread, DWORD milliseconds) {
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    ThreadState& state = *thread->state;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (milliseconds == INFINITE) {
        // The condition is tested before sleeping, so a thread that ended earlier returns at once
        // and a spurious wake-up does not count as the end.
        state.ended.wait(lock, [&] { return state.finished; });
        return WAIT_OBJECT_0;
    }
    // A limit of 0 just asks whether the thread has ended.
    const bool ended = state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                            [&] { return state.finished; });
    return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HTHREAD thread, DWORD* exitCode) {
    if (thread == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(thread->state->mutex);
    // For a running thread, *exitCode and the last error are left as they were.
    if (!thread->state->finished) {
        return FALSE;
    }
    *exitCode = thread->state->exitCode;
    return TRUE;
}

BOOL CloseHandle(HTHREAD thread) {
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the record on return, so the handle must not be used afterwards.
    std::unique_ptr<ThreadRecord> record(thread);
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(record->state->mutex);
        finished = record->state->finished;
    }
    // A thread whose entry has returned is only unwinding: joining it costs nothing and leaves
    // no thread behind. A running one (or the caller itself) runs on detached.
    if (finished && record->thread.get_id() != std::this_thread::get_id()) {
        record->thread.join();
    } else {
        // One of the two calls must come before the record goes, because destroying a std::thread
        // that is still joinable ends the program.
        record->thread.detach();
    }
    return TRUE;
}

}  // namespace platform
