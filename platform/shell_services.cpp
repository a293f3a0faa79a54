// SPDX-License-Identifier: MIT
#include "platform/shell_services.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win_error.h"

namespace platform {
namespace {

// The plugin is no library for programs to link: it lives in a folder of its own below the one
// of the object that holds this code, as distributions keep private objects.
constexpr const char* kPluginBelowLibrary = "brasswick/libbrasswick-shell.so";

std::string PluginPath() {
    const char* setting = std::getenv("BRASSWICK_SHELL_PLUGIN");
    if (setting != nullptr && *setting != 0) {
        return setting;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&PluginPath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return kPluginBelowLibrary;
    }
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           kPluginBelowLibrary;
}

const ShellServices* Load() {
    const std::string path = PluginPath();
    // Never unloaded: Qt cannot be unloaded once its objects exist.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "brasswick: the shell plugin cannot be loaded: %s\n",
                     reason != nullptr ? reason : path.c_str());
        return nullptr;
    }
    auto entry = reinterpret_cast<ShellServicesEntry>(dlsym(plugin, kShellServicesEntry));
    const ShellServices* services = entry != nullptr ? entry(kShellServicesVersion) : nullptr;
    if (services == nullptr) {
        std::fprintf(stderr, "brasswick: %s is not a shell plugin of version %u\n", path.c_str(),
                     kShellServicesVersion);
    }
    return services;
}

}  // namespace

const ShellServices* LoadShellServices() {
    static std::once_flag once;
    static const ShellServices* services = nullptr;
    std::call_once(once, [] { services = Load(); });
    // Outside call_once, so that each failing call sets the error, not just the first.
    if (services == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return services;
}

}  // namespace platform
