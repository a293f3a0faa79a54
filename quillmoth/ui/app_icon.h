// SPDX-License-Identifier: MIT
#pragma once
// The program's icon (resource 128): every size from 16 to 256 pixels.

#include <QIcon>

namespace quillmoth {

[[nodiscard]] QIcon AppIcon();

}  // namespace quillmoth
