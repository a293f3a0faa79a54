// SPDX-License-Identifier: MIT
#pragma once
// The Win32 file-attribute bits, with their Linux meaning: read-only is the owner's write
// permission being off; hidden is a name beginning with "."; directory is a folder; normal is
// none of the others. Archive and system are never reported.

#include "platform/win_types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
// Set on directory entries that are symbolic links (the entry itself, never its target).
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
