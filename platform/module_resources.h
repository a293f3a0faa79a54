#pragma once
// A module's resources (FindResourceW, LoadResource, LockResource, SizeofResource) over the Qt
// resources compiled into that module.
//
// A resource of type T with the integer identifier N is the Qt resource ":/T/N" (for example
// ":/PNG/128"), stored uncompressed, and it belongs to the module whose mapping holds its bytes.
// The Qt resource tree is shared by the whole process, so two modules must not both carry the
// same type and identifier. As on Windows, the handles stay valid as long as the module is
// loaded and need no release. Failures set the last error: ERROR_INVALID_HANDLE (6) for a null
// module, ERROR_RESOURCE_TYPE_NOT_FOUND (1813) when the module holds no resource of that type,
// ERROR_RESOURCE_NAME_NOT_FOUND (1814) when it holds none with that identifier,
// ERROR_INVALID_DATA (13) for a compressed resource.

#include "platform/module_handle.h"
#include "platform/win_types.h"

namespace platform {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

[[nodiscard]] PLATFORM_API HRSRC FindResourceW(HMODULE module, WORD identifier, LPCWSTR type);
// The resource's data handle; null (with the last error) for a null resource.
[[nodiscard]] PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the resource's data.
PLATFORM_API const void* LockResource(HGLOBAL data);
// The size of the resource in bytes; 0 for a null or unknown resource.
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace platform
