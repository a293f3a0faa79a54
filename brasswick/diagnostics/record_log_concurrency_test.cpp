// SPDX-License-Identifier: MIT
// Appends from several threads at once; also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "brasswick.h"
#include "testing/diagnostics_sandbox.h"

using namespace testing_support;

namespace {

using testing_support::DiagnosticsTest;
using testing_support::ReadFile;

using RecordLogTest = DiagnosticsTest;

// Hands the status back, so the caller can tell a held file from a finished append.
DWORD Append(const std::string& bytes, const std::u16string& logFile) {
    return RecordLog(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), logFile.c_str());
}

// Each thread writes lines of its own letter, 300 times and a newline. A mixed line would contain
// two letters, and a lost or repeated one would change the total of 4 * 200 * 301 = 240800 bytes.
TEST_F(RecordLogTest, AppendsOfThreadsNeverInterleave) {
    const std::u16string log = PathIn("threads.log");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string line = std::string(300, static_cast<char>('A' + t)) + "\n";
            for (int i = 0; i < kLines; ++i) {
                // A held file is the documented outcome of a collision: try again.
                while (Append(line, log) == ERROR_SHARING_VIOLATION) {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string content = ReadFile(m_folder / "threads.log");
    ASSERT_EQ(content.size(), static_cast<std::size_t>(kThreads * kLines * 301));
    for (std::size_t at = 0; at < content.size(); at += 301) {
        // The first byte that differs from the line's own letter must be the newline at offset
        // 300.
        ASSERT_EQ(content.find_first_not_of(content[at], at), at + 300) << "at " << at;
        ASSERT_EQ(content[at + 300], '\n');
    }
}

TEST_F(RecordLogTest, DetailedEntriesOfThreadsStayWhole) {
    const std::u16string log = PathIn("entries.log");
    constexpr int kThreads = 4;
    constexpr int kEntries = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Threads get neighbouring characters, starting at 甲, so their entries differ in
            // content.
            const std::u16string content(100, static_cast<char16_t>(u'甲' + t));
            for (int i = 0; i < kEntries; ++i) {
                // Not repeated on a collision, unlike the lines above, so the number of entries
                // varies from run to run.
                RecordLog_Error(u"L", content.c_str(), 11024, u"P", "a.cpp", 1, log.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Collisions lose entries (the documented outcome), but every entry kept is whole: the
    // file is a sequence of entries, each opening with an empty line and its rule.
    const std::string content = ReadFile(m_folder / "entries.log");
    ASSERT_FALSE(content.empty());
    const std::string opening = "\r\n" + std::string(61, '-') + "\r\n";
    std::size_t entries = 0;
    for (std::size_t at = 0; at < content.size(); ++entries) {
        ASSERT_EQ(content.compare(at, opening.size(), opening), 0) << "at " << at;
        // The search begins behind the opening rule; otherwise it would find that one again
        // instead of the closing rule.
        const std::size_t closing =
            content.find(std::string(61, '-') + "\r\n", at + opening.size());
        ASSERT_NE(closing, std::string::npos);
        // 61 dashes and the line end are 63 bytes, so the next entry must begin exactly here.
        at = closing + 63;
    }
    // Only an upper bound can be checked: 4 * 50 = 200 entries if no collision occurred.
    EXPECT_LE(entries, static_cast<std::size_t>(kThreads * kEntries));
}

}  // namespace
