// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillmoth;

namespace {

TEST(ParseEngineHost, AcceptsSchemeHostAndPort) {
    struct Row {
        const char* name;
        const char* text;
        bool ok;
        bool secure;
        const char* host;
        int port;
    };
    const Row rows[] = {
        {"https default port", "https://image.baidu.com", true, true, "image.baidu.com", 0},
        {"http with port", "http://127.0.0.1:8080", true, false, "127.0.0.1", 8080},
        {"trailing slash", "http://localhost:81/", true, false, "localhost", 81},
        {"ipv6 literal", "http://[::1]:9000", true, false, "[::1]", 9000},
        {"ipv6 without port", "https://[::1]", true, true, "[::1]", 0},
        {"other scheme", "ftp://host", false, false, "", 0},
        {"no scheme", "image.baidu.com", false, false, "", 0},
        {"upper-case scheme", "HTTP://host", false, false, "", 0},
        {"empty host", "http://", false, false, "", 0},
        {"empty host with port", "http://:80", false, false, "", 0},
        {"port zero is the default port", "http://h:0", true, false, "h", 0},
        {"port too large", "http://h:65536", false, false, "", 0},
        {"port not a number", "http://h:8o", false, false, "", 0},
        {"empty port", "http://h:", false, false, "", 0},
        {"path after host", "http://h/x", false, false, "", 0},
        {"blank in host", "http://a b", false, false, "", 0},
        {"user info", "http://u@h", false, false, "", 0},
        {"unclosed bracket", "http://[::1", false, false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHost host;
        host.host = "marker";
        ASSERT_EQ(ParseEngineHost(row.text, &host), row.ok);
        if (row.ok) {
            EXPECT_EQ(host.secure, row.secure);
            EXPECT_EQ(host.host, row.host);
            EXPECT_EQ(host.port, row.port);
        } else {
            EXPECT_EQ(host.host, "marker");  // untouched on failure
        }
    }
}

TEST(GetEngineHost, SettingOverridesDefault) {
    const EngineProfile& bing = GetEngineProfile(SEARCH_ENGINE_BING);
    EngineHost host;
    unsetenv(bing.hostSetting);
    ASSERT_TRUE(GetEngineHost(bing, &host));
    EXPECT_TRUE(host.secure);
    EXPECT_EQ(host.port, 0);
    EXPECT_FALSE(host.host.empty());

    setenv(bing.hostSetting, "", 1);
    ASSERT_TRUE(GetEngineHost(bing, &host));
    EXPECT_TRUE(host.secure);

    setenv(bing.hostSetting, "http://127.0.0.1:1234", 1);
    ASSERT_TRUE(GetEngineHost(bing, &host));
    EXPECT_FALSE(host.secure);
    EXPECT_EQ(host.host, "127.0.0.1");
    EXPECT_EQ(host.port, 1234);

    setenv(bing.hostSetting, "gopher://x", 1);
    EXPECT_FALSE(GetEngineHost(bing, &host));
    unsetenv(bing.hostSetting);

    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        EngineHost defaultHost;
        ASSERT_TRUE(ParseEngineHost(GetEngineProfile(engine).defaultHost, &defaultHost));
        EXPECT_TRUE(defaultHost.secure);
    }
}

}  // namespace
