// SPDX-License-Identifier: MIT
#pragma once
// The component system's per-thread start-up and its GUID generator, as small as GUID text needs.
// CoInitialize returns S_OK the first time on a thread and S_FALSE (1) while the thread has it
// started already, as on Windows; each successful call is paired with CoUninitialize.

#include "platform/win_types.h"

namespace platform {

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

PLATFORM_API HRESULT CoInitialize(void* reserved);
PLATFORM_API void CoUninitialize();

// A random (version 4, RFC 4122 variant) GUID from the kernel's random source.
PLATFORM_API HRESULT CoCreateGuid(GUID* guid);

}  // namespace platform
