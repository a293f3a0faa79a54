// SPDX-License-Identifier: MIT
#pragma once
// Inside the library: the one formatter behind every time string.

#include "brasswick.h"

namespace brasswick_internal {

// The local calendar fields of `moment` in layout `format` (1 to 4; other codes give an empty
// text). A moment outside the platform's range renders year, month and day as 0 and hour,
// minute and second as -1.
CStringW FormatTimeString(const CTime& moment, DWORD format);

// The moment at which the local clock reads 1970-01-01 08:00:00; raises
// CAtlException(E_INVALIDARG) when it cannot be represented (zones east of UTC+8).
std::int64_t StampBase();

}  // namespace brasswick_internal
