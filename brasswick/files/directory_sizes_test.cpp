// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "brasswick.h"
#include "testing/file_tree.h"

using namespace testing_support;

namespace {

// The bytes of every entry that is not a folder, as du measures them: apparent sizes, links by
// their own size, hard links each time.
std::uint64_t DuFileBytes(const std::string& root) {
    const std::string command = "du --apparent-size -b -a -l '" + root + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, got);
    }
    std::uint64_t total = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        struct stat info {};
        if (tab != std::string::npos && ::lstat(line.c_str() + tab + 1, &info) == 0 &&
            !S_ISDIR(info.st_mode)) {
            total += std::stoull(line.substr(0, tab));
        }
    }
    return total;
}

TEST(DirectorySize, TenAndFiveAreFifteen) {
    CTestTree tree;
    tree.File("ten", 10);
    tree.File("sub/five", 5);
    for (const std::u16string& path : {tree.Wide(), tree.Wide() + u"/"}) {
        std::uint64_t size = 99;
        EXPECT_EQ(GetDirectorySize(path.c_str(), &size), 0u);
        EXPECT_EQ(size, 15u);
        EXPECT_EQ(GetDirSize(CStringW(path)), 15.0);
    }
}

TEST(DirectorySize, AgreesWithDuOnAMixedTree) {
    CTestTree outside;
    outside.File("far/heavy", 100000);
    CTestTree tree;
    tree.File("a", 123);
    tree.File(".hidden", 7);
    tree.File("readonly", 11);
    ::chmod(tree.Path("readonly").c_str(), 0444);
    tree.SparseFile("sub/huge", (std::uint64_t{5} << 30) + 3);
    tree.File("sub/deeper/b", 4096);
    tree.Folder("empty");
    tree.Link(outside.Path("far"), "to_far");
    tree.Link(tree.Path("sub"), "sub/deeper/to_parent");
    tree.Link(tree.Path("loop_b"), "loop_a");
    tree.Link(tree.Path("loop_a"), "loop_b");
    ASSERT_EQ(::link(tree.Path("a").c_str(), tree.Path("sub/hard_a").c_str()), 0);

    const std::uint64_t expected = DuFileBytes(tree.Root());
    // The files, the second name of "a" and the links' own sizes; nothing behind the links.
    ASSERT_EQ(expected, 123u + 7 + 11 + (std::uint64_t{5} << 30) + 3 + 4096 + 123 +
                            outside.Path("far").size() + tree.Path("sub").size() +
                            tree.Path("loop_b").size() + tree.Path("loop_a").size());
    std::uint64_t size = 0;
    EXPECT_EQ(GetDirectorySize(tree.Wide().c_str(), &size), 0u);
    EXPECT_EQ(size, expected);
    EXPECT_EQ(GetDirSize(CStringW(tree.Wide() + u"///")), static_cast<double>(expected));
    EXPECT_EQ(GetDirSize(CStringW(tree.Wide("sub"))),
              static_cast<double>(DuFileBytes(tree.Path("sub"))));
}

TEST(DirectorySize, MissingFolderOrFile) {
    CTestTree tree;
    tree.File("file", 10);
    struct Row {
        const char* name;
        std::u16string path;
        DWORD status;
    } const rows[] = {
        {"missing", tree.Wide("missing"), ERROR_PATH_NOT_FOUND},
        {"missing on the way", tree.Wide("none/missing"), ERROR_PATH_NOT_FOUND},
        {"a file", tree.Wide("file"), ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t size = 99;
        EXPECT_EQ(GetDirectorySize(row.path.c_str(), &size), row.status);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(GetDirSize(CStringW(row.path)), 0.0);
    }
    std::uint64_t size = 99;
    EXPECT_EQ(GetDirectorySize(nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(GetDirectorySize(tree.Wide().c_str(), nullptr), ERROR_INVALID_PARAMETER);
    // An empty path is a missing argument, not the root.
    EXPECT_EQ(GetDirectorySize(u"", &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(GetDirSize(CStringW()), 0.0);
}

TEST(DirectorySize, UnsearchableSubfolderAddsNothing) {
    CTestTree tree;
    tree.File("counted", 10);
    tree.File("closed/hidden_away", 1000);
    ::chmod(tree.Path("closed").c_str(), 0);
    RunUnprivileged(tree, [&] {
        std::uint64_t size = 0;
        EXPECT_EQ(GetDirectorySize(tree.Wide().c_str(), &size), 0u);
        EXPECT_EQ(size, 10u);
        EXPECT_EQ(GetDirSize(CStringW(tree.Wide())), 10.0);
        size = 99;
        EXPECT_EQ(GetDirectorySize(tree.Wide("closed").c_str(), &size), ERROR_ACCESS_DENIED);
        EXPECT_EQ(size, 0u);
    });
}

TEST(DirectorySize, LongPathsCountedWhole) {
    CTestTree tree;
    std::string deep;
    for (int level = 0; level < 5; ++level) {
        deep += (level ? "/" : "") + std::string(200, static_cast<char>('a' + level));
    }
    tree.File(deep + "/" + std::string(250, 'z'), 21);
    tree.File("top", 1);
    ASSERT_GT(tree.Wide(deep).size(), 1000u);
    std::uint64_t size = 0;
    EXPECT_EQ(GetDirectorySize(tree.Wide().c_str(), &size), 0u);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(GetDirSize(CStringW(tree.Wide())), 22.0);
}

// 25 nested folders of 200 characters: beyond the path the system takes in one call.
TEST(DirectorySize, TreeBeyondTheSystemLimit) {
    CTestTree tree;
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.File("top", 1);
    tree.DeepFile(folder + "/middle", 10);
    tree.DeepFile(deepest + "/leaf", 100);
    struct Row {
        const char* name;
        std::u16string path;
        std::uint64_t size;
    } const rows[] = {
        {"from the top", tree.Wide(), 111},
        {"from a folder beyond the limit", tree.Wide(folder), 110},
        {"the deepest folder, trailing /", tree.Wide(deepest) + u"/", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t size = 0;
        EXPECT_EQ(GetDirectorySize(row.path.c_str(), &size), 0u);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(GetDirSize(CStringW(row.path)), static_cast<double>(row.size));
    }
}

// Measures the tree with only a few descriptors beyond those open now, far fewer than its levels
// need; exits 0 when the walk said it could not go on and delivered the total it reached.
[[noreturn]] void SizeWithFewDescriptors(const std::u16string& path, std::uint64_t reached) {
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(lowestFree + 8);
    if (lowestFree < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::_Exit(2);
    }
    std::uint64_t size = 99;
    const DWORD status = GetDirectorySize(path.c_str(), &size);
    std::_Exit(status == ERROR_TOO_MANY_OPEN_FILES && size == reached ? 0 : 1);
}

// A walk cut short by something other than a folder it may not enter (here: no descriptors left
// for the deeper levels) has not measured the tree: it says so, after counting all it could.
TEST(DirectorySize, WalkThatCannotGoOnIsNotASuccess) {
    CTestTree tree;
    const std::string deepest = tree.DeepFolders(40, 10);
    tree.File("top", 1);
    tree.DeepFile(deepest.substr(0, 10) + "/first", 10);
    tree.DeepFile(deepest + "/leaf", 100);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SizeWithFewDescriptors(tree.Wide(), 11), ::testing::ExitedWithCode(0), "");
}

}  // namespace
