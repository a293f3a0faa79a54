// SPDX-License-Identifier: MIT
// The module's folder and the split of a path into folder, name and extension.

#include <string_view>

#include "brasswick.h"

namespace {

constexpr char16_t kSeparator = u'/';
constexpr DWORD kModulePathCapacity = 260;

// Copies `part` and its terminator when it is shorter than `capacity`; false (nothing written)
// otherwise.
bool CopyPart(std::u16string_view part, DWORD capacity, char16_t* destination) {
    if (part.size() >= capacity) {
        return false;
    }
    part.copy(destination, part.size());
    destination[part.size()] = 0;
    return true;
}

}  // namespace

DWORD SplitFilePathName(const char16_t* path, DWORD folderCapacity, char16_t* folder,
                        DWORD nameCapacity, char16_t* name, DWORD extensionCapacity,
                        char16_t* extension) {
    if (path == nullptr || (folder == nullptr && name == nullptr && extension == nullptr) ||
        (folderCapacity == 0 && nameCapacity == 0 && extensionCapacity == 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    // Parts are taken as views of the whole path: no fixed component buffers, so a component
    // of any length is split whole and only the caller's capacities limit what is written.
    const std::u16string_view whole(path);
    const std::size_t lastSeparator = whole.rfind(kSeparator);
    const std::size_t nameStart =
        lastSeparator == std::u16string_view::npos ? 0 : lastSeparator + 1;
    std::u16string folderPart(whole.substr(0, nameStart));
    if (folderPart.empty() || folderPart.back() != kSeparator) {
        folderPart += kSeparator;
    }
    const std::u16string_view last = whole.substr(nameStart);
    const std::size_t dot = last.rfind(u'.');
    const std::u16string_view namePart = last.substr(0, dot);
    const std::u16string_view extensionPart =
        dot == std::u16string_view::npos ? std::u16string_view() : last.substr(dot);

    if (folder != nullptr && !CopyPart(folderPart, folderCapacity, folder)) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (name != nullptr && !CopyPart(namePart, nameCapacity, name)) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (extension != nullptr && !CopyPart(extensionPart, extensionCapacity, extension)) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    return ERROR_SUCCESS;
}

DWORD GetApplicationPath(HMODULE module, DWORD capacity, char16_t* folder) {
    if (capacity == 0 || folder == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    char16_t modulePath[kModulePathCapacity] = {};
    const DWORD length = GetModuleFileNameW(module, modulePath, kModulePathCapacity);
    if (length == 0) {
        const DWORD status = GetLastError();
        // A failure must never read as success.
        return status != ERROR_SUCCESS ? status : ERROR_MOD_NOT_FOUND;
    }
    if (length == kModulePathCapacity && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    return SplitFilePathName(modulePath, capacity, folder, 0, nullptr, 0, nullptr);
}

CStringW GetApplicationPath2() {
    char16_t folder[kModulePathCapacity] = {};
    // Any failure leaves the buffer zeroed: the answer is then the empty string.
    static_cast<void>(GetApplicationPath(nullptr, kModulePathCapacity, folder));
    return CStringW(folder);
}
