// SPDX-License-Identifier: MIT
#pragma once
// A module's resources (FindResourceW, LoadResource, LockResource, SizeofResource) over the
// typed resources compiled into that module by quillmoth_embed_resources (CMake).
//
// A resource has a type (a text such as "BMP") and an integer identifier, and it belongs to the
// module whose mapping holds its bytes. Each module registers its table when it is loaded. As on
// Windows, the handles stay valid as long as the module is loaded and need no release. Failures
// set the last error: ERROR_INVALID_HANDLE (6) for a null module, ERROR_RESOURCE_TYPE_NOT_FOUND
// (1813) when the module holds no resource of that type, ERROR_RESOURCE_NAME_NOT_FOUND (1814)
// when it holds none with that identifier.

#include <cstddef>

#include "platform/module_handle.h"
#include "platform/win_types.h"

namespace platform {

// One entry of a module's generated resource table; the table lives as long as the module.
struct EmbeddedResource {
    const char16_t* type;
    WORD identifier;
    const unsigned char* data;
    DWORD size;
};

// Makes the `count` entries of a module's table known to FindResourceW. Called once per module
// by its generated table while the module loads.
PLATFORM_API void RegisterModuleResources(const EmbeddedResource* resources, std::size_t count);

using HRSRC = const EmbeddedResource*;
using HGLOBAL = const void*;

[[nodiscard]] PLATFORM_API HRSRC FindResourceW(HMODULE module, WORD identifier, LPCWSTR type);
// The resource's data handle; null (with the last error) for a null resource.
[[nodiscard]] PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the resource's data.
PLATFORM_API const void* LockResource(HGLOBAL data);
// The size of the resource in bytes; 0 for a null resource.
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace platform
