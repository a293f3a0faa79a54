// SPDX-License-Identifier: MIT
#include "platform/shell_file_operation.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/time_class.h"
#include "platform/win_error.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"

using namespace testing_support;
using namespace platform;

namespace {

// Runs SHFileOperationW's delete against temporary trees on the real file system, first as
// permanent removal and then, with FOF_ALLOWUNDO, as a move into a trash made of files/ and info/.
// Each test builds a CTestTree, passes a UTF-16 path through Delete, and checks both the returned
// code and what is left on disk. The trash tests share a fixture that points XDG_DATA_HOME into a
// temporary tree and fixes the clock and time zone, so that an info file can be compared as exact
// text. Those settings belong to the whole process, so the tests have to run one after another.
int Delete(const std::u16string& path, WORD extraFlags = 0) {
    std::u16string list = path;
    list.push_back(u'\0');  // the list ends with an empty entry
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    // The string's own terminator follows the zero pushed above, which gives the two zeros that
    // end the list. pFrom only points into `list`, so `list` must live until the call returns.
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | extraFlags;
    return SHFileOperationW(&operation);
}

TEST(ShellDelete, RemovesTheTreeButNothingBehindItsLinks) {
    CTestTree outside;
    outside.File("keep/precious", 9);
    CTestTree tree;
    tree.File("doomed/a", 1);
    tree.File("doomed/.hidden", 1);
    // Removing an entry takes write permission on its folder, which mode 0555 on `deep` withholds
    // from ordinary users. A plain recursive unlink would stop here.
    tree.File("doomed/deep/readonly", 1);
    ::chmod(tree.Path("doomed/deep/readonly").c_str(), 0444);
    ::chmod(tree.Path("doomed/deep").c_str(), 0555);
    // A delete that followed this link would reach `precious` in the other tree.
    tree.Link(outside.Path("keep"), "doomed/to_outside");
    // The two links name each other, so resolving either one fails. They can go only as links,
    // without a look at their targets.
    tree.Link(tree.Path("doomed/loop_b"), "doomed/loop_a");
    tree.Link(tree.Path("doomed/loop_a"), "doomed/loop_b");
    EXPECT_EQ(Delete(tree.Wide("doomed")), 0);
    EXPECT_FALSE(tree.Exists("doomed"));
    EXPECT_TRUE(outside.Exists("keep/precious"));
}

// A folder at a path beyond the system's limit, with its tree, goes as any other.
TEST(ShellDelete, PathBeyondTheSystemLimit) {
    CTestTree tree;
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.DeepFile(deepest + "/file", 1);
    tree.DeepFile(folder + "/beside", 1);
    EXPECT_EQ(Delete(tree.Wide(deepest)), 0);
    EXPECT_FALSE(tree.DeepExists(deepest));
    EXPECT_TRUE(tree.DeepExists(folder + "/beside"));
    // A second delete must report the folder as absent, even though its path is too long for an
    // ordinary system call.
    EXPECT_EQ(Delete(tree.Wide(deepest)), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST(ShellDelete, FilesLinksAndRefusals) {
    CTestTree outside;
    outside.Folder("keep");
    CTestTree tree;
    tree.File("file", 1);
    tree.Link(outside.Path("keep"), "link");
    EXPECT_EQ(Delete(tree.Wide("file")), 0);
    EXPECT_FALSE(tree.Exists("file"));
    // With a slash at the end, path resolution would step through the link to `keep`. The link
    // itself must go and its target stay.
    EXPECT_EQ(Delete(tree.Wide("link") + u"/"), 0);
    EXPECT_FALSE(tree.Exists("link"));
    EXPECT_TRUE(outside.Exists("keep"));

    // The code tells which part is absent: here the parent folder exists and the entry does not,
    // while in the next check the parent is missing too.
    EXPECT_EQ(Delete(tree.Wide("missing")), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Delete(tree.Wide("none/missing")), static_cast<int>(ERROR_PATH_NOT_FOUND));
    EXPECT_NE(Delete(u"/"), 0);
    SHFILEOPSTRUCTW copy{};
    copy.wFunc = FO_COPY;
    // The written zero and the literal's own one end the list properly, so the refusal below is
    // not due to a malformed list.
    copy.pFrom = u"x\0";
    EXPECT_EQ(SHFileOperationW(&copy), static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SHFileOperationW(nullptr), static_cast<int>(ERROR_INVALID_PARAMETER));
}

// The trash of a temporary XDG_DATA_HOME, never the user's own.
class TrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* saved = std::getenv("XDG_DATA_HOME");
        m_bHadDataHome = saved != nullptr;
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        m_strSavedDataHome = saved != nullptr ? saved : "";
        ::setenv("XDG_DATA_HOME", m_data.Path("share").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        PinClock(1772694489);  // 2026-03-05 07:08:09 UTC
    }
    void TearDown() override {
        UnpinClock();
        if (m_bHadDataHome) {
            ::setenv("XDG_DATA_HOME", m_strSavedDataHome.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    std::string Trash(const std::string& relative) const {
        return m_data.Path("share/Trash/" + relative);
    }

    CTestTree m_data;
    CTestTree m_tree;
    // Tells a variable that was unset from one that was set but empty; TearDown removes the first
    // and restores the second.
    bool m_bHadDataHome = false;
    std::string m_strSavedDataHome;
};

TEST_F(TrashTest, MovesTheFolderBesideItsInfoFile) {
    m_tree.File("相册 1/a.jpg", 3);
    // The slash at the end must not become part of the name in the trash.
    ASSERT_EQ(Delete(m_tree.Wide("相册 1") + u"/", FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(m_tree.Exists("相册 1"));
    struct stat info {};
    EXPECT_EQ(::stat(Trash("files/相册 1/a.jpg").c_str(), &info), 0);
    // Path holds the UTF-8 bytes in percent form: 相 is E7 9B B8, 册 is E5 86 8C and the space is
    // 20, while the slashes and the digit stay as they are.
    EXPECT_EQ(ReadFile(Trash("info/相册 1.trashinfo")),
              "[Trash Info]\nPath=" + m_tree.Root() +
                  "/%E7%9B%B8%E5%86%8C%201\nDeletionDate=2026-03-05T07:08:09\n");
    ASSERT_EQ(::stat(Trash("files").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must admit the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, SameNameAgainGetsANewNameAndNothingIsReplaced) {
    m_tree.File("pics/first", 1);
    ASSERT_EQ(Delete(m_tree.Wide("pics"), FOF_ALLOWUNDO), 0);
    // The first delete moved `pics` away, so this creates a new folder of the same name.
    m_tree.File("pics/second", 2);
    ASSERT_EQ(Delete(m_tree.Wide("pics"), FOF_ALLOWUNDO), 0);
    EXPECT_TRUE(std::filesystem::exists(Trash("files/pics/first")));
    EXPECT_TRUE(std::filesystem::exists(Trash("files/pics.2/second")));
    // The info file takes the new name, but its Path keeps the original one. The line break in the
    // searched text matters: without it, a wrong "/pics.2" would match as well.
    EXPECT_NE(ReadFile(Trash("info/pics.2.trashinfo")).find("Path=" + m_tree.Root() + "/pics\n"),
              std::string::npos);
}

TEST_F(TrashTest, LinkGoesAsALink) {
    CTestTree outside;
    outside.File("keep/precious", 1);
    m_tree.Link(outside.Path("keep"), "shortcut");
    ASSERT_EQ(Delete(m_tree.Wide("shortcut"), FOF_ALLOWUNDO), 0);
    // is_symlink looks at the entry itself, so a copied folder in its place would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(Trash("files/shortcut")));
    EXPECT_TRUE(outside.Exists("keep/precious"));
}

TEST_F(TrashTest, FailureLeavesNoInfoFileBehind) {
    EXPECT_EQ(Delete(m_tree.Wide("missing"), FOF_ALLOWUNDO),
              static_cast<int>(ERROR_FILE_NOT_FOUND));
    // A folder that holds the trash cannot move into it.
    m_data.File("share/keep", 1);
    // The trash lies in share/Trash, and a folder cannot be renamed to a place below itself.
    EXPECT_NE(Delete(m_data.Wide("share"), FOF_ALLOWUNDO), 0);
    EXPECT_TRUE(m_data.Exists("share/Trash/files"));
    // An info file left here would describe an item that never reached the trash.
    EXPECT_TRUE(std::filesystem::is_empty(Trash("info")));
    EXPECT_TRUE(std::filesystem::is_empty(Trash("files")));
}

// An item on another volume than the home trash goes to that volume's own trash, which records
// its path from the volume's top.
TEST_F(TrashTest, OtherVolumeUsesItsOwnTrash) {
    struct stat shm {};
    struct stat home {};
    // Differing device numbers show that /dev/shm and the home trash are on separate volumes; on a
    // shared one the item would go to the home trash.
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(m_data.Root().c_str(), &home) != 0 || shm.st_dev == home.st_dev) {
        GTEST_SKIP() << "needs a writable /dev/shm on a volume of its own";
    }
    struct stat top {};
    // At a mount point, ".." leads to the parent file system and so to another device number.
    // Equal numbers mean that /dev/shm is a plain folder inside a larger volume.
    if (::stat("/dev/shm/..", &top) != 0 || top.st_dev == shm.st_dev) {
        GTEST_SKIP() << "/dev/shm is not the top of its volume";
    }
    const std::string trash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    // This is the user's real trash on that volume, so the cleanup must know whether it was there
    // before the test.
    const bool trashExisted = std::filesystem::exists(trash);
    CTestTree item("/dev/shm");
    item.File("a.jpg", 3);
    const std::string name = std::filesystem::path(item.Root()).filename();

    // Results are gathered first and checked after the cleanup, so a failed check leaves nothing
    // behind in the shared trash.
    const int result = Delete(item.Wide(), FOF_ALLOWUNDO);
    const bool moved = std::filesystem::exists(trash + "/files/" + name + "/a.jpg");
    const std::string info = ReadFile(trash + "/info/" + name + ".trashinfo");
    struct stat trashInfo {};
    // lstat does not follow links, so a link to a private folder does not pass for the trash
    // folder itself.
    const bool privateTrash = ::lstat(trash.c_str(), &trashInfo) == 0 &&
                              S_ISDIR(trashInfo.st_mode) && (trashInfo.st_mode & 0777) == 0700;
    std::error_code ignored;
    if (trashExisted) {
        std::filesystem::remove_all(trash + "/files/" + name, ignored);
        std::filesystem::remove(trash + "/info/" + name + ".trashinfo", ignored);
    } else {
        std::filesystem::remove_all(trash, ignored);
    }

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(privateTrash);
    EXPECT_FALSE(item.Exists(""));
    // The item lies directly at the volume's top, so its path from there is just its name.
    EXPECT_EQ(info, "[Trash Info]\nPath=" + name + "\nDeletionDate=2026-03-05T07:08:09\n");
    EXPECT_TRUE(std::filesystem::is_empty(Trash("files")));
}

}  // namespace
