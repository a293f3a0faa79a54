// SPDX-License-Identifier: MIT
#include "platform/com.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/win_error.h"

namespace platform {

namespace {
// Counts component start-ups per thread and builds random GUIDs from kernel random bytes.
thread_local int t_comStarts = 0;
}

HRESULT CoInitialize(void* /*reserved*/) {
    return t_comStarts++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // An unmatched call is ignored; a count of -1 would make the next CoInitialize return S_FALSE.
    if (t_comStarts > 0) {
        --t_comStarts;
    }
}

HRESULT CoCreateGuid(GUID* guid) {
    if (guid == nullptr) {
        return E_INVALIDARG;
    }
    unsigned char bytes[16];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what is already filled.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return E_FAIL;
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // The bytes are joined high byte first, which puts the version digit 4 at the top of Data3.
    guid->Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                  (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

}  // namespace platform
