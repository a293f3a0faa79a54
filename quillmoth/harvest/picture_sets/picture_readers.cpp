// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_readers.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quillmoth {

// Runs ReadSavedPicture on a pool of threads and passes each result to a callback on the thread
// that read it. Read queues a closure; Serve takes closures from the front and runs them outside
// the lock. The destructor sets `ending`, wakes every thread and joins them, which happens only
// once the queue is empty. The pool's mutex guards the queue and that flag.
std::size_t PictureReaderThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    }
    // Reached when the affinity cannot be read; hardware_concurrency may return 0, hence the floor
    // of 1.
    return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// Every picture handed over comes back, read or not: its engine waits for it.
PictureReading ReadOrFail(const std::filesystem::path& file, const PictureSetRules& rules) {
    try {
        return ReadSavedPicture(file, rules);
    } catch (const std::exception&) {
        PictureReading failed;
        // Whatever was thrown becomes this one error, which KeepReadPicture turns into kFailed.
        failed.unreadable = std::make_error_code(std::errc::not_enough_memory);
        return failed;
    }
}

}  // namespace

// The threads and the readings waiting for them. A plain queue rather than Boost.Asio's pool,
// whose fences ThreadSanitizer cannot follow.
struct CPictureReaders::Pool {
    std::mutex mutex;
    std::condition_variable waiting;
    std::deque<std::function<void()>> readings;
    bool ending = false;
    std::vector<std::thread> threads;

    void Serve() {
        for (;;) {
            std::function<void()> reading;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition is tested under the lock, so work queued before this thread waits
                // is not missed and a spurious wake-up does no harm.
                waiting.wait(lock, [this] { return ending || !readings.empty(); });
                if (readings.empty()) {
                    return;  // ending, with nothing left to read
                }
                reading = std::move(readings.front());
                readings.pop_front();
            }
            // Runs unlocked so that other threads can take work meanwhile. The callback must not
            // throw: ReadOrFail covers the reading alone, and an exception leaving a thread ends
            // the process.
            reading();
        }
    }
};

CPictureReaders::CPictureReaders(const PictureSetRules& rules, std::size_t threads)
    : m_clsRules(rules), m_pPool(std::make_unique<Pool>()) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
        try {
            m_pPool->threads.emplace_back([pool = m_pPool.get()] { pool->Serve(); });
        } catch (const std::system_error&) {
            // With no thread at all, queued readings would never be served, so the failure is
            // passed on.
            if (m_pPool->threads.empty()) {
                throw;
            }
            break;  // the threads the system would give
        }
    }
}

CPictureReaders::~CPictureReaders() {
    {
        std::lock_guard<std::mutex> lock(m_pPool->mutex);
        m_pPool->ending = true;
    }
    m_pPool->waiting.notify_all();
    for (std::thread& thread : m_pPool->threads) {
        thread.join();
    }
}

void CPictureReaders::Read(std::filesystem::path file, std::function<void(PictureReading)> done) {
    {
        std::lock_guard<std::mutex> lock(m_pPool->mutex);
        // Holds `this` for the rules; the destructor's join keeps the object alive until the
        // closure has run.
        m_pPool->readings.emplace_back([this, file = std::move(file), done = std::move(done)] {
            done(ReadOrFail(file, m_clsRules));
        });
    }
    m_pPool->waiting.notify_one();
}

}  // namespace quillmoth
