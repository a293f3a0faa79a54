// SPDX-License-Identifier: MIT
#include "platform/folder_below.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "testing/file_tree.h"

using namespace platform;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Exercises the folder calls on real directory trees, comparing the returned Win32 codes with what
// is then found on disk. Each test builds its own CTestTree with `save` as the base; where a link
// must be refused it points into `elsewhere`, so a call that followed it would leave its mark
// there. IsRealFolder uses lstat, which reports a link itself and not its target: a link to a
// folder gives false, as does a missing path.
bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(MakeWritableFolderBelow, MakesTheBaseAndEveryFolderBelowLeavingNoProbe) {
    CTestTree tree;
    const std::u16string base = tree.Wide("save/deeper");  // missing: made first
    ASSERT_EQ(MakeWritableFolderBelow(base.c_str(), u"a/树莓派_20150306140509/百度"), 0u);
    EXPECT_TRUE(IsRealFolder(tree.Path("save/deeper/a/树莓派_20150306140509/百度")));
    EXPECT_TRUE(fs::is_empty(tree.Path("save/deeper/a/树莓派_20150306140509/百度")));
    // Again, over what exists now; doubled and trailing separators name no folder.
    EXPECT_EQ(MakeWritableFolderBelow(base.c_str(), u"a//树莓派_20150306140509/百度/"), 0u);
    EXPECT_TRUE(fs::is_empty(tree.Path("save/deeper/a/树莓派_20150306140509/百度")));
}

TEST(MakeWritableFolderBelow, TheBaseMayBeALink) {
    CTestTree tree;
    tree.Folder("real");
    tree.Link(tree.Path("real"), "save");
    EXPECT_EQ(MakeWritableFolderBelow(tree.Wide("save").c_str(), u"run/百度"), 0u);
    EXPECT_TRUE(IsRealFolder(tree.Path("real/run/百度")));
}

TEST(MakeWritableFolderBelow, NothingButARealFolderIsEntered) {
    struct Row {
        const char* name;
        const char* planted;  // where the link or file is put, below save/
        bool file;
        bool dangling;
    };
    const Row rows[] = {
        {"link at the first folder", "run", false, false},
        {"link at the last folder", "run/百度", false, false},
        {"dangling link", "run/百度", false, true},
        {"file at a folder's place", "run", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new tree for each row, so one row's link or file cannot affect the next.
        CTestTree tree;
        tree.Folder("save/run");
        tree.Folder("elsewhere");
        // The planted name must be free first. For `run` this removes the empty folder made above;
        // for `run/百度` nothing is there yet, and fs::remove just returns false.
        fs::remove(tree.Path(std::string("save/") + row.planted));
        if (row.file) {
            tree.File(std::string("save/") + row.planted, 3);
        } else {
            tree.Link(tree.Path(row.dangling ? "elsewhere/missing" : "elsewhere"),
                      std::string("save/") + row.planted);
        }
        EXPECT_EQ(MakeWritableFolderBelow(tree.Wide("save").c_str(), u"run/百度"),
                  ERROR_ALREADY_EXISTS);
        // Both kinds of link target are checked: the existing folder got neither a subfolder nor a
        // probe file, and the dangling target was not brought into being.
        EXPECT_TRUE(fs::is_empty(tree.Path("elsewhere")));
        EXPECT_FALSE(tree.Exists("elsewhere/missing"));
    }
}

TEST(MakeWritableFolderBelow, RefusesDotNamesAndEmptyBases) {
    CTestTree tree;
    for (const char16_t* relative : {u"..", u"a/../b", u"./a", u"a/."}) {
        EXPECT_EQ(MakeWritableFolderBelow(tree.Wide("save").c_str(), relative), ERROR_INVALID_NAME);
    }
    // Even the base is absent after the four refusals, so the names in `relative` must be checked
    // before the first folder is made. In "a/../b" the valid `a` comes first and still nothing is
    // created.
    EXPECT_FALSE(tree.Exists("save"));
    EXPECT_EQ(MakeWritableFolderBelow(u"", u"a"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MakeWritableFolderBelow(nullptr, u"a"), ERROR_INVALID_PARAMETER);
}

TEST(MakeWritableFolderBelow, AFolderThatCannotBeWrittenFails) {
    CTestTree tree;
    tree.Folder("save/old");
    ::chmod(tree.Path("save/old").c_str(), 0555);
    tree.Folder("locked");
    ::chmod(tree.Path("locked").c_str(), 0555);
    // Mode 0555 does not hold back root, so the calls expected to be denied run through
    // RunUnprivileged.
    RunUnprivileged(tree, [&] {
        // Cannot be made, and made already but not writable: both found before any file.
        EXPECT_EQ(MakeWritableFolderBelow(tree.Wide("locked").c_str(), u"run/百度"),
                  ERROR_ACCESS_DENIED);
        EXPECT_FALSE(tree.Exists("locked/run"));
        // `old` exists, so making it is not what fails; only the attempt to create the probe file
        // shows that it is not writable.
        EXPECT_EQ(MakeWritableFolderBelow(tree.Wide("save").c_str(), u"old"), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(fs::is_empty(tree.Path("save/old")));
    });
}

TEST(RemoveEmptyFolderBelow, RemovesOnlyAnEmptyRealFolder) {
    CTestTree tree;
    tree.Folder("save/run/empty");
    tree.File("save/run/full/1_a.jpg", 4);
    tree.Folder("elsewhere/inner");
    // One link is the last name of a path, the other lies on the way to `inner`. `elsewhere/inner`
    // is empty, so a removal that followed either link would succeed and the check on that folder
    // below would fail.
    tree.Link(tree.Path("elsewhere/inner"), "save/run/link");
    tree.Link(tree.Path("elsewhere"), "save/linked");
    const std::u16string base = tree.Wide("save");
    EXPECT_EQ(RemoveEmptyFolderBelow(base.c_str(), u"run/empty"), 0u);
    EXPECT_FALSE(tree.Exists("save/run/empty"));
    EXPECT_EQ(RemoveEmptyFolderBelow(base.c_str(), u"run/full"), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(tree.Exists("save/run/full/1_a.jpg"));
    EXPECT_NE(RemoveEmptyFolderBelow(base.c_str(), u"run/link"), 0u);
    EXPECT_TRUE(tree.Exists("save/run/link"));
    EXPECT_NE(RemoveEmptyFolderBelow(base.c_str(), u"linked/inner"), 0u);
    EXPECT_TRUE(IsRealFolder(tree.Path("elsewhere/inner")));
    EXPECT_NE(RemoveEmptyFolderBelow(base.c_str(), u"run/missing"), 0u);
    // An empty `relative` names no folder below the base, so the call is refused and does not fall
    // back to removing the base.
    EXPECT_EQ(RemoveEmptyFolderBelow(base.c_str(), u""), ERROR_INVALID_NAME);
    EXPECT_TRUE(tree.Exists("save/run"));
}

TEST(MakeNewFolderBelow, NeverTakesANameThatIsThere) {
    struct Row {
        const char* name;
        std::vector<const char*> taken;  // below save/a/, as folders ("=" a link, "+" a file)
        int suffix;
    };
    const Row rows[] = {
        {"a free name", {}, 1},
        {"a folder of another run", {"run"}, 2},
        {"a link and a file", {"=run", "+run_2"}, 3},
        {"a gap is not filled before the first free name", {"run", "run_3"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTestTree tree;
        tree.Folder("elsewhere");
        tree.Folder("save/a");
        for (const char* taken : row.taken) {
            // The comparison adds 1 to the pointer when a marker is present and 0 otherwise:
            // "=run" gives `run`, and "run" stays as it is.
            const std::string below =
                std::string("save/a/") + (taken + (*taken == '=' || *taken == '+'));
            if (*taken == '=') {
                tree.Link(tree.Path("elsewhere"), below);
            } else if (*taken == '+') {
                tree.File(below);
            } else {
                tree.Folder(below);
            }
        }
        int suffix = 0;
        CFileDescriptor folder;
        ASSERT_EQ(MakeNewFolderBelow(tree.Wide("save").c_str(), u"a/run", &suffix, &folder), 0u);
        // With `run` and `run_3` taken, `run` fails, `run_2` is free and the search ends there
        // with 2, without reaching `run_3`.
        EXPECT_EQ(suffix, row.suffix);
        ASSERT_TRUE(folder.IsValid());
        const std::string made =
            tree.Path("save/a/run") + (row.suffix == 1 ? "" : "_" + std::to_string(row.suffix));
        EXPECT_TRUE(IsRealFolder(made));
        EXPECT_TRUE(fs::is_empty(made));
        // What is made from the descriptor lands in the new folder, and nowhere else.
        EXPECT_EQ(MakeWritableFolderAt(folder.Get(), u"百度"), 0u);
        EXPECT_TRUE(IsRealFolder(made + "/百度"));
        EXPECT_TRUE(fs::is_empty(tree.Path("elsewhere")));
        EXPECT_EQ(RemoveEmptyFolderAt(folder.Get(), u"百度"), 0u);
        EXPECT_FALSE(fs::exists(made + "/百度"));
    }
}

TEST(OpenFolderBelow, FollowsNoLinkOnTheWay) {
    CTestTree tree;
    tree.Folder("save/a/run");
    tree.Folder("elsewhere/run");
    tree.Link(tree.Path("elsewhere"), "save/via");
    CFileDescriptor folder;
    EXPECT_EQ(OpenFolderBelow(tree.Wide("save").c_str(), u"a/run", &folder), 0u);
    EXPECT_TRUE(folder.IsValid());
    // `elsewhere/run` exists, so a call that followed `via` would succeed. The code also tells a
    // link on the way from a missing name, which is tested next.
    EXPECT_EQ(OpenFolderBelow(tree.Wide("save").c_str(), u"via/run", &folder),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(OpenFolderBelow(tree.Wide("save").c_str(), u"a/missing", &folder),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CFileDescriptor run;
    ASSERT_EQ(OpenFolderBelow(tree.Wide("save").c_str(), u"a", &run), 0u);
    // The call takes one name inside the open folder, so a name that would lead out of `run`, by
    // ".." alone or with more after it, is refused.
    EXPECT_EQ(MakeWritableFolderAt(run.Get(), u"../escape"),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(MakeWritableFolderAt(run.Get(), u".."), static_cast<DWORD>(ERROR_INVALID_NAME));
}

}  // namespace
