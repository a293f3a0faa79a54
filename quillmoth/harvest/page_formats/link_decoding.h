// SPDX-License-Identifier: MIT
#pragma once
// The transformations a captured picture link goes through before it is named and downloaded.
// Both work in place and cannot fail.

#include <cstdint>

#include "platform/cstring.h"

namespace quillmoth {

// Baidu's link obfuscation undone: the markers "_z2C$q", "_z&e3B" and "AzdH3F" become ":", "."
// and "/" (in that order, each over the whole text), then every digit and every letter a to w
// is mapped once through Baidu's fixed character table; everything else passes unchanged. Links
// of any length are decoded whole. Returns 0.
std::int32_t DecodeObjUrl(CStringW& link);

// Clean-up of any link: when the last "?" stands after the last ".", the link is cut at that
// "?"; then every backslash is removed (JSON escapes such as "\/"). Returns 0.
std::int32_t CleanUpLink(CStringW& link);

// True for a link that is already a plain address (it begins with "http://" or "https://",
// also with its slashes JSON-escaped as "\/"): decoding one would break it.
[[nodiscard]] bool IsPlainAddress(const CStringW& link);

// The part of the link after its last "/", or the whole link when it holds none.
[[nodiscard]] CStringW FileNameFromLink(const CStringW& link);

}  // namespace quillmoth
