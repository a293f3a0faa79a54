// SPDX-License-Identifier: MIT
#pragma once
// Code-page conversion in the manner of MultiByteToWideChar / WideCharToMultiByte, over ICU.
//
// The ANSI code page (CP_ACP, CP_THREAD_ACP) is the setting BRASSWICK_ANSI_CODEPAGE: an ICU
// converter name ("gb18030", "windows-936", ...) or a Windows code-page number (936, 54936,
// 65001, 1252, ...). Unset or unknown, it is GB18030.
//
// Windows semantics, kept on purpose because the library's status codes rest on them:
// - sourceLength -1 means a terminated source; the terminator is converted and counted.
// - capacity 0 measures: the result is the number of units the conversion yields, nothing is
//   written.
// - 0 is failure, with the last error set: ERROR_INVALID_PARAMETER for a null source, a zero
//   sourceLength, a null destination with a capacity or an unknown code page;
//   ERROR_INSUFFICIENT_BUFFER when the result does not fit (nothing is written then).
// - Malformed input and unmappable characters are replaced, not refused: U+FFFD in UTF-16, the
//   code page's default character '?' in narrow text. Invisible (default-ignorable) characters
//   such as U+200B and U+FEFF are no exception: where the code page lacks them they become '?'
//   too, as Windows gives them, and are never dropped.

#include "platform/win_types.h"

namespace platform {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x00000001;

PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source,
                                     int sourceLength, char16_t* destination, int capacity);

// defaultChar must be null and usedDefault is only cleared: the library never asks for either.
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source,
                                     int sourceLength, char* destination, int capacity,
                                     const char* defaultChar, BOOL* usedDefault);

// Exactly `sourceLength` bytes of UTF-8 into the ANSI code page, as MultiByteToWideChar(CP_UTF8)
// followed by WideCharToMultiByte(CP_ACP) would convert them, without handing the UTF-16 text
// out: ASCII goes through as it is where the code page keeps it. No terminator is added. The
// bytes written, or 0 with the last error set: ERROR_INVALID_PARAMETER for a null pointer or a
// length or capacity of 0 or less, ERROR_INSUFFICIENT_BUFFER when the result does not fit
// (bytes up to `capacity` may have been written then).
PLATFORM_API int Utf8ToAnsi(const char* source, int sourceLength, char* destination, int capacity);

// The Windows number of the ANSI code page in force (54936 for GB18030, 936, 65001, ...; 0 when
// the setting names a converter without a Windows number).
PLATFORM_API UINT GetACP();

// The ICU name of the ANSI code page in force.
PLATFORM_API const char* AnsiCodePageName();

// Reads BRASSWICK_ANSI_CODEPAGE again (tests switch code pages within one process). Threads
// pick up the new code page at their next conversion.
PLATFORM_API void ReloadAnsiCodePage();

}  // namespace platform
