// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/outside_text.h"

namespace quillmoth {

CStringW ShowableText(const CStringW& text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    CStringW shown;
    shown.Str().reserve(text.View().size());
    for (const char16_t unit : text.View()) {
        if (IsControlCharacter(unit)) {
            const char16_t escape[] = {u'\\', u'x', kHex[unit >> 4], kHex[unit & 0xF]};
            shown.Append(escape, 4);
        } else if (IsBidiControl(unit)) {
            const char16_t escape[] = {u'\\',
                                       u'u',
                                       kHex[unit >> 12],
                                       kHex[(unit >> 8) & 0xF],
                                       kHex[(unit >> 4) & 0xF],
                                       kHex[unit & 0xF]};
            shown.Append(escape, 6);
        } else {
            shown.AppendChar(unit);
        }
    }
    return shown;
}

CStringW NameableText(const CStringW& text) {
    CStringW name = text;
    for (char16_t& unit : name.Str()) {
        if (IsControlCharacter(unit) || IsBidiControl(unit)) {
            unit = u'_';
        }
    }
    return name;
}

}  // namespace quillmoth
