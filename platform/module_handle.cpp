// SPDX-License-Identifier: MIT
#include "platform/module_handle.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/code_page.h"
#include "platform/win_error.h"

using platform::CP_UTF8;
using platform::MultiByteToWideChar;

namespace {

// The program's own path; readlink gives no terminator and cuts silently, so grow until the
// answer is shorter than the room given.
bool ReadProgramPath(std::string& path) {
    std::string room(256, '\0');
    for (;;) {
        // A full buffer may mean a cut path, so even a path of exactly 256 bytes takes a second
        // round. One of 300 bytes fills the 256, then comes back as 300 in a room of 512.
        const ssize_t length = ::readlink("/proc/self/exe", room.data(), room.size());
        if (length < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (static_cast<std::size_t>(length) < room.size()) {
            path.assign(room.data(), static_cast<std::size_t>(length));
            return true;
        }
        room.resize(room.size() * 2);
    }
}

// The file mapped at offset 0 at the object's load address. The kernel's table names every
// object by its absolute path, whatever name the loader was given.
bool ReadMappedPath(const void* base, std::string& path) {
    std::ifstream maps("/proc/self/maps");
    if (!maps) {
        SetLastErrorFromErrno();
        return false;
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(base);
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        // A line reads like "7f10a000-7f10c000 r--p 00000000 08:01 4711 /usr/lib/libx.so". Lines
        // without these five fields are passed over.
        if (!(fields >> range >> perms >> offset >> device >> inode)) {
            continue;
        }
        // strtoull stops at the "-", so only the start of the range is compared. An object has
        // several mappings; the zero offset asks for the one that begins at the start of its file.
        if (std::strtoull(range.c_str(), nullptr, 16) != wanted ||
            std::strtoull(offset.c_str(), nullptr, 16) != 0) {
            continue;
        }
        std::string name;
        // The rest of the line is taken whole, since a path may hold spaces; std::ws removes only
        // the padding before it. A mapping without a file leaves the name empty.
        std::getline(fields >> std::ws, name);
        // Names such as "[stack]" or "[vdso]" are not files and have no leading slash.
        if (!name.empty() && name.front() == '/') {
            path = name;
            return true;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
}

bool ReadModulePath(HMODULE module, std::string& path) {
    if (module == nullptr) {
        return ReadProgramPath(path);
    }
    Dl_info info{};
    // dladdr accepts an address anywhere inside an object. The comparison with its base refuses
    // such a pointer, for instance base + 16, as a handle.
    if (::dladdr(module, &info) == 0 || info.dli_fbase != static_cast<void*>(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    return ReadMappedPath(info.dli_fbase, path);
}

}  // namespace

// Every address within one object leads to the same base, so handles can be compared with ==.
HMODULE ModuleFromAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(info.dli_fbase);
}

DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD capacity) {
    // A null buffer is accepted with capacity 0, where nothing is written.
    if (buffer == nullptr && capacity != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string path;
    if (!ReadModulePath(module, path)) {
        return 0;
    }
    std::u16string wide;
    if (!path.empty()) {
        // The first call only counts the UTF-16 units, the second fills them in. The length passed
        // leaves out the terminator, so `wide` has none and it is added below.
        const int units =
            MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
        if (units <= 0) {
            return 0;
        }
        wide.resize(static_cast<std::size_t>(units));
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                            units);
    }
    // Must come before the cut below, where capacity - 1 would wrap around for an unsigned 0. The
    // path has been read by now, so a bad handle is reported ahead of a missing buffer.
    if (capacity == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, to leave a unit for the terminator: a path of 10 units fits a capacity of 11.
    // With 10 it is cut to 9 units, and the result is 10.
    if (wide.size() < capacity) {
        wide.copy(buffer, wide.size());
        buffer[wide.size()] = 0;
        return static_cast<DWORD>(wide.size());
    }
    wide.copy(buffer, capacity - 1);
    buffer[capacity - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return capacity;
}
