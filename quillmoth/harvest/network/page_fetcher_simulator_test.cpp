// SPDX-License-Identifier: MIT
// HttpGetPage against the engine simulator's odd and broken responses.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "quillmoth/harvest/network/page_fetcher.h"
#include "testing/internet_limits.h"
#include "testing/python_server_process.h"

using namespace testing_support;
using namespace platform;
using namespace quillmoth;

namespace {

namespace fs = std::filesystem;

std::string Filler(std::size_t count) {
    return SimulatorFiller(count);
}

TEST(PageFetcherSimulator, OddAndBrokenResponses) {
    char pattern[] = "/tmp/page_fetcher_sim_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const InternetLimits limits = GetInternetLimits();
    SetInternetLimits({3000, 1});
    {
        CSimulatorProcess simulator((folder / "record.jsonl").string(),
                                    {"--max-stall-seconds", "4"});
        CInternetSession session(u"BaiduSession", 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_DONT_CACHE);
        HttpConnectionPtr connection(session.GetHttpConnection(u"127.0.0.1", simulator.Port()));
        struct Row {
            const char* path;
            int result;
            bool buffer;
            std::string body;  // "?" = any non-empty body that is not a picture
        };
        const Row rows[] = {
            {"/fault/chunked/data.bin?bytes=20000", 0, true, Filler(20000)},
            {"/fault/chunked/data.bin?bytes=3500000&chunk=65536", 0, true, Filler(3500000)},
            {"/fault/chunked-lowercase/data.bin?bytes=20000", 0, true, Filler(20000)},
            {"/fault/chunked-lowercase-sized/data.bin?bytes=20000", 0, true, Filler(20000)},
            {"/fault/unsized/data.bin?bytes=200000", 0, true, Filler(200000)},
            {"/fault/oversized/data.bin?bytes=30000", 0, true, Filler(15000)},
            {"/fault/overlong-length/data.bin?bytes=3000", -1, true, Filler(3000)},
            {"/fault/empty", 0, true, ""},
            {"/fault/not-found-html", 0, true, "?"},
            {"/fault/redirect/page1-1.jpg", 0, true, "?"},
            {"/fault/stall?seconds=3", -1, false, ""},
            {"/fault/stall-body/data.bin?bytes=20000&seconds=3", -1, true, Filler(10000)},
            {"/fault/reset", -1, false, ""},
            {"/fault/reset-body/data.bin?bytes=20000", -1, true, Filler(10000)},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            BYTE* body = nullptr;
            DWORD bytes = 0xFFFF;
            const std::string path = row.path;
            const int result = HttpGetPage(
                connection.get(), CStringW(std::u16string(path.begin(), path.end()).c_str()), &body,
                &bytes);
            std::unique_ptr<BYTE[]> owned(body);
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(body != nullptr, row.buffer);
            if (body == nullptr) {
                EXPECT_EQ(bytes, 0u);
                continue;
            }
            EXPECT_EQ(body[bytes], 0);
            const std::string text(reinterpret_cast<const char*>(body), bytes);
            if (row.body == "?") {
                EXPECT_GT(bytes, 0u);
                EXPECT_NE(text.substr(0, 2), "\xFF\xD8") << "a redirect was followed";
            } else {
                EXPECT_EQ(bytes, row.body.size());
                EXPECT_TRUE(text == row.body);
            }
        }
    }
    SetInternetLimits(limits);
    fs::remove_all(folder);
}

}  // namespace
