// SPDX-License-Identifier: MIT
// What downloads share without sharing a connection: name lookups and TLS sessions. Every
// download still opens a connection of its own; the host it names is looked up only once, and
// over TLS the session of an earlier download is resumed.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/internet/url_file_download.h"
#include "platform/win_error.h"
#include "testing/environment_override.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_names.h"
#include "testing/python_server_process.h"
#include "testing/wide_text.h"

namespace {

using namespace platform;
using namespace testing_support;

class InternetCaches : public ::testing::Test {
  protected:
    // Downloads `url` on the calling thread, or on a thread of its own, into a new file; returns
    // what it stored, or the failure code as text.
    std::string Download(const std::string& url, bool ownThread = false) {
        const std::string target = m_clsFolder.Path("file" + std::to_string(++m_nFiles));
        DWORD status = ERROR_SUCCESS;
        const auto run = [&] {
            status = DownloadUrlToFile(Wide(url).c_str(), Wide(target).c_str());
        };
        if (ownThread) {
            std::thread(run).join();
        } else {
            run();
        }
        return status == ERROR_SUCCESS ? ReadFile(target) : "error " + std::to_string(status);
    }

    CTestTree m_clsFolder;
    int m_nFiles = 0;
};

TEST_F(InternetCaches, AHostIsLookedUpOnceForManyDownloads) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "picture")};
    });
    const std::string port = std::to_string(server.Port());
    const std::string first = "http://first.127-0-0-1.loopback.test:" + port;
    const std::string second = "http://second.127-0-0-1.loopback.test:" + port;
    struct Row {
        const char* name;
        std::string url;
        bool ownThread;
        unsigned long newLookups;
    };
    const Row rows[] = {
        {"a host seen for the first time", first + "/1.jpg", false, 1},
        {"the same host again", first + "/2.jpg", false, 0},
        {"the same host from another worker", first + "/3.jpg", true, 0},
        {"another host", second + "/4.jpg", false, 1},
        {"that host again", second + "/5.jpg", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const unsigned long before = LoopbackNameLookups();
        EXPECT_EQ(Download(row.url, row.ownThread), "picture");
        EXPECT_EQ(LoopbackNameLookups() - before, row.newLookups);
    }
    EXPECT_EQ(server.Connections(), static_cast<int>(std::size(rows)))
        << "every download on a connection of its own";
}

TEST_F(InternetCaches, DownloadsResumeTheTlsSessionOfAnEarlierOne) {
    const std::string certificate = m_clsFolder.Path("trusted.pem");
    // Every exchange of this server is on a connection of its own, closed after one answer.
    CPythonServerProcess server(std::string(QUILLMOTH_SOURCE_DIR) + "/testing/tls_test_server.py",
                                {certificate});
    const CEnvironmentOverride trust("SSL_CERT_FILE", certificate.c_str());
    const std::string url = server.BaseUrl() + "/session";
    EXPECT_EQ(Download(url), "new");
    EXPECT_EQ(Download(url), "resumed");
    EXPECT_EQ(Download(url, true), "resumed") << "from another worker";
}

}  // namespace
