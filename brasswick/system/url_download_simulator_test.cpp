// SPDX-License-Identifier: MIT
// DownloadUrlFile against the engine simulator's pictures and fault paths.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "brasswick.h"
#include "platform/internet/internet.h"
#include "testing/file_contents.h"
#include "testing/python_server_process.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace platform;

namespace {

namespace fs = std::filesystem;

std::string Filler(std::size_t count) {
    return SimulatorFiller(count);
}

// Shares one simulator process and one folder among the tests of the suite. They are static
// because gtest builds a new fixture object for each test; the setup creates them and the teardown
// releases them in an order that matters.
class UrlDownloadSimulator : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/url_download_sim_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_folder = new fs::path(pattern);
        // Saved before the next line changes them, so that tests of other suites in the same
        // program get their limits back.
        s_limits = GetInternetLimits();
        SetInternetLimits({3000, 1});
        s_simulator = new CSimulatorProcess((*s_folder / "record.jsonl").string(),
                                            {"--max-stall-seconds", "4"});
    }
    static void TearDownTestSuite() {
        // The simulator ends before its folder is removed, because its record file lies in there.
        // The path object goes last, as remove_all still needs it.
        delete s_simulator;
        SetInternetLimits(s_limits);
        fs::remove_all(*s_folder);
        delete s_folder;
    }
    static fs::path* s_folder;
    static CSimulatorProcess* s_simulator;
    static InternetLimits s_limits;
};
fs::path* UrlDownloadSimulator::s_folder = nullptr;
CSimulatorProcess* UrlDownloadSimulator::s_simulator = nullptr;
InternetLimits UrlDownloadSimulator::s_limits;

TEST_F(UrlDownloadSimulator, PicturesAndFaults) {
    // A picture as the simulator serves it, fetched once directly for comparison.
    const fs::path reference = *s_folder / "reference.jpg";
    ASSERT_TRUE(DownloadUrlFile(Wide(s_simulator->BaseUrl() + "/pic/baidu/page1-1.jpg").c_str(),
                                Wide(reference.string()).c_str()));
    const std::string picture = ReadFile(reference);
    // Size and the two leading JPEG bytes rule out that an error page was stored and then used as
    // the reference.
    ASSERT_GT(picture.size(), 100u);
    EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8");
    const std::string redirected = s_simulator->BaseUrl() + "/pic/redirected/page1-1.jpg";
    const fs::path redirectedReference = *s_folder / "redirected.jpg";
    ASSERT_TRUE(
        DownloadUrlFile(Wide(redirected).c_str(), Wide(redirectedReference.string()).c_str()));
    const std::string redirectedPicture = ReadFile(redirectedReference);

    struct Row {
        const char* path;
        bool stored;
        // Empty means that the body is not compared: for such a stored row only the existence of
        // the file is checked.
        std::string content;
    };
    // The same page can go either way: the UTF-8 server error is stored with status 200 and
    // refused with 404. The bare not-found text is refused, yet with a line end after it, it
    // counts as content. Redirects must end with the picture fetched above, while loops and
    // targets other than http store nothing.
    const Row rows[] = {
        {"/fault/not-found-text", false, ""},
        {"/fault/not-found-text-newline", true, "404 File Not Found\r\n"},
        {"/fault/server-error-gbk", false, ""},
        {"/fault/server-error-gbk-no404?status=200", true, ""},
        {"/fault/server-error-gbk-no404", false, ""},  // status 500
        {"/fault/server-error-utf8?status=200", true, ""},
        {"/fault/server-error-utf8", false, ""},  // status 404
        {"/fault/server-error-after-nul?status=200", true, ""},
        {"/fault/server-error-late?offset=10000", false, ""},
        {"/fault/empty", true, ""},
        {"/fault/chunked/data.bin?bytes=30000", true, Filler(30000)},
        {"/fault/unsized/data.bin?bytes=30000", true, Filler(30000)},
        {"/fault/oversized/data.bin?bytes=30000", true, Filler(15000)},
        {"/fault/overlong-length/data.bin?bytes=3000", false, ""},
        {"/fault/slow/data.bin?bytes=500&seconds=0.5", true, Filler(500)},
        {"/fault/redirect/page1-1.jpg", true, redirectedPicture},
        {"/fault/redirect/page1-1.jpg?code=307", true, redirectedPicture},
        {"/fault/redirect-chain/page1-1.jpg?hops=3", true, redirectedPicture},
        {"/fault/redirect-loop", false, ""},
        {"/fault/redirect-ftp/page1-1.jpg", false, ""},
        {"/fault/redirect-file", false, ""},
        {"/fault/stall?seconds=3", false, ""},
        {"/fault/stall-headers?seconds=3", false, ""},
        {"/fault/stall-body/data.bin?seconds=3", false, ""},
        {"/fault/reset", false, ""},
        {"/fault/reset-body/data.bin", false, ""},
        {"/fault/status/data.bin?code=500", false, ""},
        {"/fault/status/data.bin?code=203", true, ""},
        {"/fault/not-found-text-newline?status=404", false, ""},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Each row gets a file name of its own, fault0.jpg onwards, so a file stored by an earlier
        // row cannot pass for the result of a later one.
        const fs::path target = *s_folder / ("fault" + std::to_string(index++) + ".jpg");
        EXPECT_EQ(DownloadUrlFile(Wide(s_simulator->BaseUrl() + row.path).c_str(),
                                  Wide(target.string()).c_str()),
                  row.stored);
        EXPECT_EQ(fs::exists(target), row.stored);
        if (row.stored && !row.content.empty()) {
            // Compared inside EXPECT_TRUE, so that a failure prints the size and not tens of
            // thousands of bytes.
            EXPECT_TRUE(ReadFile(target) == row.content) << ReadFile(target).size();
        }
    }
    // Nothing but the stored files: no temporaries left behind.
    std::size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(*s_folder)) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        EXPECT_NE(entry.path().filename().string().rfind(".download-", 0), 0u) << entry.path();
        ++entries;
    }
    std::size_t stored = 0;
    for (const Row& row : rows) {
        stored += row.stored ? 1 : 0;
    }
    // Thirteen rows are stored, so the folder must hold 16 entries; one more would be a leftover,
    // one fewer a lost file.
    EXPECT_EQ(entries, stored + 3);  // + the record and the two references

    std::size_t wendar = 0;
    for (const std::string& line : s_simulator->RecordLines()) {
        // The blanks inside the quotes belong to the header value and have to arrive unchanged.
        if (line.find("\"user_agent\": \" Wendar/1.0 \"") != std::string::npos) {
            ++wendar;
        }
        EXPECT_EQ(line.find("\"kind\": \"silent\""), std::string::npos)
            << "a redirect to ftp was followed: " << line;
    }
    // A lower bound, because the two reference downloads and the followed redirects add requests
    // beyond one per row.
    EXPECT_GE(wendar, std::size(rows));
}

}  // namespace
