// SPDX-License-Identifier: MIT
#pragma once
// SHGetSpecialFolderPathW for the one folder the program asks for: the user's desktop folder,
// as the desktop's settings name it (XDG user directories; $HOME/Desktop when they name none).
//
// Writes the path (no trailing "/", at most MAX_PATH - 1 units and a terminator) into `path`,
// which holds MAX_PATH (260) units. The folder is never created, whatever `create` says; its
// name is given even where it does not exist yet. FALSE, with `path` empty, for another folder
// kind, a null buffer, no known home folder, or a path that does not fit.

#include "platform/win_types.h"
#include "platform/window_handle.h"

namespace platform {

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;

PLATFORM_API BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

}  // namespace platform
