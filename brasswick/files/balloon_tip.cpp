// SPDX-License-Identifier: MIT
#include <algorithm>

#include "brasswick.h"

namespace {

// The record size 32-bit Windows gives NOTIFYICONDATAW (956 bytes), whatever our record's own
// size; kept for callers that check it.
constexpr DWORD kBalloonRecordSize = 956;

void CopyCut(const char16_t* source, char16_t* field, std::size_t capacity) {
    std::size_t length = 0;
    if (source != nullptr) {
        while (length + 1 < capacity && source[length] != 0) {
            ++length;
        }
        std::copy_n(source, length, field);
    }
    std::fill(field + length, field + capacity, u'\0');
}

}  // namespace

std::int32_t ShowBalloonTip(NOTIFYICONDATAW* icon, const char16_t* text, const char16_t* title,
                            DWORD timeout, DWORD infoFlags) {
    if (icon == nullptr) {
        return 0;
    }
    icon->cbSize = kBalloonRecordSize;
    icon->uFlags = NIF_INFO;
    icon->uTimeout = timeout;
    icon->dwInfoFlags = infoFlags;
    CopyCut(text, icon->szInfo, NOTIFY_INFO_UNITS);
    CopyCut(title, icon->szInfoTitle, NOTIFY_INFO_TITLE_UNITS);
    return Shell_NotifyIconW(NIM_MODIFY, icon);
}
