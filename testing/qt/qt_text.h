// SPDX-License-Identifier: MIT
#pragma once
// Test support: QString and CStringW share the UTF-16 layout, so the tests convert between them
// without any code page.

#include <QString>

#include "platform/cstring.h"

namespace testing_support {

inline QString Q(const CStringW& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

inline CStringW W(const QString& text) {
    return CStringW(reinterpret_cast<const char16_t*>(text.utf16()));
}

}  // namespace testing_support
