// SPDX-License-Identifier: MIT
#pragma once
// Test support: whether a harvested link looks like a picture address a page really served.

#include "platform/cstring.h"

namespace testing_support {

// An http:// or https:// address with a dot in it and without blanks, control characters,
// backslashes or quotes (what an undone JSON or HTML escape would leave behind).
inline bool LooksLikeAddress(const CStringW& link) {
    if (!link.View().starts_with(u"http://") && !link.View().starts_with(u"https://")) {
        return false;
    }
    for (const char16_t unit : link.View()) {
        if (unit <= u' ' || unit == u'\\' || unit == u'"') {
            return false;
        }
    }
    return link.Find(u'.') > 0;
}

}  // namespace testing_support
