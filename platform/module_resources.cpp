// SPDX-License-Identifier: MIT
#include "platform/module_resources.h"

#include <mutex>
#include <string_view>
#include <vector>

#include "platform/win_error.h"

namespace platform {
namespace {

// Keeps a list of the resource tables of the loaded modules and searches it by module, type and
// identifier. Registration adds a table under the mutex, and a search holds the same mutex while
// it walks the list. What a search returns points into the module's own table, not into the list,
// so it stays good when the list grows.
struct ResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
    HMODULE module;  // found once, when the table is registered
};

std::mutex g_tablesMutex;

// Built on first use, because modules register while they load, possibly before this file's own
// static objects would be set up.
std::vector<ResourceTable>& Tables() {
    static std::vector<ResourceTable> tables;
    return tables;
}

}  // namespace

void RegisterModuleResources(const EmbeddedResource* resources, std::size_t count) {
    if (resources == nullptr || count == 0) {
        return;
    }
    // The first entry's bytes lie in the module's mapping, so their address yields its handle; one
    // entry stands for the whole table.
    const HMODULE module = ModuleFromAddress(resources[0].data);
    const std::lock_guard<std::mutex> lock(g_tablesMutex);
    Tables().push_back({resources, count, module});
}

HRSRC FindResourceW(HMODULE module, WORD identifier, LPCWSTR type) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A null type is treated as an empty one. Neither matches an entry, so the search ends with
    // the error for an unknown type.
    const std::u16string_view wanted = type != nullptr ? type : u"";
    bool typeFound = false;
    const std::lock_guard<std::mutex> lock(g_tablesMutex);
    for (const ResourceTable& table : Tables()) {
        if (table.module != module) {
            continue;
        }
        for (std::size_t i = 0; i < table.count; ++i) {
            const EmbeddedResource& entry = table.entries[i];
            if (!wanted.empty() && entry.type == wanted) {
                // Remembered across all tables of the module, to choose between the two errors at
                // the end.
                typeFound = true;
                if (entry.identifier == identifier) {
                    return &entry;
                }
            }
        }
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return resource->data;
}

const void* LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE /*module*/, HRSRC resource) {
    return resource != nullptr ? resource->size : 0;
}

}  // namespace platform
