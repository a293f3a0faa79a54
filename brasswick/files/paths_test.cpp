// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/file_contents.h"

using namespace testing_support;

namespace {

// No expected part may begin with this character, or an unwritten buffer would look like a written
// one. It must also differ from 0, which would pass for a terminator.
constexpr char16_t kMarker = u'#';

struct SplitRow {
    const char* name;
    const char16_t* path;
    const char16_t* folder;
    const char16_t* baseName;
    const char16_t* extension;
};

// For "/tmp/archive.tar.gz" the last separator is at index 4, so the last component starts at 5;
// its last dot is at index 11, which gives "archive.tar" and ".gz". An empty folder part gets a
// "/" of its own, hence "/" for a bare name, and a dot at index 0 leaves the name empty.
const SplitRow kSplitRows[] = {
    {"full path", u"/home/user/pictures/cat.jpg", u"/home/user/pictures/", u"cat", u".jpg"},
    {"bare file name", u"cat.jpg", u"/", u"cat", u".jpg"},
    {"two dots: extension from the last", u"/tmp/archive.tar.gz", u"/tmp/", u"archive.tar", u".gz"},
    {"no extension", u"/tmp/README", u"/tmp/", u"README", u""},
    {"folder only", u"/tmp/pictures/", u"/tmp/pictures/", u"", u""},
    {"root", u"/", u"/", u"", u""},
    {"empty path", u"", u"/", u"", u""},
    {"relative folders", u"a/b/c.txt", u"a/b/", u"c", u".txt"},
    {"dot in a folder name only", u"/a.d/file", u"/a.d/", u"file", u""},
    {"leading dot name", u"/home/u/.bashrc", u"/home/u/", u"", u".bashrc"},
    {"trailing dot", u"/tmp/name.", u"/tmp/", u"name", u"."},
    {"backslash is a name character here", u"/tmp/a\\b.txt", u"/tmp/", u"a\\b", u".txt"},
    {"doubled separators kept", u"//srv//x.y", u"//srv//", u"x", u".y"},
    {"Chinese names", u"/图片/树莓派.png", u"/图片/", u"树莓派", u".png"},
};

TEST(SplitFilePathName, SplitsEveryPart) {
    for (const SplitRow& row : kSplitRows) {
        SCOPED_TRACE(row.name);
        // Fresh buffers for each row, so text from the row before cannot satisfy a check.
        std::vector<char16_t> folder(300, kMarker), name(300, kMarker), extension(300, kMarker);
        ASSERT_EQ(SplitFilePathName(row.path, 300, folder.data(), 300, name.data(), 300,
                                    extension.data()),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(folder.data()), row.folder);
        EXPECT_EQ(std::u16string(name.data()), row.baseName);
        EXPECT_EQ(std::u16string(extension.data()), row.extension);
        // Nothing written behind the terminator.
        EXPECT_EQ(folder[std::char_traits<char16_t>::length(row.folder) + 1], kMarker);
        // Length + 1 is the first index behind the terminator: "cat" fills 0 to 2, its terminator
        // is at 3, and index 4 must still hold the marker.
        EXPECT_EQ(name[std::char_traits<char16_t>::length(row.baseName) + 1], kMarker);
        EXPECT_EQ(extension[std::char_traits<char16_t>::length(row.extension) + 1], kMarker);
    }
}

TEST(SplitFilePathName, OnlyRequestedPartsAreWritten) {
    char16_t name[16];
    std::fill(std::begin(name), std::end(name), kMarker);
    // One non-null pointer and one non-zero capacity are enough to pass the argument check; a part
    // with a null pointer is skipped whatever its capacity.
    EXPECT_EQ(SplitFilePathName(u"/a/b.c", 0, nullptr, 16, name, 0, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"b");
    // "b" is at index 0 and its terminator at 1, so 2 is the first unit that must stay as it was.
    EXPECT_EQ(name[2], kMarker);
}

// Capacities against the parts of /ab/cd.ef: folder "/ab/" (4), name "cd" (2), ext ".ef" (3).
struct CapacityRow {
    const char* name;
    DWORD folderCapacity, nameCapacity, extensionCapacity;
    DWORD status;
    const char16_t* folder;  // nullptr: left unwritten
    const char16_t* baseName;
    const char16_t* extension;
};

// A capacity has to exceed the part's length to leave room for the terminator: "cd" has 2 units,
// so 3 is enough and 2 is refused. Parts are written in the order folder, name, extension, and the
// first refusal ends the call, so earlier parts stay written and later ones are untouched.
const CapacityRow kCapacityRows[] = {
    {"exact room everywhere", 5, 3, 4, ERROR_SUCCESS, u"/ab/", u"cd", u".ef"},
    {"folder one unit short: nothing else written", 4, 50, 50, ERROR_INSUFFICIENT_BUFFER, nullptr,
     nullptr, nullptr},
    {"folder capacity 0", 0, 50, 50, ERROR_INSUFFICIENT_BUFFER, nullptr, nullptr, nullptr},
    {"name one unit short: folder stays written", 5, 2, 50, ERROR_INSUFFICIENT_BUFFER, u"/ab/",
     nullptr, nullptr},
    {"extension one unit short: folder and name written", 5, 3, 3, ERROR_INSUFFICIENT_BUFFER,
     u"/ab/", u"cd", nullptr},
    {"extension capacity 0", 5, 3, 0, ERROR_INSUFFICIENT_BUFFER, u"/ab/", u"cd", nullptr},
};

TEST(SplitFilePathName, CapacitiesGive122) {
    for (const CapacityRow& row : kCapacityRows) {
        SCOPED_TRACE(row.name);
        // Larger than the biggest capacity in the table, 50, so the stated capacities lie within
        // the arrays.
        char16_t folder[64], name[64], extension[64];
        std::fill(std::begin(folder), std::end(folder), kMarker);
        std::fill(std::begin(name), std::end(name), kMarker);
        std::fill(std::begin(extension), std::end(extension), kMarker);
        EXPECT_EQ(SplitFilePathName(u"/ab/cd.ef", row.folderCapacity, folder, row.nameCapacity,
                                    name, row.extensionCapacity, extension),
                  row.status);
        const auto check = [](const char16_t* expected, const char16_t* buffer) {
            // A refused part must not be written even in part, because its size is compared before
            // the first unit is copied; looking at the first unit is therefore enough.
            if (expected == nullptr) {
                EXPECT_EQ(buffer[0], kMarker);
            } else {
                EXPECT_EQ(std::u16string(buffer), expected);
                EXPECT_EQ(buffer[std::char_traits<char16_t>::length(expected) + 1], kMarker);
            }
        };
        check(row.folder, folder);
        check(row.baseName, name);
        check(row.extension, extension);
    }
}

// The folder has 1 + 255 + 1 + 255 + 1 = 513 units, the name 300 and the extension 1 + 299 = 300.
// Each fits its own 1024 units although the whole path, 1113 units, is longer than that.
TEST(SplitFilePathName, LongComponentsAreSplitWholeWithoutOverrun) {
    const std::u16string longName(300, u'n');
    // Appended piece by piece: GCC 12 at -O3 sees overlapping copies in a sum of strings.
    std::u16string longExtension = u".";
    longExtension.append(299, u'e');
    std::u16string longFolder = u"/";
    longFolder.append(255, u'd').append(u"/").append(255, u'f').append(u"/");
    std::u16string path = longFolder;
    path.append(longName).append(longExtension);
    std::vector<char16_t> folder(1024, kMarker), name(1024, kMarker), extension(1024, kMarker);
    ASSERT_EQ(SplitFilePathName(path.c_str(), 1024, folder.data(), 1024, name.data(), 1024,
                                extension.data()),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(folder.data()), longFolder);
    EXPECT_EQ(std::u16string(name.data()), longName);
    EXPECT_EQ(std::u16string(extension.data()), longExtension);
    // The same path into the usual 256-unit buffers is refused, not overrun.
    std::vector<char16_t> small(257, kMarker);
    // Folder and extension are not asked for, so the status can only come from the name, whose 300
    // units do not fit 256.
    EXPECT_EQ(SplitFilePathName(path.c_str(), 0, nullptr, 256, small.data(), 0, nullptr),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[0], kMarker);
    // Index 256 is the one unit beyond the stated capacity.
    EXPECT_EQ(small[256], kMarker);
}

TEST(SplitFilePathName, MissingArgumentsGive87) {
    char16_t buffer[8] = {kMarker, kMarker};
    struct Row {
        const char* name;
        const char16_t* path;
        char16_t* folder;
        DWORD capacity;
    } rows[] = {
        {"null path", nullptr, buffer, 8},
        {"all pointers null", u"/a/b.c", nullptr, 8},
        {"all capacities 0", u"/a/b.c", buffer, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DWORD capacity = row.capacity;
        // A row with a null folder makes all three pointers null, the case where nothing is asked
        // for. In the other rows all three are set, so the null path or the zero capacities alone
        // must cause the refusal.
        EXPECT_EQ(SplitFilePathName(row.path, capacity, row.folder, capacity,
                                    row.folder != nullptr ? buffer + 2 : nullptr, capacity,
                                    row.folder != nullptr ? buffer + 4 : nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(buffer[0], kMarker);
    }
}

// The "/" is added because SplitFilePathName ends a folder with one. canonical resolves links and
// throws when the folder does not exist.
std::u16string ProgramFolder() {
    return std::filesystem::canonical(std::string(QUILLMOTH_PROGRAM_DIR)).u16string() + u"/";
}

// A null handle means the running program. The library's handle is found from the address of a
// function it exports, and each row takes its expected folder from its own build setting.
TEST(GetApplicationPath, FolderOfTheProgramAndOfTheLibrary) {
    struct Row {
        const char* name;
        HMODULE module;
        std::u16string folder;
    } rows[] = {
        {"null handle: the program", nullptr, ProgramFolder()},
        {"the library", ModuleFromAddress(reinterpret_cast<const void*>(&GetApplicationPath)),
         std::filesystem::canonical(std::string(QUILLMOTH_LIBRARY_DIR)).u16string() + u"/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<char16_t> folder(300, kMarker);
        // The stated capacity is below the 300 units allocated, so a marker can remain behind the
        // terminator.
        ASSERT_EQ(GetApplicationPath(row.module, 260, folder.data()), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(folder.data()), row.folder);
        EXPECT_EQ(folder[row.folder.size() + 1], kMarker);
    }
}

TEST(GetApplicationPath, Capacities) {
    // The length depends on where the build lies, so the capacities at the limit are worked out at
    // run time.
    const std::u16string expected = ProgramFolder();
    const DWORD length = static_cast<DWORD>(expected.size());
    struct Row {
        const char* name;
        DWORD capacity;
        char16_t* folder;
        DWORD status;
    };
    // Room for the folder, its terminator and one watched unit. A folder of 20 units needs
    // capacity 21, is refused at 20, and index 21 must keep its marker. The rows hold pointers
    // into this vector, so it must not be resized after them.
    std::vector<char16_t> folder(length + 2, kMarker);
    const Row rows[] = {
        {"capacity 0", 0, folder.data(), ERROR_INVALID_PARAMETER},
        {"null folder", 260, nullptr, ERROR_INVALID_PARAMETER},
        {"one unit short", length, folder.data(), ERROR_INSUFFICIENT_BUFFER},
        {"exact room", length + 1, folder.data(), ERROR_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one buffer, so the markers have to be restored before each call.
        std::fill(folder.begin(), folder.end(), kMarker);
        EXPECT_EQ(GetApplicationPath(nullptr, row.capacity, row.folder), row.status);
        if (row.status == ERROR_SUCCESS) {
            EXPECT_EQ(std::u16string(folder.data()), expected);
        } else {
            EXPECT_EQ(folder[0], kMarker);
        }
        EXPECT_EQ(folder[length + 1], kMarker);
    }
}

TEST(GetApplicationPath2, TheProgramsFolderAsAString) {
    const CStringW folder = GetApplicationPath2();
    EXPECT_EQ(folder, ProgramFolder());
    std::vector<char16_t> buffer(300, kMarker);
    ASSERT_EQ(GetApplicationPath(nullptr, 260, buffer.data()), ERROR_SUCCESS);
    // The string form must agree with the buffer form as well as with the build's folder.
    EXPECT_EQ(folder, CStringW(buffer.data()));
}

TEST(GetApplicationPath, HandleOfNoModule) {
    // An address on the stack belongs to no loaded module, so as a handle it names none. The
    // lookup fails before any splitting, and the small folder buffer is never weighed against a
    // path.
    int onStack = 0;
    char16_t folder[4] = {kMarker};
    EXPECT_EQ(GetApplicationPath(reinterpret_cast<HMODULE>(&onStack), 4, folder),
              ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(folder[0], kMarker);
}

// Run by the test below as a copy of this program at a path of 260 units or more.
TEST(GetApplicationPath, ProgramPathTooLongChild) {
    // In an ordinary run the program's path may well be short enough, and the expectations below
    // would then fail.
    if (std::getenv("PATHS_TEST_LONG_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the long-path child";
    }
    char16_t folder[300];
    std::fill(std::begin(folder), std::end(folder), kMarker);
    // The module's path is read into 260 units and refused there, before the 300 given here is
    // compared with the folder's length.
    EXPECT_EQ(GetApplicationPath(nullptr, 300, folder), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(folder[0], kMarker);
    // The string form hides the failure behind an empty result.
    EXPECT_TRUE(GetApplicationPath2().IsEmpty());
}

// Builds the deep folder, runs the copy there through the shell with only the child test selected,
// and judges it by exit status and captured output.
TEST(GetApplicationPath, ProgramPathOf260UnitsGives122) {
    namespace fs = std::filesystem;
    const fs::path self = fs::canonical("/proc/self/exe");
    fs::path folder = fs::path(QUILLMOTH_BINARY_DIR) / "paths_test_long";
    // Clears what an interrupted run may have left: copy_file without options fails when its
    // target exists.
    fs::remove_all(folder);
    // Two components, because Linux file systems commonly limit one name to 255 bytes. Together
    // they give 200 + 1 + 60 = 261 units, past the limit before the build folder and the file name
    // are counted.
    folder /= std::string(200, 'd');
    folder /= std::string(60, 'e');
    fs::create_directories(folder);
    const fs::path copy = folder / "paths_test";
    fs::copy_file(self, copy);
    const fs::path output = fs::path(QUILLMOTH_BINARY_DIR) / "paths_test_long" / "child.txt";
    // The copy finds the libraries of the build through the search path: it is not beside them.
    const std::string command = "LD_LIBRARY_PATH='" + std::string(QUILLMOTH_LIBRARY_DIR) +
                                "' PATHS_TEST_LONG_CHILD=1 '" + copy.string() +
                                "' --gtest_filter=GetApplicationPath.ProgramPathTooLongChild > '" +
                                output.string() + "' 2>&1";
    const int result = std::system(command.c_str());
    // Read before the next line, since the output file lies inside the tree that is removed.
    const std::string report = ReadFile(output);
    fs::remove_all(fs::path(QUILLMOTH_BINARY_DIR) / "paths_test_long");
    EXPECT_EQ(result, 0) << report;
    // The child ran the case rather than skipping it.
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
    // A skipped test also ends the program with exit status 0, so the status alone would accept a
    // child that never saw the variable.
    EXPECT_EQ(report.find("SKIPPED"), std::string::npos) << report;
}

}  // namespace
