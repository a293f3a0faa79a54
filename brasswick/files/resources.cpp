// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "brasswick.h"
#include "platform/file_api.h"
#include "platform/module_resources.h"

using platform::CFileHandle;
using platform::CREATE_ALWAYS;
using platform::CreateFileW;
using platform::FindResourceW;
using platform::GENERIC_WRITE;
using platform::HGLOBAL;
using platform::HRSRC;
using platform::LockResource;
using platform::SizeofResource;

namespace {

// A write may take fewer bytes than offered: if 4 of 10 are taken, the next pass offers the 6 from
// offset 4. No bytes at all gives success without a write.
DWORD WriteAll(const CFileHandle& file, const std::vector<BYTE>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step =
            ::write(file.Descriptor(), bytes.data() + written, bytes.size() - written);
        // A signal came before anything was written, so the same range is offered again.
        if (step < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 sets no errno, so it gets a fixed code; going on would risk looping
        // forever.
        if (step <= 0) {
            return step < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
        }
        written += static_cast<std::size_t>(step);
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD ReleaseResourc(HMODULE module, DWORD resourceId, CStringW resourceType, CStringW filePath) {
    if (module == nullptr || resourceType.GetLength() == 0 || filePath.GetLength() == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // An identifier is an integer resource name: only its low 16 bits count.
    const HRSRC resource =
        FindResourceW(module, static_cast<WORD>(resourceId & 0xFFFFu), resourceType.GetString());
    if (resource == nullptr) {
        return GetLastError();
    }
    const HGLOBAL loaded = LoadResource(module, resource);
    if (loaded == nullptr) {
        return GetLastError();
    }
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    std::vector<BYTE> bytes(data, data + SizeofResource(module, resource));

    // The file is opened only now, so a failed lookup leaves no file behind.
    CFileHandle file = CreateFileW(filePath.GetString(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    if (!file.IsValid()) {
        return GetLastError();
    }
    return WriteAll(file, bytes);
}
