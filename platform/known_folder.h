// SPDX-License-Identifier: MIT
#pragma once
// SHGetSpecialFolderPathW for the folders the program asks for, as the desktop's settings name
// them (XDG user directories): the user's desktop folder ($HOME/Desktop when they name none) and
// the user's pictures folder (XDG_PICTURES_DIR in the settings file, else in the environment;
// FALSE when neither names one, or names the home folder itself, which turns the folder off).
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
constexpr int CSIDL_MYPICTURES = 0x0027;

PLATFORM_API BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

}  // namespace platform
