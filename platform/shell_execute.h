// SPDX-License-Identifier: MIT
#pragma once
// ShellExecuteW over the desktop's opener (xdg-open): opens a file or folder with the desktop's
// default application.
//
// The result follows the shell on purpose: above 32 on success, otherwise one of the shell's
// open error codes: SE_ERR_FNF (2) for a path that does not exist, SE_ERR_NOASSOC (31) when
// nothing can open it (no opener installed, the opener refuses, or a verb other than "open",
// "explore" or none). The opener is started without a command interpreter, with the absolute
// path as its one argument, so no character of the path is interpreted. It is waited for a few
// seconds; an opener that keeps running after that counts as having opened the item.

#include <cstdint>

#include "platform/win_types.h"
#include "platform/window_handle.h"

using SHELL_RESULT = std::intptr_t;

constexpr SHELL_RESULT SE_ERR_FNF = 2;
constexpr SHELL_RESULT SE_ERR_NOASSOC = 31;
constexpr SHELL_RESULT SHELL_OPENED = 42;
constexpr int SW_SHOWNORMAL = 1;

// `owner`, `parameters`, `folder` and `show` are accepted for the shape of the call; the opener
// takes no parameters.
PLATFORM_API SHELL_RESULT ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR folder, int show);
