// SPDX-License-Identifier: MIT
#include "quillmoth/ui/app_icon.h"

namespace quillmoth {

// Builds one icon from seven square PNG resources, so Qt can pick a fitting size.
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/quillmoth_%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace quillmoth
