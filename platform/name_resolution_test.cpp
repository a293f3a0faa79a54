// SPDX-License-Identifier: MIT
#include "platform/name_resolution.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

namespace {

// The address whose bytes lie in memory as a.b.c.d.
std::uint32_t InMemory(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    const unsigned char raw[4] = {a, b, c, d};
    std::uint32_t value = 0;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

TEST(NameResolution, Literals) {
    struct Row {
        const char* name;
        const char* text;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"dotted quad", "192.168.1.20", InMemory(192, 168, 1, 20)},
        {"two parts", "127.1", InMemory(127, 0, 0, 1)},
        {"hex parts", "0x7f.0.0.0x1", InMemory(127, 0, 0, 1)},
        {"all ones reads as none", "255.255.255.255", INADDR_NONE_VALUE},
        {"a name is no literal", "localhost", INADDR_NONE_VALUE},
        {"octet out of range", "1.2.3.256", INADDR_NONE_VALUE},
        {"empty", "", INADDR_NONE_VALUE},
        {"null", nullptr, INADDR_NONE_VALUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseIPv4Literal(row.text), row.expected);
    }
}

TEST(NameResolution, Names) {
    EXPECT_EQ(ResolveIPv4("localhost"), InMemory(127, 0, 0, 1));
    EXPECT_EQ(ResolveIPv4("127.0.0.1"), InMemory(127, 0, 0, 1));
    // The top-level name "invalid" is reserved and never given out, so the lookup has to fail with
    // or without a network.
    EXPECT_EQ(ResolveIPv4("no-such-host.invalid"), std::nullopt);
    EXPECT_EQ(ResolveIPv4(""), std::nullopt);
    EXPECT_EQ(ResolveIPv4(nullptr), std::nullopt);
}

}  // namespace
