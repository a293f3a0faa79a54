// SPDX-License-Identifier: MIT
// GUID text: 32 uppercase hex digits, no braces, no hyphens.

#include <cstdio>
#include <cstring>

#include "brasswick.h"
#include "platform/com.h"

using platform::CoCreateGuid;
using platform::CoInitialize;
using platform::CoUninitialize;
using platform::GUID;

DWORD GUID_Create(DWORD capacity, char* destination) {
    // 33 is the 32 digits plus the terminator; a capacity above 65 is refused as well, even though
    // the text would fit.
    if (capacity == 0 || destination == nullptr || capacity < 33 || capacity > 65) {
        return ERROR_INVALID_PARAMETER;
    }
    const HRESULT started = CoInitialize(nullptr);
    if (started != S_OK) {
        // Includes S_FALSE: the thread had started the component system already.
        if (started == S_FALSE) {
            // S_FALSE still counts as a start that needs its matching CoUninitialize. The caller
            // then gets S_FALSE as a nonzero status, and no GUID.
            CoUninitialize();
        }
        return static_cast<DWORD>(started);
    }
    GUID guid{};
    const HRESULT created = CoCreateGuid(&guid);
    DWORD status = static_cast<DWORD>(created);
    if (created == S_OK) {
        char text[65] = {};
        // The widths add up to 8 + 4 + 4 + 8 * 2 = 32 digits; zero padding keeps that length fixed
        // for small values.
        std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.Data1,
                      guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                      guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
        if (std::strlen(text) < capacity) {
            std::memcpy(destination, text, std::strlen(text) + 1);
            status = ERROR_SUCCESS;
        } else {
            status = ERROR_INSUFFICIENT_BUFFER;
        }
    }
    CoUninitialize();
    return status;
}
