// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/link_identity.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillmoth;

namespace {

TEST(NormaliseLink, ComparesSchemeHostAndPortByMeaning) {
    struct Row {
        const char* name;
        const char* link;
        const char* normal;
        const char* host;
    };
    const Row rows[] = {
        {"scheme and host in capitals", "HTTP://Example.COM/a/B?Q=1", "http://example.com/a/B?Q=1",
         "example.com"},
        {"http's default port", "http://example.com:80/x", "http://example.com/x", "example.com"},
        {"https's default port", "https://example.com:443/x", "https://example.com/x",
         "example.com"},
        {"http's port on https is no default", "https://example.com:80/x",
         "https://example.com:80/x", "example.com"},
        {"another port stays", "http://example.com:8080/x", "http://example.com:8080/x",
         "example.com"},
        {"empty port", "http://example.com:/x", "http://example.com/x", "example.com"},
        {"leading zeros of a default port", "http://example.com:0080/x", "http://example.com/x",
         "example.com"},
        {"leading zeros of another port", "http://example.com:08080/x", "http://example.com:8080/x",
         "example.com"},
        {"fragment", "http://example.com/a.jpg#top", "http://example.com/a.jpg", "example.com"},
        {"fragment holding a slash and a query", "http://example.com/a.jpg#x/y?z",
         "http://example.com/a.jpg", "example.com"},
        {"empty path", "http://Example.com", "http://example.com/", "example.com"},
        {"empty path before a query", "http://example.com?q=1", "http://example.com/?q=1",
         "example.com"},
        {"empty path before a fragment", "https://example.com:443#f", "https://example.com/",
         "example.com"},
        {"path keeps its case and dots", "http://example.com/A/./b/../C.JPG",
         "http://example.com/A/./b/../C.JPG", "example.com"},
        {"percent-escapes left alone", "http://example.com/%7Euser/%e6%A0%91.jpg?q=%2F",
         "http://example.com/%7Euser/%e6%A0%91.jpg?q=%2F", "example.com"},
        {"escape in a host keeps its digits", "http://EX%4Ample.com/", "http://ex%4Ample.com/",
         "ex%4Ample.com"},
        {"user information keeps its case", "http://User:PaSS@Example.com:80/",
         "http://User:PaSS@example.com/", "example.com"},
        {"the last @ ends the user information", "http://a@b@Example.COM/x",
         "http://a@b@example.com/x", "example.com"},
        {"an @ in the query is no user information", "http://Ex.com?x=@Evil.com:80",
         "http://ex.com/?x=@Evil.com:80", "ex.com"},
        {"an @ in the path is no user information", "http://Ex.com/p@Evil.com",
         "http://ex.com/p@Evil.com", "ex.com"},
        {"IPv6 address", "http://[FE80::1]:80/x", "http://[fe80::1]/x", "[fe80::1]"},
        {"IPv6 address with a port", "http://[::1]:8080/", "http://[::1]:8080/", "[::1]"},
        {"IPv6 zone left alone", "http://[FE80::1%25EN0]/", "http://[fe80::1%25EN0]/",
         "[fe80::1%25EN0]"},
        {"IPv6 address without its bracket", "HTTP://[FE80::1/x", "http://[FE80::1/x", ""},
        {"IPv6 address with text after it", "http://[::1]x/", "http://[::1]x/", ""},
        {"port that is no number", "HTTP://Ex.com:8a/x#f", "http://Ex.com:8a/x", ""},
        {"port of too many digits", "http://Ex.com:123456/x", "http://Ex.com:123456/x", ""},
        {"IPv4 address", "http://192.168.0.1:80/a", "http://192.168.0.1/a", "192.168.0.1"},
        {"host beyond ASCII", "HTTPS://例子.测试/树.jpg", "https://例子.测试/树.jpg", "例子.测试"},
        {"trailing dot of a host stays", "http://Example.com./", "http://example.com./",
         "example.com."},
        {"other schemes keep their port", "FTP://Example.com:21/a", "ftp://example.com:21/a",
         "example.com"},
        {"scheme without an authority", "MAILTO:A@B.com#x", "mailto:A@B.com", ""},
        {"no scheme", "//Example.com/x#y", "//Example.com/x", ""},
        {"relative link", "/a/B.jpg#y", "/a/B.jpg", ""},
        {"empty", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quillmoth::NormaliseLink(row.link), row.normal);
        EXPECT_EQ(quillmoth::LinkHost(row.link), row.host);
        // Normal forms are their own normal form.
        EXPECT_EQ(quillmoth::NormaliseLink(quillmoth::NormaliseLink(row.link)), row.normal);
    }
}

}  // namespace
