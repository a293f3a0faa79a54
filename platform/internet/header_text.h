// SPDX-License-Identifier: MIT
#pragma once
// Small readers of HTTP header text and the UTF-8 form of the client's wide arguments, shared by
// the connection classes, the URL handles and the download pool.

#include <string>
#include <string_view>
#include <vector>

namespace platform::internet_detail {

// Whether `text` begins with `lowerPrefix` (given in lower case), ASCII letters compared
// without case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// The non-empty lines of header text, without their CR LF or LF.
std::vector<std::string_view> HeaderLines(std::string_view text);

// A header line's name in lower case, blanks before its colon removed.
std::string LowerName(std::string_view line);

// The value of the first header named `lowerName` in a raw header block, blanks around it
// removed; false when there is none.
bool HeaderValue(std::string_view raw, std::string_view lowerName, std::string* value);

// UTF-16 to UTF-8 (empty for null).
std::string Utf8(const char16_t* text, int length = -1);

}  // namespace platform::internet_detail
