// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/network/page_fetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "testing/hostile_http_server.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace platform;
using namespace quillmoth;

namespace {

const auto* const g_limits = ::testing::AddGlobalTestEnvironment(new CShortInternetLimits);
using Connection = HttpConnectionPtr;

std::string Pattern(std::size_t size, char salt = 0) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] =
            static_cast<char>('A' + (i * 13 + i / 4093 + static_cast<std::size_t>(salt)) % 26);
    }
    return text;
}

struct Page {
    int result = 1234;
    BYTE* body = nullptr;
    DWORD bytes = 0xDEADBEEF;
    PageFetchReport report{0xDEAD, 0xBEEF, "stale"};
    ~Page() { delete[] body; }
    std::string Text() const {
        return body != nullptr ? std::string(reinterpret_cast<const char*>(body), bytes) : "";
    }
};

// The request path of table row `index`: "/" and the index. Appended rather than written as
// "/" + digits: GCC 12 at -O3 takes that operator+ for an overlapping copy (-Wrestrict).
std::u16string RowPath(std::size_t index) {
    return Wide(std::string("/").append(std::to_string(index)));
}

void Fetch(CHttpConnection* connection, const std::u16string& path, Page* page) {
    page->result =
        HttpGetPage(connection, CStringW(path.c_str()), &page->body, &page->bytes, &page->report);
}

using Script = std::function<ScriptedReply()>;

TEST(PageFetcher, HandsBackEveryBodyWithAZeroBehind) {
    const std::string html = "<html><body>\xb2\xbb\xb4\xe6\xd4\xda 404</body></html>";
    const std::string twenty = Pattern(20000, 1);
    const std::string bigChunked = Pattern(4000000, 2);
    const std::string unsized = Pattern(300000, 3);
    struct Row {
        const char* name;
        std::string reply;
        bool close;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"empty body", CLoopbackHttpServer::Response(200, ""), false, ""},
        {"404 with html", CLoopbackHttpServer::Response(404, html, {"Content-Type: text/html"}),
         false, html},
        {"302 not followed",
         CLoopbackHttpServer::Response(302, "<a href=/elsewhere>moved</a>",
                                       {"Location: /elsewhere"}),
         false, "<a href=/elsewhere>moved</a>"},
        {"chunked",
         CLoopbackHttpServer::Response(200, CLoopbackHttpServer::Chunked("{\"data\":[1,2]}", 5),
                                       {"Transfer-Encoding: chunked"}),
         false, "{\"data\":[1,2]}"},
        {"chunked 20,000 bytes",
         CLoopbackHttpServer::Response(200, CLoopbackHttpServer::Chunked(twenty, 4000),
                                       {"Transfer-Encoding: chunked"}),
         false, twenty},
        {"lower-case chunked header",
         CLoopbackHttpServer::Response(200, CLoopbackHttpServer::Chunked(twenty, 999),
                                       {"transfer-encoding: chunked"}),
         false, twenty},
        {"chunked past 3,072,000 bytes",
         CLoopbackHttpServer::Response(200, CLoopbackHttpServer::Chunked(bigChunked, 65536),
                                       {"Transfer-Encoding: chunked"}),
         false, bigChunked},
        {"unsized until close", CLoopbackHttpServer::Response(200, unsized, {"X-Unsized"}), true,
         unsized},
        {"length with leading blanks",
         CLoopbackHttpServer::Response(200, "twelve bytes", {"Content-Length:    12"}), false,
         "twelve bytes"},
        {"lower-case length header",
         CLoopbackHttpServer::Response(200, unsized, {"content-length: 300000"}), false, unsized},
        {"body longer than declared",
         CLoopbackHttpServer::Response(200, "0123456789 and more that was never declared",
                                       {"Content-Length: 10"}),
         true, "0123456789"},
    };
    std::size_t next = 0;
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        const Row& row = rows[std::stoul(request.target.substr(1))];
        return ScriptedReply{row.reply, row.close};
    });
    CInternetSession session(u"BaiduSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    for (; next < rows.size(); ++next) {
        const Row& row = rows[next];
        SCOPED_TRACE(row.name);
        Page page;
        Fetch(connection.get(), RowPath(next), &page);
        EXPECT_EQ(page.result, 0);
        ASSERT_NE(page.body, nullptr);
        EXPECT_EQ(page.bytes, row.body.size());
        EXPECT_EQ(page.Text(), row.body);
        EXPECT_EQ(page.body[page.bytes], 0) << "no zero behind the body";
        EXPECT_EQ(page.report.error, 0u);
        EXPECT_EQ(page.report.status, static_cast<DWORD>(std::stoul(row.reply.substr(9, 3))));
    }
    EXPECT_EQ(server.Requests().size(), rows.size()) << "a redirect was followed";
}

TEST(PageFetcher, SendsTheEngineRequestOverOneConnection) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "page")};
    });
    CInternetSession session(u"SougouSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    const std::u16string paths[] = {u"/pics?query=%CA%F7\t&start=0 ",
                                    u"/pics?query=%CA%F7\t&start=48 ",
                                    u"/pics?query=%CA%F7\t&start=96 "};
    for (const std::u16string& path : paths) {
        Page page;
        Fetch(connection.get(), path, &page);
        EXPECT_EQ(page.result, 0);
        EXPECT_EQ(page.Text(), "page");
    }
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].target, "/pics?query=%CA%F7%09&start=48%20");
    const std::string& head = requests[0].head;
    EXPECT_EQ(head.rfind("GET /pics?query=%CA%F7%09&start=0%20 HTTP/1.1\r\n", 0), 0u) << head;
    const std::size_t keepAlive = head.find("\r\nConnection: Keep-Alive\r\n");
    const std::size_t accept = head.find("\r\nAccept: */*\r\n");
    const std::size_t agent = head.find(
        "\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\r\n");
    EXPECT_NE(keepAlive, std::string::npos) << head;
    EXPECT_NE(accept, std::string::npos) << head;
    EXPECT_NE(agent, std::string::npos) << head;
    EXPECT_LT(keepAlive, accept);
    EXPECT_LT(accept, agent);
    EXPECT_EQ(head.find("SougouSession"), std::string::npos) << head;
    for (const char* name : {"\r\nConnection:", "\r\nAccept:", "\r\nUser-Agent:"}) {
        EXPECT_EQ(head.find(name, head.find(name) + 1), std::string::npos)
            << name << " sent twice: " << head;
    }
    EXPECT_EQ(server.Connections(), 1);
}

TEST(PageFetcher, FailuresReturnMinusOneWithWhatWasRead) {
    const std::string huge = Pattern(MAX_PAGE_BYTES + 5000, 4);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/short") {
            return ScriptedReply{
                "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n" + std::string(100, 'x'),
                true};
        }
        if (request.target == "/stall") {
            return ScriptedReply{
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
                true,
                0,
                0,
                0,
                4000};
        }
        if (request.target == "/silent") {
            return ScriptedReply{"", true, 0, 0, 0, 4000};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, huge, {"X-Unsized"}), true};
    });
    CInternetSession session(u"360Session", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    struct Row {
        const char* name;
        std::u16string path;
        std::string body;  // what the buffer holds
        bool buffer;
        PageFetchReport report;
    };
    const Row rows[] = {
        {"huge declared length, short body",
         u"/short",
         std::string(100, 'x'),
         true,
         {ERROR_INTERNET_CONNECTION_ABORTED, 200, ""}},
        {"stall in the body", u"/stall", "hello", true, {ERROR_INTERNET_TIMEOUT, 200, ""}},
        {"silent peer", u"/silent", "", false, {ERROR_INTERNET_TIMEOUT, 0, ""}},
        {"body past the page limit",
         u"/huge",
         huge.substr(0, MAX_PAGE_BYTES),
         true,
         {ERROR_FILE_TOO_LARGE, 200, ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Page page;
        Fetch(connection.get(), row.path, &page);
        EXPECT_EQ(page.result, -1);
        EXPECT_EQ(page.body != nullptr, row.buffer);
        EXPECT_EQ(page.bytes, row.body.size());
        EXPECT_TRUE(page.Text() == row.body) << "the bytes read are kept";
        if (page.body != nullptr) {
            EXPECT_EQ(page.body[page.bytes], 0);
        }
        EXPECT_EQ(page.report.error, row.report.error);
        EXPECT_EQ(page.report.status, row.report.status);
        EXPECT_EQ(page.report.location, row.report.location);
    }
    // The connection still serves the next page.
    Page page;
    Fetch(connection.get(), u"/short", &page);
    EXPECT_EQ(page.bytes, 100u);
}

TEST(PageFetcher, DrippingPageEndsAsTimedOut) {
    const CScopedInternetLimits limits({3000, 30, 1024, 2});
    testing_support::CHostileHttpServer server;
    server.Route("/i?q=", testing_support::HostileDrip("<html><body>", 0, 4));
    CInternetSession session(u"360Session", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(u"127.0.0.1", server.Port()));
    Page page;
    Fetch(connection.get(), u"/i?q=x", &page);
    EXPECT_EQ(page.result, -1);
    EXPECT_EQ(page.report.error, ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(page.Text().substr(0, 12), "<html><body>") << "what came is kept";
}

TEST(PageFetcher, UnreachableHostAndNullArguments) {
    CInternetSession session(u"BiyingSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection nowhere(session.GetHttpConnection(u"127.0.0.1", UnusedLoopbackPort()));
    Page page;
    Fetch(nowhere.get(), u"/images/async?q=x", &page);
    EXPECT_EQ(page.result, -1);
    EXPECT_EQ(page.body, nullptr);
    EXPECT_EQ(page.bytes, 0u);
    EXPECT_EQ(page.report.error, ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(page.report.status, 0u);

    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "page")};
    });
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    BYTE marker = 0x5A;
    BYTE* body = &marker;
    DWORD bytes = 77;
    EXPECT_EQ(HttpGetPage(connection.get(), CStringW(u"/a"), nullptr, &bytes), 87);
    EXPECT_EQ(bytes, 77u);
    EXPECT_EQ(HttpGetPage(connection.get(), CStringW(u"/a"), &body, nullptr), 87);
    EXPECT_EQ(body, &marker);
    EXPECT_EQ(HttpGetPage(nullptr, CStringW(u"/a"), &body, &bytes), 87);
    EXPECT_EQ(body, &marker);
    EXPECT_EQ(bytes, 77u);
    EXPECT_TRUE(server.Requests().empty()) << "nothing may be sent";
}

}  // namespace

// Array allocations of this program are counted while a fetch runs, to see what the fetcher
// reserves for a page. All four array forms go to malloc and free so that they stay paired.
namespace {
std::atomic<bool> g_watchArrays{false};
std::atomic<std::size_t> g_largestArray{0};
void* AllocateArray(std::size_t size) noexcept {
    if (g_watchArrays.load()) {
        std::size_t seen = g_largestArray.load();
        while (size > seen && !g_largestArray.compare_exchange_weak(seen, size)) {
        }
    }
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new[](std::size_t size) {
    void* block = AllocateArray(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateArray(size);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

TEST(PageFetcher, HeadersNeverDecideAnAllocationByThemselves) {
    struct Row {
        const char* name;
        std::string reply;
        bool close;
        int result;
        std::size_t body;
        std::size_t largest;  // the largest block reserved for the page
    };
    const Row rows[] = {
        {"announced 0", CLoopbackHttpServer::Response(200, ""), false, 0, 0, 1},
        {"announced 1000", CLoopbackHttpServer::Response(200, std::string(1000, 'a')), false, 0,
         1000, 1001},
        {"chunked",
         CLoopbackHttpServer::Response(200, CLoopbackHttpServer::Chunked("abc", 2),
                                       {"Transfer-Encoding: chunked"}),
         false, 0, 3, 3072001},
        {"announced 4,000,000,000, sent 100",
         "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n" + std::string(100, 'b'), true, -1,
         100, (8u << 20) + 1},
        // libcurl cannot hold that length and reads to the close instead.
        {"announced past 32 bits",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n" + std::string(10, 'c'),
         true, 0, 10, (8u << 20) + 1},
    };
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        const Row& row = rows[std::stoul(request.target.substr(1))];
        return ScriptedReply{row.reply, row.close};
    });
    CInternetSession session(u"360Session", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        Page page;
        g_largestArray = 0;
        g_watchArrays = true;
        Fetch(connection.get(), RowPath(i), &page);
        g_watchArrays = false;
        EXPECT_EQ(page.result, row.result);
        EXPECT_EQ(page.bytes, row.body);
        EXPECT_EQ(g_largestArray.load(), row.largest);
    }
}

}  // namespace

namespace {

TEST(PageFetcher, GivenHeadersTakeThePlaceOfTheClassicOnes) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.target == "/away") {
            return ScriptedReply{CLoopbackHttpServer::Response(
                302, "moved", {"Location: http://wappass.example/static/captcha?x=1"})};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, "page")};
    });
    CInternetSession session(u"BaiduSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    const std::vector<CStringW> headers = {u"User-Agent: Mozilla/5.0 (X11) Chrome/131.0",
                                           u"Accept-Language: zh-CN,zh;q=0.9",
                                           u"Referer: http://127.0.0.1/"};
    Page page;
    page.result = HttpGetPage(connection.get(), CStringW(u"/today"), &page.body, &page.bytes,
                              &page.report, &headers);
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(page.Text(), "page");
    EXPECT_EQ(page.report.location, "");
    Page moved;
    Fetch(connection.get(), u"/away", &moved);
    EXPECT_EQ(moved.result, 0);
    EXPECT_EQ(moved.report.status, 302u);
    EXPECT_EQ(moved.report.location, "http://wappass.example/static/captcha?x=1");
    EXPECT_EQ(moved.Text(), "moved");

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& head = requests[0].head;
    const std::size_t agent = head.find("\r\nUser-Agent: Mozilla/5.0 (X11) Chrome/131.0\r\n");
    const std::size_t language = head.find("\r\nAccept-Language: zh-CN,zh;q=0.9\r\n");
    const std::size_t referer = head.find("\r\nReferer: http://127.0.0.1/\r\n");
    EXPECT_NE(agent, std::string::npos) << head;
    EXPECT_LT(agent, language) << head;
    EXPECT_LT(language, referer) << head;
    EXPECT_EQ(head.find("MSIE"), std::string::npos) << head;
    EXPECT_EQ(head.find("Connection: Keep-Alive"), std::string::npos) << head;
    // The classic request on the same connection still carries the classic three.
    EXPECT_NE(requests[1].head.find("\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0"),
              std::string::npos);
    EXPECT_EQ(requests[1].head.find("Accept-Language"), std::string::npos);
    EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
