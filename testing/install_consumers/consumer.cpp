// SPDX-License-Identifier: MIT
// A program of somebody else's built against an installed Brasswick: one text conversion and
// one time conversion through the installed header, checked against known answers.

#include <brasswick.h>

#include <cstdio>

int main() {
    CStringW wide;
    if (UTF8ToUnicodeString("\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE", &wide) != 0 ||
        wide != CStringW(u"树莓派")) {
        std::puts("UTF8ToUnicodeString gave a wrong text");
        return 1;
    }
    CStringW hex;
    String2UTF8Hex(wide, hex);
    if (hex != CStringW(u"%E6%A0%91%E8%8E%93%E6%B4%BE")) {
        std::puts("String2UTF8Hex gave a wrong text");
        return 1;
    }
    // One day after the stamps' base, local 1970-01-01 08:00:00 (the caller runs us under UTC).
    CStringW moment;
    if (ConvertTimestampToCommonTime_1970(CStringW(u"86400"), &moment) != 0 ||
        moment != CStringW(u"1970-01-02 08:00:00")) {
        std::puts("ConvertTimestampToCommonTime_1970 gave a wrong moment");
        return 1;
    }
    std::puts("brasswick consumer: ok");
    return 0;
}
