// SPDX-License-Identifier: MIT
#pragma once
// HMODULE / HINSTANCE: a handle that names one loaded object of the process (the program or a
// shared object). The handle is the object's load address, as on Windows; the null handle means
// the running program (/proc/self/exe).

#include "platform/win_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// The handle of the loaded object whose mapping contains `address` (a function or data of it);
// null, with last error ERROR_MOD_NOT_FOUND (126), when no loaded object contains it.
PLATFORM_API HMODULE ModuleFromAddress(const void* address);

// GetModuleFileNameW: the absolute path of the module's file (null: the program), as UTF-16
// from the file system's UTF-8, into `buffer` of `capacity` units. Windows semantics, kept on
// purpose because callers test for them:
// - fits (length < capacity): the path and its terminator; returns the length;
// - too small: the first capacity - 1 units and a terminator; returns `capacity` with last
//   error ERROR_INSUFFICIENT_BUFFER (122); capacity 0 writes nothing and returns 0 (122);
// - failure: returns 0 with the last error set: 87 for a null buffer, 126 for a handle that
//   names no loaded object, or the error of reading the path.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD capacity);
