// SPDX-License-Identifier: MIT
#pragma once
// The file name a whole link (one downloaded as the page gives it, query and all) is saved
// under.

#include "platform/cstring.h"

namespace quillmoth {

// The last segment of the link's path: what follows the last "/" before the query ("?") or the
// fragment ("#"), percent-escapes undone as UTF-8 (malformed UTF-8 becomes U+FFFD, a "%" not
// followed by two hexadecimal digits stays), then made safe for a name: every control character
// and every "/" (an escaped one included) becomes "_". Empty for a link whose path ends in "/".
[[nodiscard]] CStringW FileNameFromWholeLink(const CStringW& link);

}  // namespace quillmoth
