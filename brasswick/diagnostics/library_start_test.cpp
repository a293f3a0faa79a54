// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "brasswick.h"

namespace {

// Checks that the handle stored by the library's load-time constructor is its own, and that the
// colour constants keep red in the low byte, green in the next and blue in the third. The handle
// is compared by address first, then by the file name and folder found through it.
TEST(LibraryStart, RecordsItsOwnModuleHandle) {
    const HMODULE handle = BrasswickModuleHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle, ModuleFromAddress(reinterpret_cast<const void*>(&RecordLog)));
    // SystemErrorText must belong to another module, so a handle to just any loaded module does
    // not pass.
    EXPECT_NE(handle, ModuleFromAddress(reinterpret_cast<const void*>(&SystemErrorText)));
    char16_t name[4096] = {};
    const DWORD length = GetModuleFileNameW(handle, name, 4096);
    ASSERT_GT(length, 0u);
    const std::filesystem::path library =
        std::filesystem::canonical(std::string(QUILLMOTH_LIBRARY_DIR) + "/libbrasswick.so");
    EXPECT_EQ(std::u16string(name, length), library.u16string());
    char16_t folder[260] = {};
    ASSERT_EQ(GetApplicationPath(handle, 260, folder), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(folder), library.parent_path().u16string() + u"/");
}

TEST(LibraryStart, ColoursAreRedGreenBlueFromTheLowByte) {
    struct Row {
        const char* name;
        unsigned long value;
        unsigned red, green, blue;
    } rows[] = {
        {"black", COLOR_BLACK, 0, 0, 0},     {"white", COLOR_WHITE, 255, 255, 255},
        {"red", COLOR_RED, 255, 0, 0},       {"green", COLOR_GREEN, 0, 255, 0},
        {"blue", COLOR_BLUE, 0, 0, 255},     {"yellow", COLOR_YELLOW, 255, 255, 0},
        {"gray", COLOR_GRAY, 230, 230, 230},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Yellow, for example, is 255 | 255 << 8 = 0x0000FFFF; gray has 230, or 0xE6, in all three
        // bytes.
        EXPECT_EQ(row.value, row.red | (row.green << 8) | (row.blue << 16));
    }
    EXPECT_EQ(COLOR_GRAY, 0x00E6E6E6ul);
    EXPECT_EQ(COLOR_YELLOW, 0x0000FFFFul);
    EXPECT_EQ(COLOR_BLUE, 0x00FF0000ul);
}

}  // namespace
