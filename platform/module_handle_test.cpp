// SPDX-License-Identifier: MIT
#include "platform/module_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

// Where the build puts this program and the platform library, resolved independently of
// /proc: the build tree is the oracle.
std::u16string ExpectedProgramPath() {
    // canonical resolves links, as the kernel does in the paths it reports, so the two texts can
    // be compared directly. It throws when the file is missing.
    return Wide(std::filesystem::canonical(std::string(QUILLMOTH_BINARY_DIR) +
                                           "/bin/platform_module_handle_test")
                    .string());
}
std::u16string ExpectedPlatformPath() {
    return Wide(
        std::filesystem::canonical(std::string(QUILLMOTH_LIBRARY_DIR) + "/libbrasswick-platform.so")
            .string());
}

// Only its address matters: it lies in the code of the test program.
int LocalFunction() {
    return 1;
}

// A length of 0 would be a failure and 4096 a cut path; only a value between them means that the
// whole name was written.
std::u16string FileName(HMODULE module) {
    std::vector<char16_t> buffer(4096, u'#');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), 4096);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 4096u);
    return std::u16string(buffer.data(), length);
}

TEST(ModuleHandle, NullHandleIsTheProgram) {
    EXPECT_EQ(FileName(nullptr), ExpectedProgramPath());
}

TEST(ModuleHandle, AddressesFindTheirObjects) {
    const HMODULE program = ModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(FileName(program), ExpectedProgramPath());
    // Static, so that it lies in the program's data and not on the stack. Code and data are mapped
    // separately but must give one handle.
    static int localData = 0;
    EXPECT_EQ(ModuleFromAddress(&localData), program);

    // This function is defined in the platform library, so its address must lead to the library
    // and not to the program that calls it.
    const HMODULE platform = ModuleFromAddress(reinterpret_cast<const void*>(&GetModuleFileNameW));
    ASSERT_NE(platform, nullptr);
    EXPECT_NE(platform, program);
    EXPECT_EQ(FileName(platform), ExpectedPlatformPath());
}

TEST(ModuleHandle, AddressesOutsideEveryObjectGiveNoHandle) {
    // The stack is mapped memory but belongs to no loaded object, so it tests more than an
    // unmapped address would.
    int onStack = 0;
    struct Row {
        const char* name;
        const void* address;
    } rows[] = {{"null", nullptr}, {"stack", &onStack}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that the code read below can only come from this call.
        SetLastError(0);
        EXPECT_EQ(ModuleFromAddress(row.address), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
}

// The two rows fail at different points: for the stack address dladdr finds no object, while for
// the program's start + 16 it finds one whose base differs from the handle.
TEST(ModuleHandle, HandlesThatNameNoObjectFail) {
    int onStack = 0;
    const HMODULE program = ModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction));
    struct Row {
        const char* name;
        HMODULE module;
    } rows[] = {
        {"stack address", reinterpret_cast<HMODULE>(&onStack)},
        {"inside an object, not its start",
         reinterpret_cast<HMODULE>(reinterpret_cast<char*>(program) + 16)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(row.module, buffer, 8), 0u);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
        // The mark is still there, so a failed call leaves the buffer as it was, without even a
        // terminator.
        EXPECT_EQ(buffer[0], u'#');
    }
}

// For a path of 10 units, capacities 15 and 11 return 10 with the full text. Capacity 10 returns
// 10 as well, but with 9 units of text, so only the last error tells the two results apart.
TEST(ModuleHandle, CapacitiesFollowWindows) {
    const std::u16string path = ExpectedProgramPath();
    const DWORD length = static_cast<DWORD>(path.size());
    struct Row {
        const char* name;
        DWORD capacity;
        DWORD result;
        DWORD lastError;  // checked when the result is the capacity or 0
        std::u16string text;
    } rows[] = {
        {"room to spare", length + 5, length, 0, path},
        {"exactly room for the terminator", length + 1, length, 0, path},
        {"one unit short", length, length, ERROR_INSUFFICIENT_BUFFER, path.substr(0, length - 1)},
        {"one unit", 1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
        {"two units", 2, 2, ERROR_INSUFFICIENT_BUFFER, path.substr(0, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two units more than the function is told of; they must keep their mark, which shows that
        // nothing is written past the capacity.
        std::vector<char16_t> buffer(row.capacity + 2, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), row.capacity), row.result);
        // Compared in each row: on success the 0 set above has to survive, since the function
        // leaves the last error alone.
        EXPECT_EQ(GetLastError(), row.lastError);
        // Built up to the first zero unit, so the comparison also checks where the terminator was
        // put.
        EXPECT_EQ(std::u16string(buffer.data()), row.text);
        EXPECT_EQ(buffer[row.capacity], u'#');
        EXPECT_EQ(buffer[row.capacity + 1], u'#');
    }
}

// With capacity 0 the valid buffer must stay untouched and the error is the missing room. A null
// buffer with a capacity above 0 is a wrong argument instead, refused before any path is read.
TEST(ModuleHandle, ZeroCapacityAndNullBuffer) {
    char16_t marker = u'#';
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, &marker, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(marker, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 260), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
