// SPDX-License-Identifier: MIT
#pragma once
// Inside the library: how the time family reads counts of seconds from text, and adds them to
// moments without overflowing.

#include <cstdint>

#include "brasswick.h"

namespace brasswick_internal {

// Like _wtol: ASCII blanks skipped, an optional sign, decimal digits up to the first other
// character; no digits read as 0; values beyond the signed 32-bit range are clamped to it.
std::int32_t ReadClampedLong(const CStringW& text);

// Like wcstod in the C locale (whatever locale the process runs under), then truncated toward
// zero: a decimal number with an optional fraction and exponent, also hexadecimal, "inf" and
// "nan". Text without a number and NaN read as 0; values beyond the signed 64-bit range are
// clamped to it.
std::int64_t ReadTruncatedSeconds(const CStringW& text);

// a + b and a - b, clamped to the signed 64-bit range.
std::int64_t AddSecondsClamped(std::int64_t a, std::int64_t b);
std::int64_t SubtractSecondsClamped(std::int64_t a, std::int64_t b);

}  // namespace brasswick_internal
