// SPDX-License-Identifier: MIT
// The conversions and encoders keep no shared state: many threads at once must each get exactly
// what one thread alone gets (the sanitizer builds watch the same run).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "brasswick.h"

namespace {

// Eight threads run 50 rounds each on the same read-only input and reference; the mismatch counter
// is the only shared object they change.
TEST(TextConcurrency, ConversionsAndEncodersOnManyThreads) {
    const std::string page = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) {
            s += "{\"objURL\":\"ippr_z2C$q\",\"fromPageTitle\":"
                 "\"\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE\"},";
        }
        return s;
    }();
    // UTF8ToChar is given no output capacity, so the caller has to size the buffer beforehand;
    // here it gets two bytes per input byte.
    std::vector<char> reference(2 * page.size());
    DWORD referenceCount = 0;
    ASSERT_EQ(
        UTF8ToChar(page.data(), static_cast<DWORD>(page.size()), reference.data(), &referenceCount),
        ERROR_SUCCESS);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::vector<char> out(2 * page.size());
                DWORD count = 0;
                // The order matters: the bytes are compared only after the status and the count
                // agree, so both strings have the same length.
                if (UTF8ToChar(page.data(), static_cast<DWORD>(page.size()), out.data(), &count) !=
                        ERROR_SUCCESS ||
                    count != referenceCount ||
                    std::string(out.data(), count) != std::string(reference.data(), count)) {
                    // Threads only count; the single expectation is made on the test's own thread
                    // at the end.
                    ++mismatches;
                }
                CStringW encoded;
                String2UTF8Hex(CStringW(u"树莓派"), encoded);
                // Appends behind the UTF-8 form, so the expected text is nine escaped bytes
                // followed by six.
                String2ANSIHex(CStringW(u"树莓派"), encoded);
                if (encoded != u"%E6%A0%91%E8%8E%93%E6%B4%BE%CA%F7%DD%AE%C5%C9") {
                    ++mismatches;
                }
                if (CStrW2CStrA(CStringW(u"百度")) != "\xB0\xD9\xB6\xC8") {
                    ++mismatches;
                }
            }
        });
    }
    // The threads hold references to local variables, so all must have ended before the counter is
    // read and the locals go.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
