// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/utf8_text.h"

#include "brasswick.h"

namespace quillmoth {

std::string Utf8Of(const CStringW& text) {
    CStringA utf8;
    (void)WideCharToUTF8String(text, &utf8);
    return std::string(utf8.View());
}

CStringW WideOfUtf8(const std::string& text) {
    CStringW wide;
    if (!text.empty()) {
        (void)UTF8ToUnicodeString(text.c_str(), &wide);
    }
    return wide;
}

}  // namespace quillmoth
