// SPDX-License-Identifier: MIT
#pragma once
// The checks a run's input passes in the dialog before anything starts, beyond an empty
// keyword or folder and no engine ticked.

#include <QString>

#include "platform/cstring.h"

namespace quillmoth {

// The longest name a Linux file system takes for one folder, in bytes.
inline constexpr int kLongestFolderName = 255;

// Whether every folder name the run folder for `keyword` would have (the keyword may nest
// folders with "/") fits kLongestFolderName bytes of UTF-8.
[[nodiscard]] bool RunFolderNameFits(const CStringW& keyword);

// Why pictures cannot be saved below `folder` (the system's reason), or an empty text when
// they can: the folder, or where it does not exist yet the nearest folder above it that does,
// must be a folder this user may write in.
[[nodiscard]] QString SaveFolderUnusableReason(const QString& folder);

}  // namespace quillmoth
