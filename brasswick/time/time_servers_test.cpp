// SPDX-License-Identifier: MIT
#include "time/time_servers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brasswick_internal;

namespace {

// A refused entry is expected with its host text kept and valid false, in its original position:
// "a:x,b" gives two servers, not one.
TEST(TimeServers, ParsesTheSetting) {
    struct Entry {
        std::string host;
        unsigned short port;
        bool valid;
    };
    const struct {
        const char* name;
        const char* setting;
        std::vector<Entry> expected;
    } rows[] = {
        {"empty", "", {}},
        {"blanks and commas only", " , ,\t", {}},
        {"a host takes port 37", "time.example", {{"time.example", 37, true}}},
        {"host and port", "127.0.0.1:4037", {{"127.0.0.1", 4037, true}}},
        {"order kept, blanks trimmed, empty entries dropped",
         " a:1 ,, b ,c:65535",
         {{"a", 1, true}, {"b", 37, true}, {"c", 65535, true}}},
        {"bracketed IPv6 with a port", "[::1]:4037", {{"::1", 4037, true}}},
        {"bracketed IPv6 without a port", "[::1]", {{"::1", 37, true}}},
        {"bare IPv6 takes port 37", "::1", {{"::1", 37, true}}},
        {"port 0", "a:0", {{"a", 37, false}}},
        {"port beyond 65535", "a:65536", {{"a", 37, false}}},
        {"port with letters", "a:37x", {{"a", 37, false}}},
        {"empty port", "a:", {{"a", 37, false}}},
        {"no host", ":37", {{"", 37, false}}},
        {"unclosed bracket", "[::1:37", {{"[::1:37", 37, false}}},
        {"junk after the bracket", "[::1]x", {{"[::1]x", 37, false}}},
        {"an invalid entry keeps its place", "a:x,b", {{"a", 37, false}, {"b", 37, true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<TimeServer> servers = ParseTimeServers(row.setting);
        // Fatal on purpose: the loop below indexes both lists with the same i, so a difference in
        // length must stop the test first.
        ASSERT_EQ(servers.size(), row.expected.size());
        for (std::size_t i = 0; i < servers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(servers[i].host, row.expected[i].host);
            EXPECT_EQ(servers[i].valid, row.expected[i].valid);
            // The port of an invalid entry carries no meaning, so it is not compared.
            if (row.expected[i].valid) {
                EXPECT_EQ(servers[i].port, row.expected[i].port);
            }
        }
    }
}

TEST(TimeServers, FallsBackToTheFourDefaults) {
    // The cast gives the braced list one element type; a plain nullptr beside string literals
    // would not deduce. A null stands for an unset variable.
    for (const char* setting : {static_cast<const char*>(nullptr), "", " , "}) {
        SCOPED_TRACE(setting != nullptr ? setting : "(unset)");
        if (setting != nullptr) {
            setenv("BRASSWICK_TIME_SERVERS", setting, 1);
        } else {
            unsetenv("BRASSWICK_TIME_SERVERS");
        }
        const std::vector<TimeServer> servers = ConfiguredTimeServers();
        ASSERT_EQ(servers.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(servers[i].host, kDefaultTimeServers[i]);
            EXPECT_EQ(servers[i].port, 37);
            EXPECT_TRUE(servers[i].valid);
        }
    }
    // A single valid entry replaces the whole default list instead of being added to it.
    setenv("BRASSWICK_TIME_SERVERS", "127.0.0.1:4037", 1);
    const std::vector<TimeServer> servers = ConfiguredTimeServers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].port, 4037);
    // Later tests in the same process would otherwise see this setting.
    unsetenv("BRASSWICK_TIME_SERVERS");
}

}  // namespace
