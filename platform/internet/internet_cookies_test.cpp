// SPDX-License-Identifier: MIT
// The cookies of an internet session: kept from the responses of its connections, sent back
// where they apply, and never seen by another session.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/internet/internet.h"
#include "testing/internet_limits.h"
#include "testing/loopback_http_server.h"
#include "testing/wide_text.h"

using namespace platform;
using namespace testing_support;

namespace {

using Connection = HttpConnectionPtr;
using Request = HttpFilePtr;

// The Cookie header of a request head, "-" without one.
std::string CookieOf(const std::string& head) {
    const std::size_t at = head.find("\r\nCookie: ");
    if (at == std::string::npos) {
        return "-";
    }
    const std::size_t start = at + 10;
    return head.substr(start, head.find("\r\n", start) - start);
}

// "/set/NAME=VALUE[;attributes]" (blanks as %20) answers with that cookie; every other path
// with none. Every answer's body is the Cookie header the request carried.
ReplyHandler CookieServer() {
    return [](const RecordedRequest& request) {
        std::vector<std::string> headers;
        if (request.target.rfind("/set/", 0) == 0) {
            // "%20" back to blanks, copied piece by piece: GCC 12 at -O3 sees overlapping copies
            // in an in-place replace.
            const std::string encoded = request.target.substr(5);
            std::string cookie;
            for (std::size_t at = 0; at < encoded.size();) {
                if (encoded.compare(at, 3, "%20") == 0) {
                    cookie.push_back(' ');
                    at += 3;
                } else {
                    cookie.push_back(encoded[at++]);
                }
            }
            headers.push_back("Set-Cookie: " + cookie);
        }
        return ScriptedReply{CLoopbackHttpServer::Response(200, CookieOf(request.head), headers)};
    };
}

// GET `path` over `connection`: the Cookie header it carried, as the server saw it.
std::string CookieSent(CHttpConnection& connection, const std::string& path) {
    Request request(
        connection.OpenRequest(HTTP_VERB_GET, Wide(path).c_str(), nullptr, 1, nullptr, u"HTTP/1.1",
                               INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT));
    request->SendRequest();
    std::string body(256, '\0');
    UINT stored = 0;
    for (UINT got = 1; got != 0 && stored < body.size(); stored += got) {
        got = request->Read(body.data() + stored, static_cast<UINT>(body.size() - stored));
    }
    body.resize(stored);
    return body;
}

TEST(InternetCookies, ASessionSendsBackWhatItsServersSet) {
    CLoopbackHttpServer server(CookieServer());
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection first(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    struct Row {
        const char* name;
        std::string path;
        std::string cookie;  // the Cookie header the request carries
    };
    const Row rows[] = {
        {"nothing set yet", "/a", "-"},
        {"the answer that sets it", "/set/BAIDUID=one;%20Path=/", "-"},
        {"sent back on the next request", "/b", "BAIDUID=one"},
        {"a second cookie joins it", "/set/MUID=two;%20Path=/", "BAIDUID=one"},
        {"both sent back", "/c", "BAIDUID=one; MUID=two"},
        {"a new value replaces the old", "/set/BAIDUID=three;%20Path=/", "BAIDUID=one; MUID=two"},
        {"the new value goes back", "/d", "BAIDUID=three; MUID=two"},
        {"a cookie for a path", "/set/SUV=four;%20Path=/sub", "BAIDUID=three; MUID=two"},
        {"not sent outside its path", "/e", "BAIDUID=three; MUID=two"},
        {"sent below its path", "/sub/f", "SUV=four; BAIDUID=three; MUID=two"},
        {"an expired cookie is dropped", "/set/MUID=gone;%20Path=/;%20Max-Age=0",
         "BAIDUID=three; MUID=two"},
        {"and no longer sent", "/g", "BAIDUID=three"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CookieSent(*first, row.path), row.cookie);
    }
    // Another connection of the same session has the same cookies; another session has none.
    Connection second(session.GetHttpConnection(server.Host().c_str(), server.Port()));
    EXPECT_EQ(CookieSent(*second, "/h"), "BAIDUID=three");
    CInternetSession other(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    Connection stranger(other.GetHttpConnection(server.Host().c_str(), server.Port()));
    EXPECT_EQ(CookieSent(*stranger, "/i"), "-");
    // The session's connections keep their cookies after the session is closed.
    session.Close();
    EXPECT_EQ(CookieSent(*first, "/j"), "BAIDUID=three");
}

TEST(InternetCookies, ConnectionsOfOneSessionOnSeveralThreads) {
    CLoopbackHttpServer server(CookieServer());
    CInternetSession session(u"T", 0, INTERNET_OPEN_TYPE_DIRECT);
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&, worker] {
            Connection connection(session.GetHttpConnection(u"127.0.0.1", server.Port()));
            // Appended, not summed: GCC 12 at -O3 sees overlapping copies in "w" + digits.
            const std::string name = std::string("w").append(std::to_string(worker));
            for (int round = 0; round < 5; ++round) {
                const std::string value = name + "=" + std::to_string(round);
                (void)CookieSent(*connection, "/set/" + value + ";%20Path=/" + name);
                good += CookieSent(*connection, "/" + name + "/x") == value ? 1 : 0;
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(good.load(), 20);
}

}  // namespace
