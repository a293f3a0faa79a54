// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_decoding.h"

#include <array>

namespace quillmoth {

namespace {

// Baidu's permutation of "0-9a-w": the image of each character, indexed by its ASCII code.
constexpr std::array<char16_t, 128> MakeDecodingTable() {
    std::array<char16_t, 128> table{};
    // Each code starts as its own image, so x, y, z, capitals and punctuation pass the table
    // unchanged.
    for (int code = 0; code < 128; ++code) {
        table[static_cast<std::size_t>(code)] = static_cast<char16_t>(code);
    }
    constexpr char kFrom[] = "0123456789abcdefghijklmnopqrstuvw";
    constexpr char kTo[] = "7dgjmoru140852vsnkheb963wtqplifca";
    // The bound leaves out the terminating zero that sizeof counts. Both strings hold 33
    // characters and have to stay equally long.
    for (std::size_t index = 0; index + 1 < sizeof(kFrom); ++index) {
        table[static_cast<unsigned char>(kFrom[index])] = static_cast<char16_t>(kTo[index]);
    }
    return table;
}

constexpr std::array<char16_t, 128> kDecodingTable = MakeDecodingTable();

}  // namespace

std::int32_t DecodeObjUrl(CStringW& link) {
    // The markers contain letters and digits that the table maps, so they are replaced before the
    // loop runs. The ":", "." and "/" they leave are mapped to themselves.
    link.Replace(u"_z2C$q", u":");
    link.Replace(u"_z&e3B", u".");
    link.Replace(u"AzdH3F", u"/");
    for (char16_t& unit : link.Str()) {
        // Units from 128 up have no entry: the test keeps the index inside the array and the unit
        // as it is.
        if (unit < kDecodingTable.size()) {
            unit = kDecodingTable[unit];
        }
    }
    return 0;
}

std::int32_t CleanUpLink(CStringW& link) {
    const int lastDot = link.ReverseFind(u'.');
    const int lastQuestion = link.ReverseFind(u'?');
    // A character that is not found counts as -1: "pic/a?x" (dot -1, question mark 5) is cut to
    // "pic/a", and a link with neither is left whole.
    if (lastQuestion > lastDot) {
        link = link.Left(lastQuestion);
    }
    link.Remove(u'\\');
    return 0;
}

bool IsPlainAddress(const CStringW& link) {
    // Only the start matters: JSON pages escape the slashes ("http:\/\/").
    CStringW start = link.Left(10);
    // The longest accepted start, "https:\/\/", takes exactly ten units, so the cut above keeps
    // all of it.
    start.Remove(u'\\');
    return start.View().starts_with(u"http://") || start.View().starts_with(u"https://");
}

CStringW FileNameFromLink(const CStringW& link) {
    const int lastSlash = link.ReverseFind(u'/');
    return lastSlash < 0 ? link : link.Mid(lastSlash + 1);
}

}  // namespace quillmoth
