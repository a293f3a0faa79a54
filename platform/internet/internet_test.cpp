// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/internet/internet.h"
#include "platform/win_error.h"
#include "testing/environment_override.h"
#include "testing/file_tree.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/python_server_process.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace platform;

namespace {

// Drives the internet client through its two interfaces, the session, connection and request
// objects and the handle functions, mostly against servers on loopback. A typical test gives a
// server a handler that maps a request to a scripted reply, opens a session, sends a request and
// reads the body, then compares the result with the script and with what the server recorded. The
// objects report failures by throwing CInternetException, the handle functions by a null or false
// result and GetLastError. The environment is registered during static initialisation, before the
// tests run, and googletest owns it.
const auto* const g_limits = ::testing::AddGlobalTestEnvironment(new CShortInternetLimits);
using Connection = HttpConnectionPtr;
using Request = HttpFilePtr;

using Handle = InternetHandlePtr;

// Makes a body in which lost, repeated or shifted pieces show. The letter advances by 7 per byte
// (a, h, o, v, c) and by one more every 251 bytes, so the text repeats only after 26 * 251 = 6526
// bytes. Dropping a 4096-byte block, for example, moves the later letters by 10 or 11 places, so
// the comparison fails.
std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return text;
}

// Reads until Read returns 0, which marks the end of the body; a failure in between leaves as the
// exception Read throws. The buffer has one byte more than Read is told about. That guard byte
// holds a value that does not occur in Pattern's lower-case letters, so a write past the count is
// noticed.
std::string ReadAll(CHttpFile& file, UINT chunk = 4096) {
    std::string body;
    std::vector<char> buffer(chunk + 1, '\x5A');
    for (;;) {
        const UINT got = file.Read(buffer.data(), chunk);
        EXPECT_LE(got, chunk);
        EXPECT_EQ(buffer[chunk], '\x5A') << "read past the count";
        if (got == 0) {
            return body;
        }
        body.append(buffer.data(), got);
    }
}

// Only forms the request: nothing goes out until the caller runs SendRequest. The default flags
// keep a redirect as the response, so a test that wants it followed has to pass its own flags. The
// returned pointer owns the request.
Request Get(CHttpConnection& connection, const std::u16string& path,
            DWORD flags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT) {
    Request request(connection.OpenRequest(HTTP_VERB_GET, path.c_str(), nullptr, 1, nullptr,
                                           u"HTTP/1.1", flags));
    return request;
}

// Turns the exception of a failed send into its code so that tables can compare it. A result of 0
// means that the response headers arrived; the body can still fail later, in Read.
DWORD SendError(CHttpFile& file) {
    try {
        file.SendRequest();
    } catch (const CInternetException& e) {
        return e.m_dwError;
    }
    return 0;
}

// The server echoes the target it received, so each row is checked twice: in the body and in the
// recorded request. Only characters that may not stand in a target are escaped, as tab to %09,
// blank to %20 and # to %23. Escapes already present pass through unchanged, so %E6 does not
// become %25E6.
TEST(InternetClient, SendsTheTargetAsFormedAndReusesTheConnection) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "page of " + request.target)};
    });
    CInternetSession session(u"TestSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    struct Row {
        const char* name;
        std::u16string path;
        std::string target;
    };
    const Row rows[] = {
        {"tab and blank", u"/i?tn=resultjson&word=%E6%A0%91\t&pn=30 x",
         "/i?tn=resultjson&word=%E6%A0%91%09&pn=30%20x"},
        {"dot segments kept, fragment mark escaped", u"/a/../b/./c?x=#y", "/a/../b/./c?x=%23y"},
        {"escapes keep their case", u"/%e6%A0/%41?q=%E6%a0", "/%e6%A0/%41?q=%E6%a0"},
        {"brackets and marks", u"/a[1]/!$&'()*+,;=:@?k=[v]", "/a[1]/!$&'()*+,;=:@?k=[v]"},
        {"no query", u"/images/async", "/images/async"},
        {"empty query", u"/p?", "/p?"},
        {"non-ASCII as UTF-8", u"/s?q=\u6811", "/s?q=%E6%A0%91"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Request request = Get(*connection, row.path);
        ASSERT_TRUE(request->SendRequest());
        EXPECT_EQ(ReadAll(*request), "page of " + row.target);
        EXPECT_EQ(server.Requests().back().target, row.target);
    }
    // Seven rows, one connection: each body was read to its end before the next request went out
    // on the same connection object.
    EXPECT_EQ(server.Connections(), 1);
}

// Covers how a request's headers are put together: the first value given for a name wins, a header
// set on the request replaces the session's agent, and nothing carries over to the next request.
TEST(InternetClient, HeadersFollowAddIfNewAndTheSessionAgent) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "ok")};
    });
    CInternetSession session(u"AgentOfSession", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));

    Request first = Get(*connection, u"/one");
    EXPECT_TRUE(first->AddRequestHeaders(u"Accept: */*", HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1));
    EXPECT_TRUE(first->AddRequestHeaders(u"accept: text/html", HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1));
    EXPECT_TRUE(first->AddRequestHeaders(u"User-Agent: Mine/2.0", HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1));
    EXPECT_TRUE(
        first->AddRequestHeaders(u"Connection: Keep-Alive", HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1));
    // A line that is not of the form name: value is refused, and the request can still be sent
    // afterwards.
    EXPECT_FALSE(first->AddRequestHeaders(u"no colon here", HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1));
    first->SendRequest();
    ReadAll(*first);
    Request second = Get(*connection, u"/two");
    second->SendRequest();
    ReadAll(*second);

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& head = requests[0].head;
    // Searching backwards from position 0 can only match at 0, so this checks that the head starts
    // with the request line.
    EXPECT_EQ(head.rfind("GET /one HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nAccept: */*\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("text/html"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Mine/2.0\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("AgentOfSession"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nConnection: Keep-Alive\r\n"), std::string::npos) << head;
    // The port is not the default one for http, so it has to appear in the Host header.
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos)
        << head;
    // The second request carries none of the first one's headers, but the session agent.
    EXPECT_NE(requests[1].head.find("\r\nUser-Agent: AgentOfSession\r\n"), std::string::npos)
        << requests[1].head;
    EXPECT_EQ(requests[1].head.find("Mine/2.0"), std::string::npos);
}

// The reply is written out by hand to have odd blanks around two header values. The raw block must
// keep them as sent, while a query for a single header returns the value trimmed.
TEST(InternetClient, QueriesTheRawHeaderBlockLengthAndStatus) {
    const std::string reply =
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length:  11 \r\n"
        "X-Odd:  spaced  \r\n\r\nnot here!!!";
    CLoopbackHttpServer server([&](const RecordedRequest&) { return ScriptedReply{reply}; });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request request = Get(*connection, u"/missing");
    // The text starts out filled so that the check below can tell a cleared result from one left
    // alone.
    CStringW text(u"stale");
    EXPECT_FALSE(request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, text)) << "nothing sent yet";
    EXPECT_TRUE(text.IsEmpty());
    request->SendRequest();
    ASSERT_TRUE(request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, text));
    // The expected block runs through the blank line that ends the headers. The + 4 keeps those
    // two line ends, and the body after them is not part of the block.
    EXPECT_EQ(text.Str(), Wide(reply.substr(0, reply.find("\r\n\r\n") + 4)));
    ASSERT_TRUE(request->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text));
    EXPECT_EQ(text.Str(), u"11");
    EXPECT_FALSE(request->QueryInfo(HTTP_QUERY_LOCATION, text)) << "no Location sent";
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_TRUE(request->QueryInfo(HTTP_QUERY_STATUS_CODE, text));
    EXPECT_EQ(text.Str(), u"404");
    DWORD status = 0;
    EXPECT_TRUE(request->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 404u);
    // A 404 is an ordinary response here: SendRequest does not throw, and the body can be read
    // like that of a 200.
    EXPECT_EQ(ReadAll(*request), "not here!!!");
}

// A chunked response carries no Content-Length, so the length is unknown while the body is still
// readable. Callers have to treat the failed query as "length not known", not as a failed request.
TEST(InternetClient, AbsentLengthQueryFailsWithEmptyText) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(
            200, CLoopbackHttpServer::Chunked("abc", 2), {"Transfer-Encoding: chunked"})};
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request request = Get(*connection, u"/c");
    request->SendRequest();
    CStringW text(u"stale");
    EXPECT_FALSE(request->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(ReadAll(*request), "abc");
}

// The reply spells the header name in lower case and puts blanks around the address. The query has
// to find it all the same and return the address trimmed, with %2F left escaped. Get's default
// flags matter here: a followed redirect would leave no Location to query.
TEST(InternetClient, LocationOfAKeptRedirect) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(
            302, "", {"location:   http://wappass.example/captcha?from=%2Fi  ", "X-After: 1"})};
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request request = Get(*connection, u"/i");
    request->SendRequest();
    CStringW text;
    ASSERT_TRUE(request->QueryInfo(HTTP_QUERY_LOCATION, text));
    EXPECT_EQ(text.Str(), u"http://wappass.example/captcha?from=%2Fi");
}

TEST(InternetClient, DecodesChunkedAndStreamsLargeBodies) {
    // Declared before the server, so it is destroyed after it: the handler reads this string by
    // reference from the server's side. The extra 17 bytes keep the size from being a multiple of
    // 4096, so reads of that size end in a partial one.
    const std::string big = Pattern(5 * 1024 * 1024 + 17);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/chunked") {
            return ScriptedReply{CLoopbackHttpServer::Response(
                200, CLoopbackHttpServer::Chunked(big, 3000), {"Transfer-Encoding: chunked"})};
        }
        // This body has no chunk framing to mark its end; the row below names the close of the
        // connection as its end.
        if (request.target == "/unsized") {
            return ScriptedReply{CLoopbackHttpServer::Response(200, big, {"X-Unsized"}), true};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, big)};
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    struct Row {
        const char* name;
        std::u16string path;
        // The size passed to Read. A value of 1 is a marker that selects the mixed reading below,
        // not a size used for the whole body.
        UINT chunk;
    };
    const Row rows[] = {{"sized", u"/sized", 4096},
                        {"chunked", u"/chunked", 4096},
                        {"unsized until close", u"/unsized", 4096},
                        {"sized in odd reads", u"/sized", 1},
                        {"sized in large reads", u"/sized", 1 << 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Request request = Get(*connection, row.path);
        request->SendRequest();
        // Changing the read size in the middle of a body must not lose or repeat bytes that the
        // client already holds: 100000 reads of one byte are followed by reads of up to 65536, and
        // the joined text has to equal the original.
        if (row.chunk == 1) {
            // Byte reads over the first part only, then the rest in one go: the stream stays whole.
            std::string head;
            char byte = 0;
            for (int i = 0; i < 100000; ++i) {
                ASSERT_EQ(request->Read(&byte, 1), 1u);
                head += byte;
            }
            EXPECT_EQ(head + ReadAll(*request, 65536), big);
        } else {
            EXPECT_EQ(ReadAll(*request, row.chunk), big);
        }
    }
}

// Sends the same target twice, and only INTERNET_FLAG_NO_AUTO_REDIRECT differs. With it the caller
// sees the 302 and its body; without it, the status, body and header block are those of /final.
TEST(InternetClient, RedirectsAreKeptOrFollowedByFlag) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.target == "/moved") {
            return ScriptedReply{
                CLoopbackHttpServer::Response(302, "moved body", {"Location: /final"})};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, "final body")};
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request kept = Get(*connection, u"/moved");
    kept->SendRequest();
    DWORD status = 0;
    kept->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 302u);
    EXPECT_EQ(ReadAll(*kept), "moved body");
    // Passing the flags explicitly drops the no-redirect flag that Get sets by default.
    Request followed = Get(*connection, u"/moved", INTERNET_FLAG_EXISTING_CONNECT);
    followed->SendRequest();
    followed->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(ReadAll(*followed), "final body");
    CStringW headers;
    followed->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers);
    EXPECT_EQ(headers.Find(u"302"), -1) << "the block is the final response's";
}

// Maps each way a server can fail to the code the caller sees, and also to the moment it is seen:
// trouble before the headers are complete comes out of SendRequest, trouble in the body out of a
// later Read.
TEST(InternetClient, FailuresRaiseInternetCodes) {
    CLoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.target == "/silent") {
            return ScriptedReply{"", true, 0, 0, 0, 4000};
        }
        // Sends the same bytes as /short: 10 of the 100 announced. The difference is what follows.
        // Here the server goes quiet and the client's wait runs out, there it closes at once and
        // the body counts as cut off.
        if (request.target == "/stall") {
            return ScriptedReply{
                "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", true, 0, 0, 0, 4000};
        }
        if (request.target == "/short") {
            return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", true};
        }
        if (request.target == "/huge-headers") {
            std::string headers = "HTTP/1.1 200 OK\r\n";
            while (headers.size() < 300 * 1024) {
                headers += "X-Padding: " + std::string(1000, 'p') + "\r\n";
            }
            return ScriptedReply{headers + "Content-Length: 2\r\n\r\nok", true};
        }
        if (request.target == "/garbage") {
            return ScriptedReply{"this is not http\r\n\r\n", true};
        }
        return ScriptedReply{"", true};  // closed without a word
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    {
        // The port comes from UnusedLoopbackPort, so the connection attempt itself fails and no
        // reply is involved.
        Connection nowhere(session.GetHttpConnection(u"127.0.0.1", UnusedLoopbackPort()));
        Request request = Get(*nowhere, u"/");
        EXPECT_EQ(SendError(*request), ERROR_INTERNET_CANNOT_CONNECT);
        char byte = 0;
        // A request whose send failed must not look like one with an empty body: Read throws
        // instead of returning 0.
        EXPECT_THROW(request->Read(&byte, 1), CInternetException);
    }
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    struct Row {
        const char* name;
        std::u16string path;
        DWORD sendError;  // 0: the headers arrive, the read fails
        // The bytes that arrive before the failure. They must still reach the caller.
        std::string bodyBefore;
        DWORD readError;
    };
    const Row rows[] = {
        {"silent peer", u"/silent", ERROR_INTERNET_TIMEOUT, "", 0},
        {"stalled body", u"/stall", 0, "0123456789", ERROR_INTERNET_TIMEOUT},
        {"body cut short", u"/short", 0, "0123456789", ERROR_INTERNET_CONNECTION_ABORTED},
        {"no reply", u"/closed", ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
        {"not http", u"/garbage", ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
        {"header block over the limit", u"/huge-headers", ERROR_HTTP_INVALID_SERVER_RESPONSE, "",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Request request = Get(*connection, row.path);
        const DWORD sendError = SendError(*request);
        EXPECT_EQ(sendError, row.sendError);
        // With the headers missing there is no body, so the read checks apply only to the rows
        // whose send succeeded.
        if (sendError != 0) {
            continue;
        }
        char buffer[4096];
        // The failure does not swallow what came before it: this Read returns the 10 bytes as a
        // short count, and the next one raises the error. A short count therefore does not mean
        // that the body ended well; only a following 0 does.
        EXPECT_EQ(request->Read(buffer, sizeof buffer), row.bodyBefore.size());
        EXPECT_EQ(std::string(buffer, row.bodyBefore.size()), row.bodyBefore);
        try {
            request->Read(buffer, sizeof buffer);
            ADD_FAILURE() << "no exception";
        } catch (const CInternetException& e) {
            EXPECT_EQ(e.m_dwError, row.readError);
        }
    }
    // The connection recovers after every failure.
    CLoopbackHttpServer good([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "fine")};
    });
    // A second connection object of the same session, so what has to survive the failures above is
    // the session's state.
    Connection again(session.GetHttpConnection(good.Host().c_str(), good.Port()));
    Request request = Get(*again, u"/");
    request->SendRequest();
    EXPECT_EQ(ReadAll(*request), "fine");
}

// A connection carries one response at a time. Sending a second request while the first is only
// partly read ends the first for good, and its later reads must throw instead of returning bytes
// that belong to the second.
TEST(InternetClient, AbandonedRequestDoesNotDisturbTheNext) {
    const std::string big = Pattern(1 << 20);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        return ScriptedReply{
            CLoopbackHttpServer::Response(200, request.target == "/big" ? big : "small")};
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request first = Get(*connection, u"/big");
    first->SendRequest();
    char buffer[100];
    // Takes 100 bytes of 1 MiB, so most of the first body is still outstanding when the second
    // request is sent.
    ASSERT_EQ(first->Read(buffer, sizeof buffer), sizeof buffer);
    Request second = Get(*connection, u"/small");
    second->SendRequest();  // ends the first
    EXPECT_THROW(first->Read(buffer, sizeof buffer), CInternetException);
    EXPECT_EQ(ReadAll(*second), "small");
    // Destroys the ended request after the connection has moved on. Its clean-up must leave the
    // connection usable, which the third request shows.
    first.reset();
    Request third = Get(*connection, u"/small");
    third->SendRequest();
    EXPECT_EQ(ReadAll(*third), "small");
}

// Each thread has its own session and connection; only the server, the counter and the body text
// are shared. The server puts the target in front of the body, so a reply delivered to the wrong
// thread or page fails the comparison.
TEST(InternetClient, ConnectionsOnSeveralThreadsAtOnce) {
    const std::string body = Pattern(300000);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, request.target + body)};
    });
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        // The worker number is captured by value because the loop changes it while the threads
        // run. The other captures are references to locals, which the joins below keep alive long
        // enough.
        workers.emplace_back([&, worker] {
            CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
            Connection connection(session.GetHttpConnection(u"127.0.0.1", server.Port()));
            for (int page = 0; page < 5; ++page) {
                const std::string target =
                    "/w" + std::to_string(worker) + "p" + std::to_string(page);
                Request request = Get(*connection, Wide(target));
                request->SendRequest();
                if (ReadAll(*request) == target + body) {
                    ++good;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // 4 workers times 5 pages make 20 good replies, and 4 connections mean that each worker used a
    // single one for its five pages.
    EXPECT_EQ(good.load(), 20);
    EXPECT_EQ(server.Connections(), 4);
}

// Follows a chain of two redirects with the handle functions: /r1 answers 301, /r2 answers 307 and
// the picture answers 200, so the server records three requests. The second part lists addresses
// and redirects that must give no handle, with the error each one leaves.
TEST(InternetHandles, DownloadFollowsRedirectsAndSendsTheAgent) {
    const std::string picture = Pattern(100000);
    CLoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/r1") {
            return ScriptedReply{CLoopbackHttpServer::Response(301, "", {"Location: /r2"})};
        }
        if (request.target == "/r2") {
            return ScriptedReply{
                CLoopbackHttpServer::Response(307, "gone", {"Location: /pic%20a.jpg"})};
        }
        if (request.target == "/to-file") {
            return ScriptedReply{
                CLoopbackHttpServer::Response(302, "", {"Location: file:///etc/passwd"})};
        }
        if (request.target == "/loop") {
            return ScriptedReply{CLoopbackHttpServer::Response(302, "", {"Location: /loop"})};
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, picture)};
    });
    Handle session(
        InternetOpenW(u" Wendar/1.0 ", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    ASSERT_NE(session, nullptr);
    const std::u16string base = Wide(server.BaseUrl());
    Handle file(InternetOpenUrlW(session.get(), (base + u"/r1").c_str(), nullptr, 0,
                                 INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ASSERT_NE(file, nullptr) << GetLastError();
    DWORD status = 0;
    EXPECT_TRUE(InternetQueryStatusCode(file.get(), &status));
    EXPECT_EQ(status, 200u);
    std::string body;
    char buffer[4096];
    // Starts above zero only to enter the loop. The end of the body is a successful read that
    // delivers 0 bytes, so the call's result alone does not end the loop.
    DWORD got = 1;
    std::vector<DWORD> counts;
    while (got > 0) {
        ASSERT_TRUE(InternetReadFile(file.get(), buffer, 4095, &got));
        counts.push_back(got);
        body.append(buffer, got);
    }
    EXPECT_EQ(body, picture);
    // Every read but the last two fills its buffer.
    for (std::size_t i = 0; i + 2 < counts.size(); ++i) {
        EXPECT_EQ(counts[i], 4095u);
    }
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/pic%20a.jpg");
    for (const RecordedRequest& request : requests) {
        // The blanks around the agent are kept as given, so two of them follow the colon: the
        // header's own and the first one of the agent. Redirected requests carry the agent too.
        EXPECT_NE(request.head.find("\r\nUser-Agent:  Wendar/1.0 \r\n"), std::string::npos)
            << request.head;
    }
    struct Row {
        const char* name;
        std::u16string url;
        DWORD error;
    };
    const Row rows[] = {
        {"redirect to file", base + u"/to-file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"redirect loop", base + u"/loop", ERROR_HTTP_REDIRECT_FAILED},
        {"ftp address", u"ftp://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"file address", u"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"unreachable",
         u"http://127.0.0.1:" + Wide(std::to_string(UnusedLoopbackPort())) + u"/a.jpg",
         ERROR_INTERNET_CANNOT_CONNECT},
        {"malformed", u"http://[zz/a.jpg", ERROR_INTERNET_INVALID_URL},
        {"empty", u"", ERROR_INTERNET_INVALID_URL},
        {"no scheme", u"127.0.0.1:" + Wide(std::to_string(server.Port())) + u"/r1",
         ERROR_INTERNET_INVALID_URL},
        {"scheme of another protocol", u"gopher://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Several neighbouring rows expect the same code, so the error is cleared first; otherwise
        // one left by the row before could satisfy the check.
        SetLastError(0);
        Handle refused(InternetOpenUrlW(session.get(), row.url.c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
}

// Unlike the connection objects, which reuse their connection, the handle functions open a new one
// per download, even for the same address. The three rounds use separate sessions.
TEST(InternetHandles, EachDownloadOpensAConnectionOfItsOwn) {
    // The server would keep every connection open; the downloads must not reuse one another's.
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "picture")};
    });
    const std::u16string url = Wide(server.BaseUrl()) + u"/a.jpg";
    for (int round = 0; round < 3; ++round) {
        Handle session(
            InternetOpenW(u" Wendar/1.0 ", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        Handle file(InternetOpenUrlW(session.get(), url.c_str(), nullptr, 0,
                                     INTERNET_FLAG_NO_CACHE_WRITE, 0));
        ASSERT_NE(file, nullptr) << GetLastError();
        char buffer[64];
        DWORD got = 0;
        ASSERT_TRUE(InternetReadFile(file.get(), buffer, sizeof buffer, &got));
        EXPECT_EQ(std::string(buffer, got), "picture");
    }
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Three connections for three requests already exclude any reuse; the two comparisons below
    // then show which neighbours shared one if the count is off.
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_NE(requests[0].connection, requests[1].connection);
    EXPECT_NE(requests[1].connection, requests[2].connection);
}

// Announces 50000 bytes and sends 3. As with the request objects, the bytes that arrived are
// delivered by a successful read first, and the loss is reported by the next one. The rest checks
// that a handle of the wrong kind is refused.
TEST(InternetHandles, FailedReadsReportAndHandlesAreChecked) {
    CLoopbackHttpServer server([](const RecordedRequest&) {
        return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\nabc", true};
    });
    Handle session(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    Handle file(
        InternetOpenUrlW(session.get(), Wide(server.BaseUrl() + "/p").c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(file, nullptr);
    // The session may go first: the address handle keeps what it needs.
    session.reset();
    char buffer[4096];
    DWORD got = 0;
    EXPECT_TRUE(InternetReadFile(file.get(), buffer, 4095, &got));
    EXPECT_EQ(got, 3u);
    // Set to a value other than 0 so that the next check proves the failed read resets the count.
    got = 7;
    EXPECT_FALSE(InternetReadFile(file.get(), buffer, 4095, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
    Handle other(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    // A session handle is not readable, and below an address handle cannot serve as a session: the
    // functions check the kind of handle, not only that there is one.
    EXPECT_FALSE(InternetReadFile(other.get(), buffer, 10, &got));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(InternetOpenUrlW(file.get(), u"http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    EXPECT_FALSE(InternetCloseHandle(nullptr));
}

// Compares three cases for an address where nobody listens: through the proxy it works, while a
// direct session and a host listed in no_proxy fail. The proxy's request count shows which way
// each one went.
TEST(InternetHandles, ProxyFromTheEnvironmentIsUsed) {
    // The "proxy" is a loopback server that answers every request itself.
    CLoopbackHttpServer proxy([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "via proxy")};
    });
    const CEnvironmentOverride httpProxy("http_proxy", proxy.BaseUrl().c_str());
    const CEnvironmentOverride noProxy("no_proxy", nullptr);
    const CEnvironmentOverride noProxyUpper("NO_PROXY", nullptr);
    // Nobody listens there: only a request through the proxy gets an answer.
    const std::u16string nowhere =
        u"http://127.0.0.1:" + Wide(std::to_string(UnusedLoopbackPort())) + u"/a%20b.jpg";

    Handle session(InternetOpenW(u"T", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    Handle file(InternetOpenUrlW(session.get(), nowhere.c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(file, nullptr) << GetLastError();
    char buffer[100];
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(file.get(), buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // The escape %20 in the address also has to arrive at the proxy unchanged.
    EXPECT_EQ(Wide(proxy.Requests()[0].target), nowhere) << "a proxy gets the absolute form";

    // A direct session ignores the environment.
    Handle direct(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    Handle none(InternetOpenUrlW(direct.get(), nowhere.c_str(), nullptr, 0, 0, 0));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
    {
        // So does a host named in no_proxy.
        const CEnvironmentOverride bypass("no_proxy", "127.0.0.1");
        // Uses the session opened before no_proxy was overridden. The setting still counts, so the
        // environment is consulted when an address is opened, not fixed when the session is made.
        Handle bypassed(InternetOpenUrlW(session.get(), nowhere.c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(bypassed, nullptr);
    }
    // Still the one request from the first download: neither the direct session nor the bypassed
    // host went through the proxy.
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

}  // namespace

namespace {

// No request is sent, so the host name does not have to exist. Without an explicit port the scheme
// decides: 80 for plain and 443 for secure connections. An explicit port such as 8080 is kept.
TEST(InternetClient, DefaultPortsFollowTheScheme) {
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection plain(session.GetHttpConnection(u"example.invalid"));
    // INTERNET_INVALID_PORT_NUMBER stands for "no port chosen" and must be replaced by the
    // scheme's default, not used as a port.
    Connection secure(session.GetHttpConnection(u"example.invalid", INTERNET_FLAG_SECURE,
                                                INTERNET_INVALID_PORT_NUMBER));
    Connection chosen(session.GetHttpConnection(u"example.invalid", DWORD{0}, 8080));
    EXPECT_EQ(plain->GetPort(), 80);
    EXPECT_FALSE(plain->IsSecure());
    EXPECT_EQ(secure->GetPort(), 443);
    EXPECT_TRUE(secure->IsSecure());
    EXPECT_EQ(chosen->GetPort(), 8080);
    // An empty host name is refused here already, before there is a request that could fail.
    EXPECT_THROW((void)session.GetHttpConnection(u""), CInternetException);
}

// The test server's certificate is not among the trusted ones, so the TLS handshake must fail.
// Both interfaces are tried, because each has to report the same code in its own way: one by
// exception, the other by a null handle and the last error.
TEST(InternetClient, UntrustedCertificatesAreRefused) {
    CPythonServerProcess server(std::string(QUILLMOTH_SOURCE_DIR) + "/testing/tls_test_server.py",
                                {});
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(
        session.GetHttpConnection(u"127.0.0.1", INTERNET_FLAG_SECURE, server.Port()));
    Request request = Get(*connection, u"/page");
    EXPECT_EQ(SendError(*request), ERROR_INTERNET_SEC_CERT_ERRORS);

    Handle handles(InternetOpenW(u" Wendar/1.0 ", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    SetLastError(0);
    Handle file(InternetOpenUrlW(handles.get(), Wide(server.BaseUrl() + "/a.jpg").c_str(), nullptr,
                                 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_SEC_CERT_ERRORS);
}

}  // namespace

namespace {

// The most a socket pair can buffer on loopback: the receive and send buffers' upper limits.
std::size_t KernelSocketBuffers() {
    std::size_t total = 0;
    for (const char* file : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        std::ifstream in(file);
        std::size_t low = 0;
        std::size_t initial = 0;
        // Stays in force if the file cannot be opened, because extraction from a failed stream
        // leaves its target alone. With both files absent the total is 2 * 8 = 16 MiB. Otherwise
        // the third number in the file, the upper limit, replaces it.
        std::size_t high = 8u << 20;
        in >> low >> initial >> high;
        total += high;
    }
    return total;
}

// Reads `file` to its end and compares it with `expected` piece by piece.
bool ReadsAs(CHttpFile& file, const std::string& expected, std::size_t offset) {
    // Holds at most 64 KiB at a time, so a body of many megabytes is not collected a second time
    // as it would be by ReadAll. The starting offset lets a caller skip what it has already read
    // and compared.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const UINT got = file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
        if (got == 0) {
            // A body that matches but stops early is a mismatch too, so the end must fall exactly
            // on the expected size.
            return offset == expected.size();
        }
        // The length is checked first: compare shortens its range at the end of the string, and
        // extra bytes should be refused for what they are.
        if (offset + got > expected.size() ||
            expected.compare(offset, got, buffer.data(), got) != 0) {
            return false;
        }
        offset += got;
    }
}

// A reader that stops reading holds the sender back: the client keeps only a bounded chunk, the
// rest waits in the kernel's socket buffers or at the sender.
TEST(InternetClient, BodiesAreStreamedNotHeld) {
    // The most that may have left the server while the reader pauses: the kernel's share plus 4
    // MiB of slack for what the client holds itself. The body is twice that, so a client that took
    // in everything would exceed the bound. With the fallback limits this is 16 + 4 = 20 MiB
    // against a body of 40 MiB.
    const std::size_t buffered = KernelSocketBuffers() + (4u << 20);
    const std::string body = Pattern(2 * buffered);
    CLoopbackHttpServer server([&](const RecordedRequest&) {
        ScriptedReply reply{CLoopbackHttpServer::Response(200, body)};
        reply.pieceBytes = 64 * 1024;
        return reply;
    });
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection connection(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    Request request = Get(*connection, u"/big");
    request->SendRequest();
    std::string first(4096, '\0');
    ASSERT_EQ(request->Read(first.data(), 4096), 4096u);
    // Gives the server time to send until it is held back. Checked at once, the count could be low
    // merely because sending had just begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(server.BytesSent(), buffered);
    EXPECT_EQ(first, body.substr(0, 4096));
    // After the pause the rest must still arrive complete; 4096 is the part already taken by the
    // first read.
    EXPECT_TRUE(ReadsAs(*request, body, 4096));

    // The server's counter runs on across requests, so the second half measures the difference
    // from here.
    const std::size_t before = server.BytesSent();
    Handle handles(InternetOpenW(u"T", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    Handle file(
        InternetOpenUrlW(handles.get(), Wide(server.BaseUrl() + "/big").c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(file, nullptr);
    // The same check for the handle functions: one read, a pause, and the rest of the body stays
    // with the sender.
    char chunk[4095];
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(file.get(), chunk, sizeof chunk, &got));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(server.BytesSent() - before, buffered);
}

}  // namespace

namespace {

// The counterpart to the refused certificates: once SSL_CERT_FILE names the server's own
// certificate, both interfaces accept it. The path is handed to the server process, and the test
// relies on the certificate being there once the server object exists.
TEST(InternetClient, TrustedCertificatesCarryPagesAndDownloads) {
    char folder[] = "/tmp/internet_tls_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string certificate = std::string(folder) + "/trusted.pem";
    CPythonServerProcess server(std::string(QUILLMOTH_SOURCE_DIR) + "/testing/tls_test_server.py",
                                {certificate});
    CLoopbackHttpServer plain([](const RecordedRequest&) {
        return ScriptedReply{CLoopbackHttpServer::Response(200, "plain after tls")};
    });
    {
        // Declared before the session and the handles, so it outlives them and the setting holds
        // for every TLS connection made in this block.
        const CEnvironmentOverride trust("SSL_CERT_FILE", certificate.c_str());
        CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
        Connection connection(
            session.GetHttpConnection(u"127.0.0.1", INTERNET_FLAG_SECURE, server.Port()));
        Request request = Get(*connection, u"/page");
        ASSERT_EQ(SendError(*request), 0u);
        EXPECT_EQ(ReadAll(*request), "ok");

        Handle handles(
            InternetOpenW(u" Wendar/1.0 ", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        struct Row {
            const char* name;
            std::string url;
            std::string body;
        };
        const Row rows[] = {
            {"https address", server.BaseUrl() + "/a.jpg", "ok"},
            {"redirect from https to http",
             server.BaseUrl() + "/redirect-to-http?" + plain.BaseUrl() + "/b.jpg",
             "plain after tls"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            Handle file(InternetOpenUrlW(handles.get(), Wide(row.url).c_str(), nullptr, 0,
                                         INTERNET_FLAG_NO_CACHE_WRITE, 0));
            ASSERT_NE(file, nullptr) << GetLastError();
            char buffer[100];
            DWORD got = 0;
            ASSERT_TRUE(InternetReadFile(file.get(), buffer, sizeof buffer, &got));
            EXPECT_EQ(std::string(buffer, got), row.body);
        }
    }
    // Runs after the inner block, when the sessions and the override that refer to the certificate
    // are gone.
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The certificates trusted follow SSL_CERT_FILE and SSL_CERT_DIR, each alone or both, and the
// system's store where neither is set.
TEST(InternetClient, TrustSettingsNameTheCertificates) {
    CTestTree folder;
    const std::string certificate = folder.Path("trusted.pem");
    CPythonServerProcess server(std::string(QUILLMOTH_SOURCE_DIR) + "/testing/tls_test_server.py",
                                {certificate});
    // A folder of hashed names holding the server's certificate, and one holding nothing.
    const std::string hashed = folder.Path("hashed");
    const std::string empty = folder.Path("empty");
    std::filesystem::create_directory(hashed);
    std::filesystem::create_directory(empty);
    std::filesystem::copy_file(certificate, hashed + "/trusted.pem");
    // OpenSSL looks up certificates in a folder by names derived from a hash of the subject, so
    // the copied file would not be found under its own name. This step adds those names and needs
    // the openssl tool to be installed.
    ASSERT_EQ(std::system(("openssl rehash " + hashed + " >/dev/null 2>&1").c_str()), 0);
    const std::string other = folder.Path("other.pem");
    // Makes a second self-signed certificate with a key of its own. It is valid but unrelated to
    // the server, so naming it must not lead to trust.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=other -days 1 "
                           "-keyout " +
                           folder.Path("other.key") + " -out " + other + " >/dev/null 2>&1")
                              .c_str()),
              0);
    struct Row {
        const char* name;
        // Null stands for a variable that is not set, here and in the folder below. The pointers
        // borrow from the strings above, which live longer than the table.
        const char* file;
        const char* folder;
        bool trusted;
    };
    const Row rows[] = {
        {"the file alone", certificate.c_str(), nullptr, true},
        {"the folder alone", nullptr, hashed.c_str(), true},
        {"the file, and a folder without it", certificate.c_str(), empty.c_str(), true},
        {"another file, and the folder", other.c_str(), hashed.c_str(), true},
        {"another file alone", other.c_str(), nullptr, false},
        {"a folder without it alone", nullptr, empty.c_str(), false},
        {"neither: the system's store", nullptr, nullptr, false},
    };
    // One session serves all rows, so the trust settings have to be taken up anew for each
    // download. The refused rows come after the accepted ones, which also shows that an earlier
    // acceptance is not carried over.
    Handle handles(InternetOpenW(u" Wendar/1.0 ", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CEnvironmentOverride file("SSL_CERT_FILE", row.file);
        const CEnvironmentOverride dir("SSL_CERT_DIR", row.folder);
        // Needed for the accepted rows as well: they expect the error to be 0 after the call, so a
        // successful download must not leave one behind.
        SetLastError(0);
        Handle download(InternetOpenUrlW(handles.get(), Wide(server.BaseUrl() + "/a.jpg").c_str(),
                                         nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
        EXPECT_EQ(download != nullptr, row.trusted);
        EXPECT_EQ(GetLastError(), row.trusted ? 0u : ERROR_INTERNET_SEC_CERT_ERRORS);
    }
}

}  // namespace
