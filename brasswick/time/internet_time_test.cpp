// SPDX-License-Identifier: MIT
// Against RFC 868 servers of the test's own on 127.0.0.1; runs under TZ=Asia/Shanghai.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/time_service_stub.h"

using namespace testing_support;

namespace {

// Tells a result that was left alone from one that was set, even to empty text.
const char16_t kMarker[] = u"marker text";

// The reply that means 2016-03-05 07:08:09 at UTC+8: 3666121689 seconds since 1900.
const std::vector<unsigned char> kReply2016 = {0xDA, 0x84, 0x93, 0xD9};

// Points BRASSWICK_TIME_SERVERS at the given servers for the test's span.
class InternetTime : public ::testing::Test {
  protected:
    // Also runs after a failed assertion, so one test's server list does not reach the next.
    void TearDown() override { unsetenv("BRASSWICK_TIME_SERVERS"); }

    // Joins the addresses with commas in the order given, which is the order in which they are
    // asked.
    static void UseServers(const std::vector<std::string>& addresses) {
        std::string setting;
        for (const std::string& address : addresses) {
            setting += (setting.empty() ? "" : ",") + address;
        }
        // The last argument allows overwriting, so a test can call this again for each row.
        setenv("BRASSWICK_TIME_SERVERS", setting.c_str(), 1);
    }
};

TEST_F(InternetTime, FormatsTheAnswerOfTheFirstServer) {
    // 3666121689 - 2208988800 = 1457132889 Unix seconds; the layouts show that moment in local
    // time, eight hours ahead of UTC. A format without a layout is still a success, with empty
    // text in place of the marker.
    const struct {
        const char* name;
        DWORD format;
        const char16_t* expected;
    } rows[] = {
        {"Unix seconds", 0, u"1457132889"},
        {"layout 1", 1, u"2016-03-05 07:08:09"},
        {"layout 2", 2, u"2016年03月05日 07:08:09"},
        {"layout 3", 3, u"2016/03/05 07:08:09"},
        {"layout 4", 4, u"20160305070809"},
        {"no layout", 7, u""},
        {"no layout either", 5, u""},
    };
    // One server answers all rows, so it has to accept a new connection for each call.
    const CTimeServiceStub server(kReply2016);
    UseServers({server.Address()});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CStringW result(kMarker);
        EXPECT_EQ(GetInternetTime(&result, row.format), 0u);
        EXPECT_EQ(result, row.expected);
    }
}

TEST_F(InternetTime, ReadsTheFirstFourBytesOfOneReceive) {
    // Three bytes read as DA849300, which is D9 = 217 less than the full reply. 80808080 and
    // 00000001 lie below the 1970 shift, so the subtraction wraps: 1 - 2208988800 + 4294967296 =
    // 2085978497.
    const struct {
        const char* name;
        std::vector<unsigned char> reply;
        const char16_t* expected;
    } rows[] = {
        {"four bytes", kReply2016, u"1457132889"},
        {"three bytes: the missing low byte counts as 0", {0xDA, 0x84, 0x93}, u"1457132672"},
        {"eight bytes: only four used",
         {0xDA, 0x84, 0x93, 0xD9, 0xFF, 0xFF, 0xFF, 0xFF},
         u"1457132889"},
        {"longer than the buffer", std::vector<unsigned char>(12, 0x80), u"4241883648"},
        {"before 1970: unsigned 32-bit arithmetic", {0x00, 0x00, 0x00, 0x01}, u"2085978497"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CTimeServiceStub server(row.reply);
        UseServers({server.Address()});
        CStringW result(kMarker);
        EXPECT_EQ(GetInternetTime(&result, 0), 0u);
        EXPECT_EQ(result, row.expected);
    }
}

TEST_F(InternetTime, StopsAtTheFirstUsableAnswer) {
    const CTimeServiceStub first(kReply2016);
    const CTimeServiceStub second(kReply2016);
    UseServers({first.Address(), second.Address()});
    CStringW result;
    EXPECT_EQ(GetInternetTime(&result, 0), 0u);
    EXPECT_EQ(first.Connections(), 1);
    // No connection at all, not merely an unused answer: the loop returns before it turns to the
    // second server.
    EXPECT_EQ(second.Connections(), 0);
}

TEST_F(InternetTime, SkipsUnusableServersForTheNext) {
    const CTimeServiceStub zero({0, 0, 0, 0});
    const CTimeServiceStub empty(std::vector<unsigned char>{});
    const CRefusingPort refusing;
    const CTimeServiceStub good(kReply2016);
    // Each first entry fails at a different step: the value, the receive, the connection and the
    // parsing of the address.
    const struct {
        const char* name;
        std::string first;
    } rows[] = {
        {"a zero time", zero.Address()},
        {"a close without a byte", empty.Address()},
        {"a refused port", refusing.Address()},
        {"an entry without a port number", "127.0.0.1:time"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The good server comes second, so a result proves that the failure before it was passed
        // over.
        UseServers({row.first, good.Address()});
        CStringW result(kMarker);
        EXPECT_EQ(GetInternetTime(&result, 1), 0u);
        EXPECT_EQ(result, u"2016-03-05 07:08:09");
    }
}

TEST_F(InternetTime, ReportsTheLastServersFailureAndLeavesTheResult) {
    const CTimeServiceStub zero({0, 0, 0, 0});
    const CTimeServiceStub empty(std::vector<unsigned char>{});
    const CRefusingPort refusing;
    // The status is that of the last server asked. The servers before it fail with a different
    // status, so a function that kept the first error would not pass.
    const struct {
        const char* name;
        std::vector<std::string> servers;
        DWORD expected;
    } rows[] = {
        {"a zero time", {refusing.Address(), zero.Address()}, ERROR_INTERNET_CANNOT_CONNECT},
        {"a close without a byte",
         {zero.Address(), empty.Address()},
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"four unreachable servers: the fourth's connection error",
         {zero.Address(), empty.Address(), "127.0.0.1:0", refusing.Address()},
         WSAECONNREFUSED},
        {"an entry without a host", {zero.Address(), ":37"}, WSAEINVAL},
        {"a port beyond 65535", {"127.0.0.1:65536"}, WSAEINVAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UseServers(row.servers);
        CStringW result(kMarker);
        EXPECT_EQ(GetInternetTime(&result, 0), row.expected);
        // Text is stored only after a usable answer, so the marker survives when all servers fail.
        EXPECT_EQ(result, kMarker);
    }
}

// Costs the 10 s receive limit once.
TEST_F(InternetTime, GivesUpOnASilentServerAndAsksTheNext) {
    // Accepts the connection but sends nothing, so the receive has to run into its time limit.
    const CTimeServiceStub silent(CTimeServiceStub::Silent{});
    const CTimeServiceStub good(kReply2016);
    UseServers({silent.Address(), good.Address()});
    CStringW result(kMarker);
    EXPECT_EQ(GetInternetTime(&result, 4), 0u);
    EXPECT_EQ(result, u"20160305070809");
    // The second server is asked once, after the first has used up its wait.
    EXPECT_EQ(good.Connections(), 1);
}

TEST_F(InternetTime, RefusesANullResultBeforeAnyConnection) {
    const CTimeServiceStub server(kReply2016);
    UseServers({server.Address()});
    EXPECT_EQ(GetInternetTime(nullptr, 0), ERROR_INVALID_PARAMETER);
    // The null check comes before the server list is read, so the available server sees no
    // connection.
    EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
