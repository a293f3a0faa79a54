// SPDX-License-Identifier: MIT
// This program links no Qt: the shell services must bring it in themselves, and only when one
// of them is called.

#include "platform/shell_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/bitmap.h"
#include "platform/folder_picker.h"
#include "platform/notify_icon.h"
#include "platform/win_error.h"
#include "testing/file_contents.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

// Checks from within the process that the plugin and Qt are mapped only when a shell service needs
// them, and that services report ERROR_MOD_NOT_FOUND when the plugin is missing. Loaded searches
// the process's own memory map, so its answer holds for the moment of the call. The two tests need
// opposite settings of BRASSWICK_SHELL_PLUGIN and the plugin is loaded once per process, so one
// run skips one of them and covering both takes two runs.
bool Loaded(const std::string& library) {
    return ReadFile("/proc/self/maps").find(library) != std::string::npos;
}

std::u16string Swatch() {
    return Wide(std::string(QUILLMOTH_SOURCE_DIR) +
                "/brasswick/files/resources/brasswick_swatch.bmp");
}

// Goes by the word "missing" in the setting and not by the disk, so the run without a plugin must
// name a path that contains it.
bool PluginMissing() {
    const char* setting = std::getenv("BRASSWICK_SHELL_PLUGIN");
    return setting != nullptr && std::string(setting).find("missing") != std::string::npos;
}

TEST(ShellServices, LoadQtOnlyOnTheirFirstCall) {
    if (PluginMissing()) {
        GTEST_SKIP() << "run with the plugin in its place";
    }
    // Everything of the core but the shell services runs without Qt.
    EXPECT_FALSE(Loaded("libQt6"));
    // Null arguments are turned down before the plugin is asked for, as the check after these
    // calls shows.
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
    EXPECT_FALSE(Loaded("libbrasswick-shell.so"));

    const std::u16string swatch = Swatch();
    const auto bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, swatch.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr);
    // From its private folder, where the install puts it too.
    EXPECT_TRUE(Loaded("/brasswick/libbrasswick-shell.so"));
    EXPECT_TRUE(Loaded("libQt6Widgets"));
    CBitmap held;
    ASSERT_TRUE(held.Attach(bitmap));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(held.GetSize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

TEST(ShellServices, AMissingPluginFailsEveryServiceWithModuleNotFound) {
    if (!PluginMissing()) {
        GTEST_SKIP() << "run with BRASSWICK_SHELL_PLUGIN naming a missing file";
    }
    const std::u16string swatch = Swatch();
    // Clearing the last error before each call proves that the call itself set it, even though the
    // load is attempted only once.
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, swatch.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    BROWSEINFOW description{};
    SetLastError(0);
    EXPECT_EQ(SHBrowseForFolderW(&description), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    NOTIFYICONDATAW icon{};
    SetLastError(0);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &icon));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(Loaded("libQt6"));
}

}  // namespace
