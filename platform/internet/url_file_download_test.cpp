// SPDX-License-Identifier: MIT
// The download behind DownloadUrlFile and the harvest's pictures, against a hostile server:
// every refused, failed or abandoned download leaves nothing behind.

#include "platform/internet/url_file_download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/internet/internet.h"
#include "platform/published_file.h"
#include "platform/win_error.h"
#include "testing/file_contents.h"
#include "testing/hostile_http_server.h"
#include "testing/internet_limits.h"
#include "testing/loopback_socket.h"
#include "testing/picture_bytes.h"
#include "testing/wide_text.h"

namespace {

using namespace platform;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs DownloadUrlToFile against a loopback server whose routes misbehave in chosen ways, then
// checks the returned status, the filled report and what is left on disk. Each test works in a
// fresh folder of its own, so counting the folder's entries is enough to find a forgotten
// temporary. Two tests walk tables of routes, rules and expected results. The other two raise the
// abandon flag while a transfer runs, once from a helper thread and once with the download itself
// moved to a worker, so that the test can look at the unfinished file from outside.
class UrlFileDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and is copied into m_folder only afterwards.
        char pattern[] = "/tmp/url_file_download_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The iterator skips only "." and "..", so a hidden temporary is counted too. A file opened
    // without a name has no entry and does not count.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    fs::path m_folder;
};

TEST_F(UrlFileDownload, RulesRefuseAndLeaveNothing) {
    const CScopedInternetLimits limits({3000, 30, 1024, 2});
    const std::string picture = kJpegStart + std::string(100000, 'p');
    CHostileHttpServer server;
    server.Route("/picture", HostileReply(200, "image/jpeg", picture));
    // This route and the next bracket the limit of 8192 used in their rows: a body of exactly 8192
    // bytes passes and 8193 is refused. Their bodies have no JPEG start, so those rows set no
    // start check.
    server.Route("/exact", HostileReply(200, "image/jpeg", std::string(8192, 'e')));
    server.Route("/one-more", HostileReply(200, "image/jpeg", std::string(8193, 'e')));
    server.Route("/endless", HostileEndless(kJpegStart));
    // The announced size is 2 * 2^30 = 2147483648 bytes, one more than a 32-bit int holds, hence
    // the ull.
    server.Route("/drip", HostileDrip(kJpegStart, 2ull << 30, 8));
    server.Route("/unsized-drip", HostileDrip(kJpegStart, 0, 4));
    server.Route("/reset", HostileReset(kJpegStart));
    server.Route("/error", HostileReply(500, "text/html", "<html><h1>500</h1></html>"));
    server.Route("/empty", HostileReply(200, "image/jpeg", ""));
    // The content type claims a JPEG while the body is text with a terminal control sequence, so
    // only the check of the first bytes can refuse it.
    server.Route("/text", HostileReply(200, "image/jpeg", "<html>\x1B[2J</html>"));
    struct Row {
        const char* name;
        std::string path;
        UrlFileRules rules;
        DWORD status;
    };
    // The rules are, in order, the size limit, the check of the body's start and the abandon flag.
    // A limit of 0 sets none: the first row keeps a picture of more than 100000 bytes with it. The
    // two rows for the empty body differ only in the start check, which turns a kept empty file
    // into a refusal.
    const Row rows[] = {
        {"a picture", "/picture", {0, &StartsAsJpeg, nullptr}, ERROR_SUCCESS},
        {"exactly at the limit", "/exact", {8192, nullptr, nullptr}, ERROR_SUCCESS},
        {"one byte beyond the limit", "/one-more", {8192, nullptr, nullptr}, ERROR_FILE_TOO_LARGE},
        {"endless body beyond the limit",
         "/endless",
         {1 << 20, nullptr, nullptr},
         ERROR_FILE_TOO_LARGE},
        {"2 GiB announced at 8 bytes a second", "/drip", {}, ERROR_INTERNET_TIMEOUT},
        {"unsized at 4 bytes a second", "/unsized-drip", {}, ERROR_INTERNET_TIMEOUT},
        {"reset mid-body", "/reset", {}, ERROR_INTERNET_CONNECTION_RESET},
        {"server error page", "/error", {}, ERROR_INVALID_DATA},
        {"empty body the rules refuse", "/empty", {0, &StartsAsJpeg, nullptr}, ERROR_INVALID_DATA},
        {"empty body without rules", "/empty", {}, ERROR_SUCCESS},
        {"text the rules refuse", "/text", {0, &StartsAsJpeg, nullptr}, ERROR_INVALID_DATA},
    };
    // Successful files stay in the folder from row to row, so the expected number of entries grows
    // with each success. It ends at 3: the picture, the body exactly at the limit and the empty
    // body without rules.
    std::size_t kept = 0;
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        // A target of its own for each row keeps an earlier success from passing for the result of
        // a later failure.
        const fs::path target = m_folder / ("file" + std::to_string(index));
        EXPECT_EQ(DownloadUrlToFile(Wide(server.BaseUrl() + row.path).c_str(),
                                    Wide(target.string()).c_str(), row.rules),
                  row.status);
        EXPECT_EQ(fs::exists(target), row.status == ERROR_SUCCESS);
        kept += row.status == ERROR_SUCCESS ? 1 : 0;
        EXPECT_EQ(Entries(), kept) << "no temporary left";
    }
    // Index 0 is the row "a picture"; its content is compared whole, not just its presence.
    EXPECT_EQ(ReadFile(m_folder / "file0"), picture);
    // The endless body was given up near the limit, not read on.
    EXPECT_LT(server.BodyBytesSent(), 64u << 20);
}

// What a caller needs to tell failures apart: whether to ask again, and how long to wait first.
TEST_F(UrlFileDownload, ReportsWhatEachDownloadCameTo) {
    const std::string picture = kJpegStart + std::string(5000, 'p');
    CHostileHttpServer server;
    server.Route("/picture", HostileReply(200, "image/jpeg", picture));
    // The blanks around 120 are deliberate: the row for this route expects "120", so the header
    // value has to arrive trimmed.
    HostileRoute busy = HostileReply(503, "text/html", "<html>busy</html>");
    busy.headers = "Retry-After:  120 \r\n";
    server.Route("/busy", busy);
    server.Route("/throttled", HostileReply(429, "text/plain", "slow down"));
    // How many of these bytes arrive before the reset depends on timing, which is why the row for
    // this route expects no particular count.
    server.Route("/reset", HostileReset(kJpegStart + std::string(9000, 'r')));
    server.Route("/text", HostileReply(200, "image/jpeg", "<html>text</html>"));
    server.Route("/large", HostileReply(200, "image/jpeg", kJpegStart + std::string(9000, 'l')));
    // A text of 18 bytes sent with status 200. Its row sets no rules, yet expects kErrorPage and a
    // count of 18, so the body alone gives the page away.
    server.Route("/error-page", HostileReply(200, "image/jpeg", "404 File Not Found"));
    // Nothing listens on this port, so no reply arrives and the row expects an HTTP status of 0.
    const std::string closed = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    struct Row {
        const char* name;
        std::string url;
        UrlFileRules rules;
        DWORD status;
        UrlFileFailure failure;
        long httpStatus;
        std::optional<std::string> retryAfter;
        std::optional<std::uint64_t> bodyBytes;  // none: whatever came before the reset
    };
    // The byte counts follow how far each download got. Refusals by status or by the body's start
    // count 0, even though the server sent a body. Beyond the limit of 4095 the count is 8190,
    // twice the limit and short of the 9000 and more bytes on offer, so the download stops before
    // the end of the body.
    const Row rows[] = {
        {"a picture",
         server.BaseUrl() + "/picture",
         {0, &StartsAsJpeg, nullptr},
         ERROR_SUCCESS,
         UrlFileFailure::kNone,
         200,
         std::nullopt,
         picture.size()},
        {"busy, with a wait asked for",
         server.BaseUrl() + "/busy",
         {},
         ERROR_INVALID_DATA,
         UrlFileFailure::kHttpStatus,
         503,
         "120",
         0},
        {"too many requests",
         server.BaseUrl() + "/throttled",
         {},
         ERROR_INVALID_DATA,
         UrlFileFailure::kHttpStatus,
         429,
         std::nullopt,
         0},
        {"reset mid-body",
         server.BaseUrl() + "/reset",
         {},
         ERROR_INTERNET_CONNECTION_RESET,
         UrlFileFailure::kTransfer,
         200,
         std::nullopt,
         std::nullopt},
        {"no picture",
         server.BaseUrl() + "/text",
         {0, &StartsAsJpeg, nullptr},
         ERROR_INVALID_DATA,
         UrlFileFailure::kRefusedStart,
         200,
         std::nullopt,
         0},
        {"beyond the limit",
         server.BaseUrl() + "/large",
         {4095, nullptr, nullptr},
         ERROR_FILE_TOO_LARGE,
         UrlFileFailure::kTooLarge,
         200,
         std::nullopt,
         8190},
        {"an error page",
         server.BaseUrl() + "/error-page",
         {},
         ERROR_INVALID_DATA,
         UrlFileFailure::kErrorPage,
         200,
         std::nullopt,
         18},
        {"nobody listening",
         closed + "/picture",
         {},
         ERROR_INTERNET_CANNOT_CONNECT,
         UrlFileFailure::kTransfer,
         0,
         std::nullopt,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UrlFileReport report;
        // A leftover value shows whether the download clears the report: the rows that expect no
        // Retry-After fail if this text survives.
        report.retryAfter = "left from before";
        const fs::path target = m_folder / "file.jpg";
        EXPECT_EQ(DownloadUrlToFile(Wide(row.url).c_str(), Wide(target.string()).c_str(), row.rules,
                                    &report),
                  row.status);
        EXPECT_EQ(report.failure, row.failure);
        EXPECT_EQ(report.httpStatus, row.httpStatus);
        EXPECT_EQ(report.retryAfter, row.retryAfter);
        if (row.bodyBytes) {
            EXPECT_EQ(report.bodyBytes, *row.bodyBytes);
        }
        EXPECT_EQ(fs::exists(target), row.status == ERROR_SUCCESS);
        // All rows share one target, so a success has to go before the next row checks that a
        // failure left no file. Removing a file that is not there is no error here.
        fs::remove(target);
    }
    UrlFileReport report;
    // A call refused for its arguments still fills the report, so a caller can rely on the failure
    // kind without a transfer having begun.
    EXPECT_EQ(DownloadUrlToFile(nullptr, u"/tmp/x", {}, &report), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(report.failure, UrlFileFailure::kParameter);
}

TEST_F(UrlFileDownload, AbandonFlagEndsADownloadFromAnotherThread) {
    CHostileHttpServer server;
    // With 2 GiB announced the transfer cannot complete during the test, so only the flag can end
    // it with the expected status.
    server.Route("/drip", HostileDrip(kJpegStart, 2ull << 30, 3000));
    std::atomic<bool> abandon{false};
    std::thread stopper([&] {
        // The flag must not rise before the request has reached the server, or this would test the
        // case of a flag raised beforehand, which follows below. The further 200 ms let the body
        // get under way.
        while (server.Targets().empty()) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(200ms);
        abandon = true;
    });
    const fs::path target = m_folder / "drip.jpg";
    EXPECT_EQ(DownloadUrlToFile(Wide(server.BaseUrl() + "/drip").c_str(),
                                Wide(target.string()).c_str(), {0, nullptr, &abandon}),
              ERROR_INTERNET_OPERATION_CANCELLED);
    // A thread still joinable when destroyed ends the process, so the join comes before anything
    // else. The flag stays raised for the second download.
    stopper.join();
    EXPECT_EQ(Entries(), 0u);
    // Raised before the start, nothing is asked for at all.
    EXPECT_EQ(DownloadUrlToFile(Wide(server.BaseUrl() + "/drip").c_str(),
                                Wide(target.string()).c_str(), {0, nullptr, &abandon}),
              ERROR_INTERNET_OPERATION_CANCELLED);
    // The one target is the first download's request; a second entry would mean that the raised
    // flag was looked at too late.
    EXPECT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(Entries(), 0u);
}

// Files are published either way for the life of the object: unnamed files where the file
// system has them, or named temporaries.
class CScopedPublishWay {
  public:
    // The earlier way is read in the initialiser, before the body sets the new one; the other way
    // round, the destructor would restore the new way.
    explicit CScopedPublishWay(platform::ENUM_PUBLISH_WAY way)
        : m_nEarlier(platform::GetPublishWay()) {
        platform::SetPublishWay(way);
    }
    ~CScopedPublishWay() { platform::SetPublishWay(m_nEarlier); }
    // A copy would put the earlier way back a second time, possibly in the middle of another
    // object's life, so copying is ruled out.
    CScopedPublishWay(const CScopedPublishWay&) = delete;
    CScopedPublishWay& operator=(const CScopedPublishWay&) = delete;

  private:
    platform::ENUM_PUBLISH_WAY m_nEarlier;
};

bool HasUnnamedFiles(const fs::path& folder) {
    // O_TMPFILE takes a folder and opens a file in it that has no name, and it needs write access
    // to do so. Closing the descriptor discards the file, so the probe itself leaves no entry.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Whether this process holds a file of `folder` open that has no name (yet).
bool HoldsUnnamedFileIn(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        // Another thread may close a descriptor between the listing and the reading of its link.
        // The error code turns that into a skipped entry instead of an exception.
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // Linux shows such a file as the folder, "/#", a number and " (deleted)". Searching
        // backwards from position 0 makes this a test of the prefix alone.
        if (!error && target.rfind(folder.string() + "/#", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Both ways publish a download whole or not at all, replace an earlier file only with a complete
// one, and leave nothing of a failed one. Under way, the download is an unnamed file (where the
// file system has them) or one temporary beside the target.
TEST_F(UrlFileDownload, PublishesWholeOrNotAtAllEitherWay) {
    const CScopedInternetLimits limits({3000, 30, 1024, 30});
    const std::string picture = kJpegStart + std::string(50000, 'q');
    CHostileHttpServer server;
    server.Route("/picture", HostileReply(200, "image/jpeg", picture));
    server.Route("/reset", HostileReset(kJpegStart + std::string(9000, 'r')));
    server.Route("/drip", HostileDrip(kJpegStart, 2ull << 30, 3000));
    // Support depends on the file system, so the probe uses the very folder the downloads go to.
    // Without support, the automatic row expects a named temporary as well.
    const bool unnamedFiles = HasUnnamedFiles(m_folder);
    struct Row {
        const char* name;
        platform::ENUM_PUBLISH_WAY way;
        bool unnamed;
    };
    const Row rows[] = {
        {"unnamed file linked into place", platform::PUBLISH_AUTOMATIC, unnamedFiles},
        {"named temporary renamed into place", platform::PUBLISH_NAMED_TEMPORARY, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CScopedPublishWay way(row.way);
        const fs::path target = m_folder / "picture.jpg";
        const auto download = [&](const std::string& path, const std::atomic<bool>* abandon) {
            return DownloadUrlToFile(Wide(server.BaseUrl() + path).c_str(),
                                     Wide(target.string()).c_str(), {0, nullptr, abandon});
        };
        EXPECT_EQ(download("/picture", nullptr), ERROR_SUCCESS);
        EXPECT_EQ(ReadFile(target), picture);
        { std::ofstream(target, std::ios::binary | std::ios::trunc) << "earlier picture"; }
        // The reset comes after more than 9000 bytes were sent, so the failure happens mid-body,
        // with an earlier file already at the target.
        EXPECT_EQ(download("/reset", nullptr), ERROR_INTERNET_CONNECTION_RESET);
        EXPECT_EQ(ReadFile(target), "earlier picture") << "a failure leaves the earlier file";
        EXPECT_EQ(download("/picture", nullptr), ERROR_SUCCESS);
        EXPECT_EQ(ReadFile(target), picture) << "a success replaces it";
        EXPECT_EQ(Entries(), 1u) << "no temporary left";
        // The folder has to be empty here, because the checks below take any entry for the
        // temporary of the running download.
        fs::remove(target);

        std::atomic<bool> abandon{false};
        // The worker writes this without a lock, so it is read only after the join. It starts as
        // success, which the check below would reject if the worker never set it.
        DWORD status = ERROR_SUCCESS;
        std::thread worker([&] { status = download("/drip", &abandon); });
        // The deadline makes a download that never opens its file fail the test instead of hanging
        // it.
        const auto limit = std::chrono::steady_clock::now() + 20s;
        const auto started = [&] {
            return row.unnamed ? HoldsUnnamedFileIn(m_folder) : Entries() > 0;
        };
        while (!started() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(2ms);
        }
        // An expectation that carries on, not an assertion that returns: leaving here would
        // destroy the joinable worker and end the process.
        EXPECT_TRUE(started()) << "the download never opened its file";
        // While the body is still arriving, an unnamed file must not show in the folder at all,
        // and the named way may show exactly one entry.
        EXPECT_EQ(Entries(), row.unnamed ? 0u : 1u);
        abandon = true;
        worker.join();
        EXPECT_EQ(status, ERROR_INTERNET_OPERATION_CANCELLED);
        EXPECT_EQ(Entries(), 0u);
    }
}

}  // namespace
