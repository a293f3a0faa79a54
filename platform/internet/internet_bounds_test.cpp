// SPDX-License-Identifier: MIT
// Transfers that would never end by themselves: drips far below any useful rate, bodies without
// end, and the abandon flag by which another thread ends them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/internet/internet.h"
#include "platform/win_error.h"
#include "testing/hostile_http_server.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/wide_text.h"

namespace {

using namespace platform;
using namespace testing_support;
using namespace std::chrono_literals;

using Handle = InternetHandlePtr;

// Reads `file` until `wanted` bytes have come or the read raises; the error (0 when the bytes
// came) and the count read.
DWORD ReadUpTo(CHttpFile& file, std::size_t wanted, std::size_t* read) {
    *read = 0;
    char buffer[4096];
    try {
        while (*read < wanted) {
            const UINT got = file.Read(buffer, sizeof buffer);
            if (got == 0) {
                return ERROR_HANDLE_EOF;
            }
            *read += got;
        }
    } catch (const CInternetException& e) {
        return e.m_dwError;
    }
    return 0;
}

// The low-speed window is short here; the stall limit is long enough that only the rate can end
// a drip of a few bytes a second.
constexpr InternetLimits kShortLowSpeed{3000, 30, 1024, 2};

TEST(InternetBounds, DripsBelowTheLowSpeedFail) {
    const CScopedInternetLimits limits(kShortLowSpeed);
    CHostileHttpServer server;
    server.Route("/declared", HostileDrip(kJpegStart, 2ull << 30, 8));
    server.Route("/unsized", HostileDrip(kJpegStart, 0, 4));
    server.Route("/page", HostileDrip("<html>", 0, 4));
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    HttpConnectionPtr connection(session.GetHttpConnection(u"127.0.0.1", server.Port()));
    struct Row {
        const char* name;
        const char16_t* path;
    };
    const Row rows[] = {
        {"2 GiB announced, 8 bytes a second", u"/declared"},
        {"no length, 4 bytes a second", u"/unsized"},
        {"a result page at 4 bytes a second", u"/page"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpFilePtr request(connection->OpenRequest(HTTP_VERB_GET, row.path));
        request->SendRequest();
        std::size_t read = 0;
        EXPECT_EQ(ReadUpTo(*request, 1 << 20, &read), ERROR_INTERNET_TIMEOUT);
        EXPECT_GT(read, 0u) << "the drip had begun";
    }
    // The same for the handle functions of a download.
    Handle downloads(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    Handle file(InternetOpenUrlW(downloads.get(), Wide(server.BaseUrl() + "/declared").c_str(),
                                 nullptr, 0, 0, 0));
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (InternetReadFile(file.get(), buffer, sizeof buffer, &got) && got > 0) {
    }
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
}

TEST(InternetBounds, TransfersAboveTheLowSpeedGoOn) {
    const CScopedInternetLimits limits(kShortLowSpeed);
    CHostileHttpServer server;
    server.Route("/steady", HostileDrip(kJpegStart, 2ull << 30, 3000));
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    HttpConnectionPtr connection(session.GetHttpConnection(u"127.0.0.1", server.Port()));
    HttpFilePtr request(connection->OpenRequest(HTTP_VERB_GET, u"/steady"));
    request->SendRequest();
    std::size_t read = 0;
    // About three windows' worth of bytes at a rate above the limit.
    EXPECT_EQ(ReadUpTo(*request, 18000, &read), 0u);
    EXPECT_GE(read, 18000u);
}

TEST(InternetBounds, AbandonFlagEndsTransfersFromAnotherThread) {
    CHostileHttpServer server;
    server.Route("/drip", HostileDrip(kJpegStart, 2ull << 30, 4));
    server.Route("/endless", HostileEndless(kJpegStart));
    CLoopbackHttpServer silent(
        [](const RecordedRequest&) { return ScriptedReply{"", true, 0, 0, 0, 20000}; });
    const CScopedInternetLimits limits({3000, 60, 1, 60});  // neither limit ends them here

    struct Row {
        const char* name;
        unsigned short port;
        const char16_t* path;
        bool headersCome;
    };
    const Row rows[] = {
        {"a drip", server.Port(), u"/drip", true},
        {"an endless body", server.Port(), u"/endless", true},
        {"a peer that never answers", silent.Port(), u"/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> abandon{false};
        CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
        session.SetAbandonFlag(&abandon);
        HttpConnectionPtr connection(session.GetHttpConnection(u"127.0.0.1", row.port));
        HttpFilePtr request(connection->OpenRequest(HTTP_VERB_GET, row.path));
        std::thread stopper([&] {
            std::this_thread::sleep_for(300ms);
            abandon = true;
        });
        DWORD error = 0;
        try {
            request->SendRequest();
            std::size_t read = 0;
            error = ReadUpTo(*request, std::size_t{1} << 40, &read);
        } catch (const CInternetException& e) {
            EXPECT_FALSE(row.headersCome);
            error = e.m_dwError;
        }
        stopper.join();
        EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
        // Once abandoned, nothing more is sent.
        HttpFilePtr next(connection->OpenRequest(HTTP_VERB_GET, row.path));
        try {
            next->SendRequest();
            ADD_FAILURE() << "sent while abandoned";
        } catch (const CInternetException& e) {
            EXPECT_EQ(e.m_dwError, ERROR_INTERNET_OPERATION_CANCELLED);
        }
    }

    // The handle functions of a download take the flag from their session.
    std::atomic<bool> abandon{false};
    Handle downloads(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    EXPECT_TRUE(InternetSetAbandonFlag(downloads.get(), &abandon));
    Handle file(InternetOpenUrlW(downloads.get(), Wide(server.BaseUrl() + "/endless").c_str(),
                                 nullptr, 0, 0, 0));
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    DWORD got = 0;
    EXPECT_TRUE(InternetReadFile(file.get(), buffer, sizeof buffer, &got));
    abandon = true;
    EXPECT_FALSE(InternetReadFile(file.get(), buffer, sizeof buffer, &got));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(InternetOpenUrlW(downloads.get(), Wide(server.BaseUrl() + "/drip").c_str(), nullptr,
                               0, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_FALSE(InternetSetAbandonFlag(file.get(), &abandon)) << "not a session handle";
}

}  // namespace
