// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_readers.h"

#include <sched.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace quillmoth {

std::size_t PictureReaderThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// Every picture handed over comes back, read or not: its engine waits for it.
PictureReading ReadOrFail(const std::filesystem::path& file, const PictureSetRules& rules) {
    try {
        return ReadSavedPicture(file, rules);
    } catch (const std::exception&) {
        PictureReading failed;
        failed.unreadable = std::make_error_code(std::errc::not_enough_memory);
        return failed;
    }
}

}  // namespace

struct CPictureReaders::Pool {
    explicit Pool(std::size_t count) : threads(count) {}
    boost::asio::thread_pool threads;
};

CPictureReaders::CPictureReaders(const PictureSetRules& rules, std::size_t threads)
    : m_clsRules(rules), m_pPool(std::make_unique<Pool>(std::max<std::size_t>(threads, 1))) {}

CPictureReaders::~CPictureReaders() {
    m_pPool->threads.join();
}

void CPictureReaders::Read(std::filesystem::path file, std::function<void(PictureReading)> done) {
    boost::asio::post(m_pPool->threads, [this, file = std::move(file), done = std::move(done)] {
        done(ReadOrFail(file, m_clsRules));
    });
}

}  // namespace quillmoth
