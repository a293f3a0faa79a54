// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_file_name.h"

#include <string>
#include <string_view>

#include "brasswick.h"
#include "quillmoth/harvest/common/outside_text.h"

namespace quillmoth {
namespace {

// Turns a whole link into a file name. FileNameFromWholeLink cuts the link at its first "?" or "#"
// and takes what follows the last slash, then passes it as UTF-8 through PercentDecoded, which
// works on bytes, and converts the result back. Unescaping comes after the split, so an escaped
// slash cannot start a new segment and is turned into "_" instead. If either conversion fails, the
// segment is used with its escapes.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size()) {
            const int high = HexValue(text[index + 1]);
            const int low = HexValue(text[index + 2]);
            // A zero byte would end the name early: "%00" stays as it is.
            if (high >= 0 && low >= 0 && high + low > 0) {
                bytes += static_cast<char>(high * 16 + low);
                // The digits are skipped and the new byte is not read again: "%2541" gives "%41",
                // not "A".
                index += 2;
                continue;
            }
        }
        bytes += text[index];
    }
    return bytes;
}

}  // namespace

CStringW FileNameFromWholeLink(const CStringW& link) {
    const int end = link.FindOneOf(u"?#");
    const CStringW path = end < 0 ? link : link.Left(end);
    // Without a slash the position is -1 and Mid starts at 0, so the whole path is the name.
    const CStringW segment = path.Mid(path.ReverseFind(u'/') + 1);
    CStringA encoded;
    CStringW name;
    if (WideCharToUTF8String(segment, &encoded) != 0 ||
        UTF8ToUnicodeString(PercentDecoded(encoded.View()).c_str(), &name) != 0) {
        name = segment;
    }
    for (char16_t& unit : name.Str()) {
        if (unit == u'/') {
            unit = u'_';
        }
    }
    return NameableText(name);
}

}  // namespace quillmoth
