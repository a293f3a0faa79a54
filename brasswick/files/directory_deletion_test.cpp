// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "brasswick.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"

using namespace testing_support;

namespace {

// A tree that resists a careless delete: read-only and hidden entries, a read-only folder, a link
// to a folder outside that must survive, and a loop of links.
void BuildStubbornTree(const CTestTree& tree, const std::string& top, const CTestTree& outside) {
    tree.File(top + "/plain", 3);
    tree.File(top + "/.hidden", 3);
    tree.File(top + "/readonly", 3);
    ::chmod(tree.Path(top + "/readonly").c_str(), 0444);
    // The file has to exist before the modes change, because an ordinary user cannot add a name to
    // a 0555 folder. For the same reason its names cannot be removed until the folder is writable
    // again.
    tree.File(top + "/locked/inner/file", 3);
    ::chmod(tree.Path(top + "/locked/inner").c_str(), 0555);
    ::chmod(tree.Path(top + "/locked").c_str(), 0555);
    tree.Folder(top + "/.hidden_folder");
    // Link takes the target first and the name of the new link second.
    tree.Link(outside.Path("keep"), top + "/to_outside");
    tree.Link(outside.Path("keep/precious"), top + "/to_precious");
    // Each link names the other, so a call that follows either one fails instead of arriving at a
    // file. The first is created while its target does not exist yet, which a symbolic link
    // allows.
    tree.Link(tree.Path(top + "/loop_b"), top + "/loop_a");
    tree.Link(tree.Path(top + "/loop_a"), top + "/loop_b");
}

TEST(DeleteDirectory, RemovesAStubbornTreeAndNothingOutsideIt) {
    CTestTree outside;
    outside.File("keep/precious", 8);
    ::chmod(outside.Path("keep/precious").c_str(), 0444);
    CTestTree tree;
    // The tree is built anew in each round, since the call before has removed it; the second round
    // gives the same folder with a trailing separator.
    for (const char* given : {"doomed", "doomed/"}) {
        SCOPED_TRACE(given);
        BuildStubbornTree(tree, "doomed", outside);
        EXPECT_EQ(DeleteDirectory(CStringW(tree.Wide(given))), 0u);
        EXPECT_FALSE(tree.Exists("doomed"));
        EXPECT_EQ(ReadFile(outside.Path("keep/precious")), "xxxxxxxx");
        struct stat info {};
        // Deleting read-only entries may involve changing modes, and a mode change that follows
        // to_precious would land on this file. Its mode must therefore still be 0444, not just its
        // content intact.
        ASSERT_EQ(::stat(outside.Path("keep/precious").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0444u);
    }
}

TEST(DeleteDirectory, FileLinkMissingAndEmpty) {
    CTestTree outside;
    outside.File("keep/precious", 8);
    CTestTree tree;
    tree.File("file", 4);
    tree.Link(outside.Path("keep"), "link");
    struct Row {
        const char* name;
        std::u16string path;
        DWORD status;
    } const rows[] = {
        {"a file: nothing deleted", tree.Wide("file"), 0},
        {"a link to a folder: nothing deleted, nothing behind it", tree.Wide("link"), 0},
        {"the same with a separator", tree.Wide("link") + u"/", 0},
        {"missing", tree.Wide("missing"), ERROR_FILE_NOT_FOUND},
        {"missing on the way", tree.Wide("none/missing"), ERROR_FILE_NOT_FOUND},
        {"empty path", u"", ERROR_INVALID_PARAMETER},
    };
    // Status 0 here does not mean that something was deleted: the file and both spellings of the
    // link give 0 and stay. A separator after a link makes the system resolve it to its folder, so
    // that row would reach keep/precious if the link were not recognised.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DeleteDirectory(CStringW(row.path)), row.status);
    }
    EXPECT_TRUE(tree.Exists("file"));
    EXPECT_TRUE(tree.Exists("link"));
    EXPECT_TRUE(outside.Exists("keep/precious"));
}

TEST(DeleteDirectory, WhatResistsStaysAndTheStatusIsStill0) {
    CTestTree tree;
    // Write permission alone does not let the walk into a folder that may not be read.
    tree.File("top/closed/stays", 1);
    tree.File("top/goes", 1);
    ::chmod(tree.Path("top/closed").c_str(), 0);
    // The folder given is not changed itself: its entries' contents go, they stay.
    tree.File("top2/guard/stays_not", 1);
    ::chmod(tree.Path("top2").c_str(), 0555);
    tree.File("guarded/inner/file", 1);
    ::chmod(tree.Path("guarded").c_str(), 0555);
    // Permission bits do not hold back root, so these results are only meaningful for an ordinary
    // user.
    RunUnprivileged(tree, [&] {
        EXPECT_EQ(DeleteDirectory(CStringW(tree.Wide("top"))), 0u);
        EXPECT_FALSE(tree.Exists("top/goes"));
        EXPECT_TRUE(tree.Exists("top/closed"));
        EXPECT_EQ(DeleteDirectory(CStringW(tree.Wide("top2"))), 0u);
        // The name guard is held by top2, which is 0555, so it cannot be removed; the file inside
        // is held by guard, which is writable, so it goes.
        EXPECT_TRUE(tree.Exists("top2/guard"));
        EXPECT_FALSE(tree.Exists("top2/guard/stays_not"));
        // The shell's delete makes the folders it empties writable, the one given too...
        EXPECT_EQ(SHDeleteFolder(tree.Wide("top2").c_str(), 0), 1);
        EXPECT_FALSE(tree.Exists("top2"));
        // ...but not their parent: what resists is reported.
        EXPECT_EQ(SHDeleteFolder(tree.Wide("guarded/inner").c_str(), 0), 0);
        // The result 0 does not mean that nothing changed: inner has been emptied, and only its
        // own name stays, held by the 0555 folder guarded.
        EXPECT_TRUE(tree.Exists("guarded/inner"));
        EXPECT_FALSE(tree.Exists("guarded/inner/file"));
    });
}

TEST(DeleteDirectory, LongPathsDeletedWhole) {
    CTestTree tree;
    std::string deep = "top";
    for (int level = 0; level < 5; ++level) {
        deep += "/" + std::string(200, static_cast<char>('a' + level));
    }
    // Five levels of 200 characters and their separators bring deep to 3 + 5 * 201 = 1008
    // characters, well beyond 260 but still short enough for a single system call.
    tree.File(deep + "/leaf", 1);
    EXPECT_EQ(DeleteDirectory(CStringW(tree.Wide("top"))), 0u);
    EXPECT_FALSE(tree.Exists("top"));
}

// 25 nested folders of 200 characters: beyond the path the system takes in one call. The walk
// and the shell's delete both remove the whole tree, a read-only file far down included.
TEST(DeleteDirectory, TreeBeyondTheSystemLimit) {
    using Delete = bool (*)(const std::u16string&);
    // Lambdas without captures convert to plain function pointers, so both functions fit one
    // table, and their opposite success values, 0 and 1, become the same bool.
    struct Row {
        const char* name;
        Delete remove;
    } const rows[] = {
        {"DeleteDirectory",
         [](const std::u16string& path) { return DeleteDirectory(CStringW(path)) == 0; }},
        {"SHDeleteFolder",
         [](const std::u16string& path) { return SHDeleteFolder(path.c_str(), 0) == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTestTree tree;
        const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
        // The first component alone is enough to delete the whole chain, and it keeps the path
        // handed to the call short.
        const std::string top = deepest.substr(0, deepest.find('/'));
        tree.DeepFile(folder + "/readonly", 3, 0444);
        tree.DeepFile(deepest + "/leaf", 3);
        tree.File("beside", 1);
        EXPECT_TRUE(row.remove(tree.Wide(top)));
        EXPECT_FALSE(tree.Exists(top));
        EXPECT_TRUE(tree.Exists("beside"));
    }
}

TEST(SHDeleteFolder, DeletesWithoutUndo) {
    CTestTree outside;
    outside.File("keep/precious", 8);
    CTestTree tree;
    BuildStubbornTree(tree, "doomed", outside);
    EXPECT_EQ(SHDeleteFolder(tree.Wide("doomed").c_str(), 0), 1);
    EXPECT_FALSE(tree.Exists("doomed"));
    EXPECT_TRUE(outside.Exists("keep/precious"));
    EXPECT_EQ(SHDeleteFolder(tree.Wide("doomed").c_str(), 0), 0);
    EXPECT_EQ(SHDeleteFolder(nullptr, 0), 0);
    EXPECT_EQ(SHDeleteFolder(nullptr, 1), 0);
}

TEST(SHDeleteFolder, The260UnitRule) {
    CTestTree tree;
    const std::u16string root = tree.Wide();
    // Keeps the unsigned subtractions below from wrapping. With a root of 20 units the names get
    // 238 and 239 characters, and the separator makes up the rest.
    ASSERT_LT(root.size() + 1, 200u);
    // Names that bring the whole path to exactly 259 and 260 units.
    const std::string name259(259 - root.size() - 1, 'n');
    const std::string name260(260 - root.size() - 1, 'm');
    tree.Folder(name259);
    tree.Folder(name260);
    ASSERT_EQ(tree.Wide(name259).size(), 259u);
    ASSERT_EQ(tree.Wide(name260).size(), 260u);
    // A path of 259 units and its terminating zero fill 260 exactly; one unit more is refused and
    // the folder stays.
    EXPECT_EQ(SHDeleteFolder(tree.Wide(name260).c_str(), 0), 0);
    EXPECT_TRUE(tree.Exists(name260));
    EXPECT_EQ(SHDeleteFolder(tree.Wide(name259).c_str(), 0), 1);
    EXPECT_FALSE(tree.Exists(name259));
}

TEST(SHDeleteFolder, UndoMovesToTheTrashOfXdgDataHome) {
    CTestTree data;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards saved only
    // tells an unset variable from an empty one.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", data.Path("share").c_str(), 1);
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    PinClock(1772694489);  // 2026-03-05 16:08:09 in Tokyo

    CTestTree tree;
    tree.File("照片/a.jpg", 3);
    const std::int32_t result = SHDeleteFolder(tree.Wide("照片").c_str(), 1);
    const std::string info = ReadFile(data.Path("share/Trash/info/照片.trashinfo"));
    const bool moved = data.Exists("share/Trash/files/照片/a.jpg");

    // The results were collected above, so the clock and XDG_DATA_HOME can be put back before
    // anything is checked.
    UnpinClock();
    if (saved != nullptr) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(tree.Exists("照片"));
    EXPECT_TRUE(moved);
    // Path holds the UTF-8 bytes percent-encoded, three for each of the two characters, while the
    // info file's own name stays unencoded. The comparison needs a tree root without characters
    // that would be encoded.
    EXPECT_EQ(info, "[Trash Info]\nPath=" + tree.Root() +
                        "/%E7%85%A7%E7%89%87\nDeletionDate=2026-03-05T16:08:09\n");
}

}  // namespace
