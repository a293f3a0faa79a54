// SPDX-License-Identifier: MIT
#include "platform/long_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "testing/file_tree.h"

using namespace platform;
using namespace testing_support;

namespace {

// 25 nested folders of 200 characters, a file of 7 bytes at the bottom and one of 3 bytes in the
// 21st folder.
class LongPathTest : public ::testing::Test {
  protected:
    // The path is kept relative to the tree's root: 25 names of 200 characters with 24 separators
    // make 5024 characters, more than PATH_MAX before the root is even added.
    void SetUp() override {
        m_strDeepest = m_tree.FoldersBeyondPathLimit().first;
        m_tree.DeepFile(m_strDeepest + "/leaf", 7);
        // The names lie 201 apart, so the first 21 of them end at 201 * 21 - 1 = 4220. This folder
        // is itself beyond the limit, and its file is reached by a cut in a different place than
        // the leaf.
        m_tree.DeepFile(m_strDeepest.substr(0, 201 * 21 - 1) + "/middle", 3);
    }
    // The size of what `path` names through CPathAt, or -1 with the errno in *error.
    static long long SizeAt(const std::string& path, int flags = 0, int* error = nullptr) {
        // Works as a caller of CPathAt does: check IsValid(), then pass Folder() and Rest()
        // together to one *at call. The object must outlive that call, since it holds both the
        // folder and the text of the rest.
        const CPathAt at(path);
        // A failure in the leading folders is told by Error(), one at the last component by errno
        // after fstatat. Both end up in *error, so one table of rows can cover the two kinds.
        if (!at.IsValid()) {
            if (error != nullptr) {
                *error = at.Error();
            }
            return -1;
        }
        // Strictly less, because the terminator takes one of the PATH_MAX bytes.
        EXPECT_LT(std::strlen(at.Rest()), std::size_t{PATH_MAX});
        struct stat info {};
        if (::fstatat(at.Folder(), at.Rest(), &info, flags) != 0) {
            if (error != nullptr) {
                *error = errno;
            }
            return -1;
        }
        // A folder gives -2, since its st_size depends on the file system and could not be
        // compared with a fixed number.
        return S_ISDIR(info.st_mode) ? -2 : static_cast<long long>(info.st_size);
    }

    CTestTree m_tree;
    // Relative, without a leading or trailing separator. Component n, counted from 0, starts at
    // 201 * n, which the tests use to cut the path by substr.
    std::string m_strDeepest;
};

TEST_F(LongPathTest, PathWithinTheLimitIsLeftWhole) {
    const std::string path = m_tree.Path("x/y");
    const CPathAt at(path);
    ASSERT_TRUE(at.IsValid());
    EXPECT_EQ(at.Folder(), AT_FDCWD);
    EXPECT_EQ(std::string(at.Rest()), path);
    // The longest path that still fits: PATH_MAX - 1 characters and the terminator. Nothing of
    // that name has to exist, as only the choice of folder is checked.
    const std::string justFits(PATH_MAX - 1, 'a');
    EXPECT_EQ(CPathAt(justFits).Folder(), AT_FDCWD) << "no folder on the way is opened";
}

TEST_F(LongPathTest, ResolvesAsTheWholePathWould) {
    const std::string root = m_tree.Root();
    std::string doubled = root;
    // Offsets 0, 201, ..., 4824 give the 25 names without their separators. The next offset, 5025,
    // is past the size of 5024 and ends the loop.
    for (std::size_t at = 0; at <= m_strDeepest.size(); at += 201) {
        doubled += "//" + m_strDeepest.substr(at, 200);
    }
    // The row with dots climbs out of the 25th folder and enters it again by its own name, the
    // last 200 characters of the path, so ".." and "." must be resolved on the way and not dropped
    // as text.
    struct Row {
        const char* name;
        std::string path;
        long long size;  // -2: a folder
    } const rows[] = {
        {"file at the bottom", root + "/" + m_strDeepest + "/leaf", 7},
        {"file in the middle", root + "/" + m_strDeepest.substr(0, 201 * 21 - 1) + "/middle", 3},
        {"deepest folder", root + "/" + m_strDeepest, -2},
        {"deepest folder, trailing separators", root + "/" + m_strDeepest + "///", -2},
        {"doubled separators everywhere", doubled + "//leaf", 7},
        {"dots on the way",
         root + "/" + m_strDeepest + "/../" + m_strDeepest.substr(m_strDeepest.size() - 200) +
             "/./leaf",
         7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A shorter path would be left whole, and the row would pass without any folder being
        // opened in steps.
        ASSERT_GT(row.path.size(), std::size_t{PATH_MAX});
        EXPECT_EQ(SizeAt(row.path), row.size);
        struct stat info {};
        EXPECT_EQ(StatPath(row.path, &info, 0), 0);
        const CFileDescriptor opened(OpenPath(row.path, O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(opened.IsValid());
        struct stat same {};
        ASSERT_EQ(::fstat(opened.Get(), &same), 0);
        // StatPath and OpenPath cut the path separately; the same inode number shows that both
        // arrived at the same object.
        EXPECT_EQ(same.st_ino, info.st_ino);
    }
}

TEST_F(LongPathTest, LinksOnTheWayAreFollowedTheLastIsTheCallersChoice) {
    // "jump" takes the place of the first 200-character name. The remaining 4824 characters keep
    // the path beyond the limit, so the link is met while the leading folders are opened.
    m_tree.Link(m_tree.Path(m_strDeepest.substr(0, 200)), "jump");
    const std::string through = m_tree.Path("jump" + m_strDeepest.substr(200) + "/leaf");
    ASSERT_GT(through.size(), std::size_t{PATH_MAX});
    EXPECT_EQ(SizeAt(through), 7);

    const std::string link = m_tree.Path(m_strDeepest + "/link");
    // The link does not exist yet. The object is valid all the same, because only the leading
    // folders are opened and the last component is left to the call.
    const CPathAt at(link);
    ASSERT_TRUE(at.IsValid());
    // The path is too long for a plain symlink call. The target "leaf" is resolved from the folder
    // that holds the link, so it names the file of 7 bytes beside it.
    ASSERT_EQ(::symlinkat("leaf", at.Folder(), at.Rest()), 0);
    EXPECT_EQ(SizeAt(link), 7);
    struct stat info {};
    // Without the flag the link leads to the leaf, as just checked; with it the link itself must
    // be reported.
    ASSERT_EQ(StatPath(link, &info, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(LongPathTest, RelativeToTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    std::filesystem::current_path(m_tree.Root());
    const long long size = SizeAt(m_strDeepest + "/leaf");
    std::filesystem::current_path(before);
    EXPECT_EQ(size, 7);
}

TEST_F(LongPathTest, FailuresOnTheWayCarryTheirErrno) {
    m_tree.File("plain", 1);
    // Drops the first name and its separator. The 4828 characters left are beyond the limit alone,
    // so the component put before them has to be passed while folders are opened.
    const std::string tail = m_strDeepest.substr(201) + "/leaf";
    // The first three rows fail in CPathAt itself. In the last two the leading folders open, and
    // the error comes from the call on the rest.
    struct Row {
        const char* name;
        std::string path;
        int error;
    } const rows[] = {
        {"missing folder on the way", m_tree.Path("missing/" + tail), ENOENT},
        {"a file on the way", m_tree.Path("plain/" + tail), ENOTDIR},
        {"a component beyond the limit", "/" + std::string(PATH_MAX + 10, 'x'), ENAMETOOLONG},
        {"missing at the end", m_tree.Path(m_strDeepest + "/none"), ENOENT},
        {"a file with a trailing separator", m_tree.Path(m_strDeepest + "/leaf/"), ENOTDIR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(row.path.size(), std::size_t{PATH_MAX});
        int error = 0;
        EXPECT_EQ(SizeAt(row.path, 0, &error), -1);
        EXPECT_EQ(error, row.error);
        struct stat info {};
        // Cleared so that a value left by the call before cannot pass for the one StatPath has to
        // set.
        errno = 0;
        EXPECT_EQ(StatPath(row.path, &info, 0), -1);
        EXPECT_EQ(errno, row.error);
        errno = 0;
        EXPECT_EQ(OpenPath(row.path, O_RDONLY | O_CLOEXEC), -1);
        EXPECT_EQ(errno, row.error);
    }
}

}  // namespace
