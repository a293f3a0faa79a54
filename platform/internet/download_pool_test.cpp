// SPDX-License-Identifier: MIT
// The download pool: every download comes to what DownloadUrlToFile makes of the same address,
// while the pool keeps its connections, holds at most so many to one host, and gives up what
// its caller abandons.

#include "platform/internet/download_pool.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_error.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/hostile_http_server.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_socket.h"
#include "testing/picture_bytes.h"
#include "testing/wide_text.h"

namespace {

using namespace platform;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The Done of every download started through it, kept until asked for.
class CDoneRecorder {
  public:
    struct Result {
        DWORD status = 0;
        UrlFileReport report;
    };

    // The callback keeps a pointer to this recorder, so the recorder must still exist when the
    // download ends. The lock is needed because the callback may run while another thread waits in
    // WaitFor.
    CDownloadPool::Done For(std::size_t index) {
        return [this, index](DWORD status, const UrlFileReport& report) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Downloads may end in any order, so the list grows to the highest index seen and the
            // gaps stay empty: if index 4 ends first, the size becomes 5 and slots 0 to 3 hold
            // nullopt.
            m_results.resize(std::max(m_results.size(), index + 1));
            m_results[index] = Result{status, report};
            // Counts calls, not distinct indexes, so each index should be handed out once per
            // recorder.
            ++m_nDone;
            m_done.notify_all();
        };
    }

    // Waits until `count` downloads are done (at most a minute); their results by index.
    std::vector<std::optional<Result>> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The outcome of the wait is ignored: after a timeout the list may be short or have empty
        // slots, which is why callers check a slot before they read it.
        m_done.wait_for(lock, 60s, [&] { return m_nDone >= count; });
        return m_results;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::optional<Result>> m_results;
    std::size_t m_nDone = 0;
};

class DownloadPool : public ::testing::Test {
  protected:
    // Counts the direct entries of the folder, whatever their names, so a leftover temporary file
    // shows up as one too many.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    // Must stay declared before m_folder, whose initializer calls Root() on it; members are
    // initialized in the order of their declaration.
    CTestTree m_tree;
    fs::path m_folder = m_tree.Root();
};

// Row by row, the pool and the one-shot download judge the same answers alike: status, report
// and file (its content, or none at all).
TEST_F(DownloadPool, EveryDownloadComesToWhatTheOneShotDownloadMakesOfIt) {
    // The slow-transfer window is cut from 30 s to 2 s so that the dripping row fails soon: 8
    // bytes a second is far below an average of 1024. The limits apply only to transfers started
    // afterwards, so they are set first.
    const CScopedInternetLimits limits({3000, 30, 1024, 2});
    const std::string picture = kJpegStart + std::string(100000, 'p');
    // "<h1>服务器错误</h1>" in GBK, then "404", in the third read chunk of a picture.
    const std::string marker(
        "\x3C\x68\x31\x3E\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3\x3C\x2F"
        "\x68\x31\x3E 404",
        23);
    // The filler alone is 2 * 4095 = 8190 bytes, so the marker begins past the first two chunks of
    // 4095 and a check of only the beginning would miss it.
    const std::string lateErrorPage = kJpegStart + std::string(2 * 4095, 'a') + marker;
    CHostileHttpServer server;
    server.Route("/picture", HostileReply(200, "image/jpeg", picture));
    // This body and the next straddle the limit of 8190 that their rows set: 8190 bytes just reach
    // it, 8191 exceed it by one.
    server.Route("/exact", HostileReply(200, "image/jpeg", std::string(8190, 'e')));
    server.Route("/one-more", HostileReply(200, "image/jpeg", std::string(8191, 'e')));
    server.Route("/endless", HostileEndless(kJpegStart));
    // The ull suffix matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    server.Route("/drip", HostileDrip(kJpegStart, 2ull << 30, 8));
    server.Route("/reset", HostileReset(kJpegStart + std::string(9000, 'r')));
    HostileRoute busy = HostileReply(503, "text/html", "<html>busy</html>");
    // The extra blanks on both sides of 120 are deliberate, so that both downloads have to cope
    // with untrimmed header text.
    busy.headers = "Retry-After:  120 \r\n";
    server.Route("/busy", busy);
    server.Route("/empty", HostileReply(200, "image/jpeg", ""));
    server.Route("/text", HostileReply(200, "image/jpeg", "<html>\x1B[2J</html>"));
    server.Route("/not-found-text", HostileReply(200, "image/jpeg", "404 File Not Found"));
    server.Route("/late-error-page", HostileReply(200, "image/jpeg", lateErrorPage));
    const std::string closed = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    struct Row {
        const char* name;
        std::string url;
        UrlFileRules rules;
        // When true, the target lies in a subfolder that the test never creates, so the answer is
        // good but there is nowhere to put the file.
        bool missingFolder = false;
    };
    const UrlFileRules jpeg{0, &StartsAsJpeg, nullptr};
    // The rows hold no expected results; the one-shot download of the same address supplies them
    // below. A new case therefore needs only an address, its rules and, where the server is
    // involved, a route.
    const Row rows[] = {
        {"a picture", server.BaseUrl() + "/picture", jpeg},
        {"exactly at the limit", server.BaseUrl() + "/exact", {8190, nullptr, nullptr}},
        {"one byte beyond the limit", server.BaseUrl() + "/one-more", {8190, nullptr, nullptr}},
        {"endless body beyond the limit",
         server.BaseUrl() + "/endless",
         {1 << 20, nullptr, nullptr}},
        {"2 GiB announced at 8 bytes a second", server.BaseUrl() + "/drip", {}},
        {"reset mid-body", server.BaseUrl() + "/reset", {}},
        {"busy, with a Retry-After", server.BaseUrl() + "/busy", {}},
        {"empty body the rules refuse", server.BaseUrl() + "/empty", jpeg},
        {"empty body without rules", server.BaseUrl() + "/empty", {}},
        {"text the rules refuse", server.BaseUrl() + "/text", jpeg},
        {"exactly the not-found text", server.BaseUrl() + "/not-found-text", {}},
        {"error page in the third chunk", server.BaseUrl() + "/late-error-page", jpeg},
        {"nobody listening", closed + "/picture", {}},
        {"another scheme", "ftp://127.0.0.1/picture", {}},
        {"no scheme", "127.0.0.1/picture", {}},
        {"the folder is missing", server.BaseUrl() + "/picture", {}, true},
    };
    CDownloadPool pool;
    CDoneRecorder recorder;
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        const fs::path folder = row.missingFolder ? m_folder / "missing" : m_folder;
        // The wide strings are temporaries that end with this statement, so the test relies on
        // Start not needing the pointers after it returns.
        pool.Start(Wide(row.url).c_str(),
                   Wide((folder / ("pool" + std::to_string(index))).string()).c_str(), row.rules,
                   recorder.For(index));
    }
    // All rows are in the pool together, and the one-shot downloads begin only after this wait, so
    // the two ways do not compete for the server.
    const auto pooled = recorder.WaitFor(std::size(rows));
    std::size_t kept = 0;
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        const fs::path folder = row.missingFolder ? m_folder / "missing" : m_folder;
        const fs::path alone = folder / ("alone" + std::to_string(index));
        const fs::path inPool = folder / ("pool" + std::to_string(index));
        UrlFileReport report;
        const DWORD status = DownloadUrlToFile(Wide(row.url).c_str(), Wide(alone.string()).c_str(),
                                               row.rules, &report);
        // The size is tested before the slot, since a download that never ended may have left the
        // list shorter than the table. The assertion stops the test before the empty slot is
        // dereferenced.
        ASSERT_TRUE(pooled.size() > index && pooled[index].has_value()) << "never done";
        const CDoneRecorder::Result& got = *pooled[index];
        EXPECT_EQ(got.status, status);
        EXPECT_EQ(got.report.failure, report.failure);
        EXPECT_EQ(got.report.httpStatus, report.httpStatus);
        EXPECT_EQ(got.report.retryAfter, report.retryAfter);
        if (report.failure != UrlFileFailure::kTransfer) {
            EXPECT_EQ(got.report.bodyBytes, report.bodyBytes);  // a cut-short body varies
        }
        // Compared for failures too: a download that fails must leave a file in both ways or in
        // neither.
        EXPECT_EQ(fs::exists(inPool), fs::exists(alone));
        if (status == ERROR_SUCCESS) {
            EXPECT_EQ(ReadFile(inPool), ReadFile(alone));
            // One file from the pool and one from the one-shot download.
            kept += 2;
        }
    }
    // Nothing but the files that were kept: no temporary of either.
    EXPECT_EQ(Entries(), kept);
    // Guards against a hollow pass: if every download failed alike, all comparisons above would
    // still hold. At least three rows must succeed, at two files each.
    EXPECT_GE(kept, 2u * 3u);
}

// A reply that takes a while, so that downloads overlap.
ScriptedReply SlowPicture(const RecordedRequest&) {
    ScriptedReply reply;
    reply.bytes = CLoopbackHttpServer::Response(200, kJpegStart + std::string(2000, 'k'),
                                                {"Content-Type: image/jpeg"});
    reply.delayMs = 50;
    return reply;
}

// Starts 30 downloads without waiting in between, so that they compete for connections to one
// host, then checks that a download begun after they are all done opens no further connection.
TEST_F(DownloadPool, ConnectionsAreKeptAndAtMostSixGoToOneHost) {
    CLoopbackHttpServer server(&SlowPicture);
    CDownloadPool pool;
    constexpr std::size_t kPictures = 30;
    CDoneRecorder recorder;
    for (std::size_t i = 0; i < kPictures; ++i) {
        pool.Start(Wide(server.BaseUrl() + "/p/" + std::to_string(i) + ".jpg").c_str(),
                   Wide((m_folder / (std::to_string(i) + ".jpg")).string()).c_str(), {},
                   recorder.For(i));
    }
    const auto results = recorder.WaitFor(kPictures);
    for (std::size_t i = 0; i < kPictures; ++i) {
        ASSERT_TRUE(results.size() > i && results[i].has_value());
        EXPECT_EQ(results[i]->status, ERROR_SUCCESS) << i;
    }
    // Thirty at once over at most six connections, each carrying several requests in turn.
    EXPECT_LE(server.Connections(), 6);
    // Exactly one request per picture: none was lost, and none was sent twice.
    EXPECT_EQ(server.Requests().size(), kPictures);
    // A later download to the host reuses a kept connection.
    const int before = server.Connections();
    // A new recorder is needed because the first has already counted 30, so its WaitFor(1) would
    // return at once without waiting for this download.
    CDoneRecorder later;
    pool.Start(Wide(server.BaseUrl() + "/p/later.jpg").c_str(),
               Wide((m_folder / "later.jpg").string()).c_str(), {}, later.For(0));
    ASSERT_TRUE(later.WaitFor(1).at(0).has_value());
    EXPECT_EQ(server.Connections(), before);
}

// Each download is awaited before the next starts, so a kept connection could have served it;
// three connections for three downloads show that kFresh passes it over.
TEST_F(DownloadPool, AFreshConnectionIsOneForTheDownloadAlone) {
    CLoopbackHttpServer server(&SlowPicture);
    CDownloadPool pool;
    for (std::size_t i = 0; i < 3; ++i) {
        CDoneRecorder recorder;
        pool.Start(Wide(server.BaseUrl() + "/p/" + std::to_string(i) + ".jpg").c_str(),
                   Wide((m_folder / (std::to_string(i) + ".jpg")).string()).c_str(), {},
                   recorder.For(0), CDownloadPool::Connection::kFresh);
        const auto results = recorder.WaitFor(1);
        ASSERT_TRUE(results.at(0).has_value());
        EXPECT_EQ(results[0]->status, ERROR_SUCCESS);
    }
    EXPECT_EQ(server.Connections(), 3);
}

// A server that closes every connection after one answer, without saying so: the next
// download finds its kept connection dead and is answered on a new one, without failing.
TEST_F(DownloadPool, AKeptConnectionTheServerClosedIsReplacedWithoutAFailure) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        ScriptedReply reply = SlowPicture(request);
        // The downloads run one after another here, so the delay that makes them overlap elsewhere
        // would only cost time.
        reply.delayMs = 0;
        reply.close = true;
        return reply;
    });
    CDownloadPool pool(1);
    for (std::size_t i = 0; i < 4; ++i) {
        CDoneRecorder recorder;
        pool.Start(Wide(server.BaseUrl() + "/p/" + std::to_string(i) + ".jpg").c_str(),
                   Wide((m_folder / (std::to_string(i) + ".jpg")).string()).c_str(), {},
                   recorder.For(0));
        const auto results = recorder.WaitFor(1);
        ASSERT_TRUE(results.at(0).has_value());
        EXPECT_EQ(results[0]->status, ERROR_SUCCESS) << i;
    }
    // One file per download, so replacing the connection left no partial file behind.
    EXPECT_EQ(Entries(), 4u);
}

// Ends two stuck downloads in different ways, one by its abandon flag and one by destroying the
// pool, and expects the same status from both.
TEST_F(DownloadPool, AbandonedAndUnfinishedDownloadsLeaveNoFile) {
    // A stall limit the abandon comes well within, however busy the machine.
    const CScopedInternetLimits limits({3000, 30});
    CLoopbackHttpServer server([](const RecordedRequest&) {
        ScriptedReply reply;
        // Announces 100000 bytes but supplies only the start of a picture, so neither download can
        // complete and both are still waiting for body bytes when they are given up.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + kJpegStart;
        reply.stallMs = 20000;
        return reply;
    });
    // The flag and both recorders are declared outside the block below so that they outlive the
    // pool, whose end still reports to one of them.
    std::atomic<bool> abandon{false};
    CDoneRecorder abandoned;
    CDoneRecorder unfinished;
    {
        CDownloadPool pool;
        // Only this download carries the flag; the second has default rules, so raising the flag
        // leaves it running.
        pool.Start(Wide(server.BaseUrl() + "/a.jpg").c_str(),
                   Wide((m_folder / "a.jpg").string()).c_str(), {0, nullptr, &abandon},
                   abandoned.For(0));
        pool.Start(Wide(server.BaseUrl() + "/b.jpg").c_str(),
                   Wide((m_folder / "b.jpg").string()).c_str(), {}, unfinished.For(0));
        // Waits until a request of either download has reached the server, so that the flag is
        // raised with a transfer under way and not before anything began.
        while (server.Requests().empty()) {
            std::this_thread::sleep_for(1ms);
        }
        abandon = true;
        // Waited for while the pool still exists, so the cancellation can come only from the flag
        // and not from the pool's end.
        const auto results = abandoned.WaitFor(1);
        ASSERT_TRUE(results.at(0).has_value());
        EXPECT_EQ(results[0]->status, ERROR_INTERNET_OPERATION_CANCELLED);
        EXPECT_EQ(results[0]->report.failure, UrlFileFailure::kTransfer);
    }
    // The pool's end gave up the other one.
    const auto results = unfinished.WaitFor(1);
    ASSERT_TRUE(results.at(0).has_value());
    EXPECT_EQ(results[0]->status, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(Entries(), 0u);
}

}  // namespace
