// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brasswick.h"
#include "platform/code_page.h"
#include "testing/file_contents.h"
#include "testing/hostile_http_server.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace platform;

namespace {

namespace fs = std::filesystem;

// The initialiser runs before main, early enough for gtest to set the environment up ahead of the
// first test. gtest owns the object from then on, so it is not deleted here; the variable exists
// only to make the call happen.
const auto* const g_limits = ::testing::AddGlobalTestEnvironment(new CShortInternetLimits);

// Written as bytes so that the encoding of the source file has no influence. Together with 404
// this marker gets a page refused, whereas UTF8_MARKER beside a 404 does not.
const std::string GBK_MARKER =
    "\x3C\x68\x31\x3E\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3\x3C\x2F\x68\x31\x3E";
const std::string UTF8_MARKER =
    "<h1>\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8\xe9\x94\x99\xe8\xaf\xaf</h1>";

std::string Picture(std::size_t size, unsigned salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // i * 31 alone repeats every 256 bytes, so a lost or doubled block of 4096 would go
        // unnoticed. The i / 977 term shifts the pattern as it goes on. With salt 1, byte 0 is 1,
        // byte 1 is 32 and byte 977 is 81.
        bytes[i] = static_cast<char>((i * 31 + salt + i / 977) & 0xFF);
    }
    return bytes;
}

class UrlDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/url_download_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Everything in the folder except `keep`: downloads leave no temporaries behind.
    std::vector<std::string> Others(const std::string& keep = "") const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
            // No entry has an empty name, so the default argument leaves nothing out and the whole
            // folder is listed.
            if (entry.path().filename() != keep) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
    std::u16string Target(const std::string& name) const {
        return Wide((m_folder / name).string());
    }

    fs::path m_folder;
};

TEST_F(UrlDownload, JudgesEveryChunkForErrorPages) {
    const std::string picture = Picture(200000, 1);
    std::string zeroFirst = Picture(3000, 2);
    // The zero byte comes first and the marker with its 404 follows at offset 3000. The row
    // expects the body to be stored: the text judged ends at the first zero byte.
    zeroFirst[0] = '\0';
    zeroFirst += GBK_MARKER + " 404";
    std::string lateError = Picture(4095, 3);
    // Zero bytes are taken out, so none of them can hide text from the check, and the gap is
    // filled with 'p' to reach 4095 bytes again. The marker then starts at offset 4101, behind the
    // 6 characters of <html>.
    lateError.erase(std::remove(lateError.begin(), lateError.end(), '\0'), lateError.end());
    lateError.resize(4095, 'p');
    const std::string lateRejected = lateError + "<html>" + GBK_MARKER + " 404</html>";
    std::string behindZero = "GIF89a";
    // Added as a single character, because a string literal with a zero inside would be cut off
    // there when converted to std::string.
    behindZero += '\0';
    behindZero += GBK_MARKER + "404";
    struct Row {
        const char* name;
        int status;
        std::string body;
        bool stored;
    };
    // Marker and 404 must both be present, in either order, for a page with status 200 to be
    // refused. The not-found text counts only if it is the whole body: a blank before it or a line
    // end after it makes it content.
    const Row rows[] = {
        {"exact not-found text", 200, "404 File Not Found", false},
        {"not-found text with a line end", 200, "404 File Not Found\r\n", true},
        {"not-found text after a blank", 200, " 404 File Not Found", true},
        {"marker then 404", 200, "<html>" + GBK_MARKER + "<p>404</p></html>", false},
        {"404 then marker", 200, "<title>404</title>" + GBK_MARKER, false},
        {"marker without 404", 200, "<html>" + GBK_MARKER + "<p>busy</p></html>", true},
        {"marker in UTF-8 with 404", 200, "<html>" + UTF8_MARKER + " 404</html>", true},
        {"picture starting with a zero byte", 200, zeroFirst, true},
        {"marker behind the first zero byte", 200, behindZero, true},
        {"error in a later chunk", 200, lateRejected, false},
        {"error status with another body", 404, "<html>Not here</html>", false},
        {"server error with an HTML body", 500, "<html><h1>Internal error</h1></html>", false},
        {"server error with a picture body", 500, picture, false},
        {"redirect kept as the answer", 304, "", false},
        {"other success status", 203, "partial", true},
        {"empty body", 200, "", true},
        {"picture", 200, picture, true},
    };
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        // The address carries the row number: "/5" picks row 5. The server is declared after the
        // rows, so it is destroyed before the data its handler refers to.
        const Row& row = rows[std::stoul(request.target.substr(1))];
        return ScriptedReply{CLoopbackHttpServer::Response(row.status, row.body)};
    });
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string url = server.BaseUrl() + "/" + std::to_string(i);
        const std::string name = "pic" + std::to_string(i) + ".jpg";
        EXPECT_EQ(DownloadUrlFile(Wide(url).c_str(), Target(name).c_str()), row.stored);
        EXPECT_EQ(fs::exists(m_folder / name), row.stored) << "a rejected download leaves no file";
        if (row.stored) {
            EXPECT_EQ(ReadFile(m_folder / name), row.body);
        }
        // The folder must hold one file per stored row so far. After row 3, for example, these are
        // the files of rows 1 and 2, since rows 0 and 3 are refused.
        EXPECT_EQ(Others().size(),
                  0u + std::count_if(rows, rows + i + 1, [](const Row& r) { return r.stored; }))
            << "no temporary left";
    }
    for (const RecordedRequest& request : server.Requests()) {
        // The first blank separates name and value, the second belongs to the value itself, as
        // does the one before the line end.
        EXPECT_NE(request.head.find("\r\nUser-Agent:  Wendar/1.0 \r\n"), std::string::npos)
            << request.head;
    }
}

TEST_F(UrlDownload, ExistingFileIsReplacedOnlyBySuccess) {
    const std::string picture = Picture(50000, 4);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/rejected") {
            return ScriptedReply{CLoopbackHttpServer::Response(200, "404 File Not Found")};
        }
        // Announces 90000 bytes and sends 9000. What arrives looks like a good picture, so only
        // the announced length shows that the body is incomplete.
        if (request.target == "/cut") {
            return ScriptedReply{
                "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\n" + picture.substr(0, 9000), true};
        }
        if (request.target == "/stall") {
            return ScriptedReply{
                "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\n" + picture.substr(0, 9000),
                true,
                0,
                0,
                0,
                4000};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, picture)};
    });
    const fs::path target = m_folder / "kept.jpg";
    struct Row {
        const char* name;
        std::string url;
    };
    // The ftp row uses the port of the running server, so its refusal comes from the scheme and
    // not from a port where nobody listens.
    const Row failures[] = {
        {"rejected in the first chunk", server.BaseUrl() + "/rejected"},
        {"body cut short", server.BaseUrl() + "/cut"},
        {"body stalls", server.BaseUrl() + "/stall"},
        {"unreachable", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/a.jpg"},
        {"not http", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a.jpg"},
        {"local file", "file:///etc/hostname"},
        {"malformed", "http//127.0.0.1/a.jpg"},
    };
    for (const Row& row : failures) {
        SCOPED_TRACE(row.name);
        { std::ofstream(target, std::ios::binary) << "earlier picture"; }
        EXPECT_FALSE(DownloadUrlFile(Wide(row.url).c_str(), Wide(target.string()).c_str()));
        // The old content has to survive even when the download fails after thousands of bytes, so
        // the target must not be opened for writing before the body is complete.
        EXPECT_EQ(ReadFile(target), "earlier picture");
        EXPECT_EQ(Others("kept.jpg").size(), 0u);
    }
    EXPECT_TRUE(
        DownloadUrlFile(Wide(server.BaseUrl() + "/good").c_str(), Wide(target.string()).c_str()));
    EXPECT_EQ(ReadFile(target), picture);
    EXPECT_EQ(Others("kept.jpg").size(), 0u);
}

TEST_F(UrlDownload, TakesAnyLengthButNeverLeavesAPartialFile) {
    const CScopedInternetLimits limits({3000, 30, 1024, 2});
    // Longer than any limit a harvest sets for its pictures.
    const std::string large = Picture((64u << 20) + 4097, 6);
    testing_support::CHostileHttpServer server;
    server.Route("/large", testing_support::HostileReply(200, "image/jpeg", large));
    // Announces 2 GiB while having only 5000 bytes of content at hand. The suffix is needed
    // because 2 << 30 does not fit into an int.
    server.Route("/drip", testing_support::HostileDrip(large.substr(0, 5000), 2ull << 30, 8));
    server.Route("/reset", testing_support::HostileReset(large.substr(0, 9000)));
    EXPECT_TRUE(
        DownloadUrlFile(Wide(server.BaseUrl() + "/large").c_str(), Target("large.jpg").c_str()));
    // A plain comparison keeps a failure from printing 64 MiB of bytes.
    EXPECT_TRUE(ReadFile(m_folder / "large.jpg") == large);
    EXPECT_FALSE(
        DownloadUrlFile(Wide(server.BaseUrl() + "/drip").c_str(), Target("drip.jpg").c_str()));
    EXPECT_FALSE(
        DownloadUrlFile(Wide(server.BaseUrl() + "/reset").c_str(), Target("reset.jpg").c_str()));
    EXPECT_EQ(Others("large.jpg").size(), 0u) << "neither a partial picture nor a temporary";
}

TEST_F(UrlDownload, FollowsRedirectsOverHttpOnly) {
    const std::string picture = Picture(70000, 5);
    // The chain runs from /a over /b to /final%20pic.jpg, which falls through to the picture at
    // the end. The first redirect has a body of its own, "see /b", which must not be what gets
    // stored.
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/a") {
            return ScriptedReply{CLoopbackHttpServer::Response(302, "see /b", {"Location: /b"})};
        }
        if (request.target == "/b") {
            return ScriptedReply{
                CLoopbackHttpServer::Response(301, "", {"Location: /final%20pic.jpg"})};
        }
        if (request.target == "/to-file") {
            return ScriptedReply{
                CLoopbackHttpServer::Response(302, "", {"Location: file:///etc/hostname"})};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, picture)};
    });
    EXPECT_TRUE(DownloadUrlFile(Wide(server.BaseUrl() + "/a").c_str(), Target("r.jpg").c_str()));
    EXPECT_EQ(ReadFile(m_folder / "r.jpg"), picture);
    // The escaped blank goes out as it stood in the Location header, neither decoded nor escaped a
    // second time.
    EXPECT_EQ(server.Requests().back().target, "/final%20pic.jpg");
    EXPECT_FALSE(
        DownloadUrlFile(Wide(server.BaseUrl() + "/to-file").c_str(), Target("f.jpg").c_str()));
    EXPECT_FALSE(fs::exists(m_folder / "f.jpg"));
}

TEST_F(UrlDownload, TargetPathsAndArguments) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "bytes")};
    });
    const std::u16string url = Wide(server.BaseUrl() + "/p.jpg");
    // A missing folder is an error and is not created on the way.
    EXPECT_FALSE(DownloadUrlFile(url.c_str(), Target("missing/p.jpg").c_str()));
    EXPECT_FALSE(fs::exists(m_folder / "missing"));
    EXPECT_FALSE(DownloadUrlFile(url.c_str(), Wide(m_folder.string()).c_str()))
        << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(m_folder));
    EXPECT_FALSE(DownloadUrlFile(nullptr, Target("n.jpg").c_str()));
    EXPECT_FALSE(DownloadUrlFile(url.c_str(), nullptr));
    EXPECT_FALSE(DownloadUrlFile(url.c_str(), u""));
    // Covers all the refusals above at once: none of them left a file or a temporary behind.
    EXPECT_TRUE(Others().empty());

    // Chinese names land on disk as UTF-8 under the default code page.
    const std::string chinese = "\xe6\xa0\x91\xe8\x8e\x93\xe6\xb4\xbe_1.jpg";
    EXPECT_TRUE(DownloadUrlFile(url.c_str(), Target(chinese).c_str()));
    EXPECT_EQ(ReadFile(m_folder / chinese), "bytes");

    // A name the code page cannot hold is refused rather than saved under another name.
    const std::string hangul = "\xed\x95\x9c.jpg";
    setenv("BRASSWICK_ANSI_CODEPAGE", "936", 1);
    // The code page has to be loaded again after each change of the variable. The result is kept
    // in a bool and checked later, once the default is back in force for the tests that follow.
    ReloadAnsiCodePage();
    const bool refused = !DownloadUrlFile(url.c_str(), Target(hangul).c_str());
    unsetenv("BRASSWICK_ANSI_CODEPAGE");
    ReloadAnsiCodePage();
    EXPECT_TRUE(refused);
    EXPECT_EQ(Others(chinese).size(), 0u);
    // Address and name are the same as in the refused call, so the code page alone made the
    // difference.
    EXPECT_TRUE(DownloadUrlFile(url.c_str(), Target(hangul).c_str())) << "GB18030 holds it";
}

TEST_F(UrlDownload, SeveralDownloadsAtOnce) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        // The number in the address fixes both content and length: 23 gives salt 23 and 42300
        // bytes. Two downloads that got mixed up would therefore differ in size as well as in
        // bytes.
        const unsigned salt = static_cast<unsigned>(std::stoul(request.target.substr(1)));
        ScriptedReply reply{CLoopbackHttpServer::Response(200, Picture(40000 + salt * 100, salt))};
        // Small pieces with a pause between them stretch each download, which makes the four
        // workers overlap.
        reply.pieceBytes = 8192;
        reply.pieceDelayMs = 1;
        return reply;
    });
    std::atomic<int> stored{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        // `worker` is captured by value because the loop goes on changing it while the thread
        // runs. The rest is captured by reference and stays valid, as the threads are joined
        // before the test returns.
        workers.emplace_back([&, worker] {
            for (int picture = 0; picture < 6; ++picture) {
                // With at most six pictures per worker the factor 10 keeps the numbers apart:
                // worker 3 uses 30 to 35.
                const int id = worker * 10 + picture;
                const std::string url = server.BaseUrl() + "/" + std::to_string(id);
                const std::string name = std::to_string(id) + ".jpg";
                if (DownloadUrlFile(Wide(url).c_str(), Target(name).c_str())) {
                    ++stored;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(stored.load(), 24);
    for (int worker = 0; worker < 4; ++worker) {
        for (int picture = 0; picture < 6; ++picture) {
            const unsigned id = static_cast<unsigned>(worker * 10 + picture);
            EXPECT_EQ(ReadFile(m_folder / (std::to_string(id) + ".jpg")),
                      Picture(40000 + id * 100, id));
        }
    }
    EXPECT_EQ(Others().size(), 24u);
    EXPECT_EQ(server.Connections(), 24) << "one session, one connection per download";
}

}  // namespace
