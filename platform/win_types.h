// SPDX-License-Identifier: MIT
#pragma once
// The handful of Windows scalar types the library's interface is written in.

#include <cstdint>

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = int;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPCSTR = const char*;
using LPSTR = char*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Symbols of the shared objects that callers may use.
#define PLATFORM_API __attribute__((visibility("default")))
