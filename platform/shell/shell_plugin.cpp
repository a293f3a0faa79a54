// SPDX-License-Identifier: MIT
#include "platform/shell/shell_plugin.h"

namespace {

constexpr platform::ShellServices kServices = {
    platform::shell::BrowseForFolder, platform::shell::NotifyIcon,    platform::shell::LoadImage,
    platform::shell::DeleteBitmap,    platform::shell::ImageOfBitmap, platform::shell::BitmapSize,
};

}  // namespace

// The one symbol the plugin exports: its table, for the version the core was built with.
extern "C" PLATFORM_API const platform::ShellServices* BrasswickShellServices(unsigned version) {
    return version == platform::kShellServicesVersion ? &kServices : nullptr;
}
