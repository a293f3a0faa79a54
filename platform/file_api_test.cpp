// SPDX-License-Identifier: MIT
#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win_error.h"
#include "testing/file_tree.h"

using namespace testing_support;
using namespace platform;

namespace {

// Checks the Win32-style file calls against real entries on disk. A test builds its own CTestTree,
// puts entries into the wanted state, partly with POSIX calls such as chmod, flock or mkfifo,
// passes a wide path to the call and compares the result and, for failures, the thread's last
// error. Calls on one thread share that last error, so it is read right after the failing call,
// before another can replace it. ModeOf reads permissions back through lstat, independently of the
// calls under test; for a link it would give the link's own mode.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Expected values are compared whole, so a surplus bit fails a row as much as a missing one.
// Read-only stands for the owner's write bit in the mode, not for what the running user may do, so
// the rows hold for root too.
TEST(FileAttributes, LinuxMeaningOfEachBit) {
    CTestTree tree;
    tree.File("plain.txt", 3);
    tree.File("locked.txt");
    ::chmod(tree.Path("locked.txt").c_str(), 0444);
    tree.File(".hidden");
    tree.Folder("folder");
    // Mode 0555 lacks the owner's write bit and the name begins with a dot, so this folder
    // collects three bits: 0x10 | 0x02 | 0x01 = 0x13.
    tree.Folder(".secret");
    ::chmod(tree.Path(".secret").c_str(), 0555);
    tree.Link(tree.Path("folder"), "to_folder");

    struct Row {
        const char* name;
        std::string path;
        DWORD expected;
    } const rows[] = {
        {"plain file", "plain.txt", FILE_ATTRIBUTE_NORMAL},
        {"owner may not write", "locked.txt", FILE_ATTRIBUTE_READONLY},
        {"dot name", ".hidden", FILE_ATTRIBUTE_HIDDEN},
        {"folder", "folder", FILE_ATTRIBUTE_DIRECTORY},
        {"hidden read-only folder", ".secret",
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
        {"folder with trailing separator", "folder/", FILE_ATTRIBUTE_DIRECTORY},
        {"link followed to its folder", "to_folder", FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFileAttributesW(tree.Wide(row.path).c_str()), row.expected);
    }
}

TEST(FileAttributes, MissingEntryTellsFileFromFolderOnTheWay) {
    CTestTree tree;
    // A regular file in the middle of a path makes POSIX fail with ENOTDIR rather than ENOENT; the
    // last row expects that to come out as 3 as well, not as 2.
    tree.File("file");
    struct Row {
        const char* name;
        std::string path;
        DWORD code;
    } const rows[] = {
        {"missing file in existing folder", "nothing", ERROR_FILE_NOT_FOUND},
        {"missing folder on the way", "no_folder/nothing", ERROR_PATH_NOT_FOUND},
        {"file used as a folder", "file/nothing", ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the code left by the row before, which could otherwise pass for this row's.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(tree.Wide(row.path).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), row.code);
        EXPECT_FALSE(PathFileExistsW(tree.Wide(row.path).c_str()));
        EXPECT_EQ(GetLastError(), row.code);
    }
    EXPECT_TRUE(PathFileExistsW(tree.Wide("file").c_str()));
}

TEST(FileAttributes, ReadOnlyBitIsTheOwnersWritePermission) {
    CTestTree tree;
    tree.File("f");
    ::chmod(tree.Path("f").c_str(), 0664);
    ASSERT_TRUE(SetFileAttributesW(tree.Wide("f").c_str(), FILE_ATTRIBUTE_READONLY));
    // The group's write bit shows that only the owner's is changed: 0664 without 0200 is 0464, and
    // adding 0200 back gives 0664.
    EXPECT_EQ(ModeOf(tree.Path("f")), 0464u);
    ASSERT_TRUE(SetFileAttributesW(tree.Wide("f").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(tree.Path("f")), 0664u);
    // Bits without a Linux meaning change nothing.
    ASSERT_TRUE(
        SetFileAttributesW(tree.Wide("f").c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
    // 0x20 | 0x04 has the read-only bit clear, so the call counts as a request to give write
    // permission, which the owner already has.
    EXPECT_EQ(ModeOf(tree.Path("f")), 0664u);
}

TEST(FileAttributes, EntryAttributesNeverReachThroughALink) {
    CTestTree tree;
    tree.File("target");
    ::chmod(tree.Path("target").c_str(), 0444);
    tree.Link(tree.Path("target"), "link");
    // Leaving a link alone counts as success: TRUE comes back, and only the target's unchanged
    // 0444 shows that nothing was followed.
    EXPECT_TRUE(SetEntryAttributesW(tree.Wide("link").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(tree.Path("target")), 0444u);
    EXPECT_TRUE(SetEntryAttributesW(tree.Wide("target").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(tree.Path("target")), 0644u);
    // The file call follows the link, as the attributes it reads do.
    EXPECT_TRUE(SetFileAttributesW(tree.Wide("link").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(tree.Path("target")), 0444u);
    EXPECT_EQ(GetFileAttributesW(tree.Wide("link").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SetEntryAttributesW(tree.Wide("missing").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileDeletion, FilesAndLinksOnlyOneWayFoldersTheOther) {
    CTestTree tree;
    tree.File("file");
    tree.Folder("empty");
    // This folder is empty, so nothing but the refusal to follow the link keeps it from being
    // removed below.
    tree.Folder("target");
    tree.Link(tree.Path("target"), "link");
    EXPECT_FALSE(DeleteFileW(tree.Wide("empty").c_str()));
    EXPECT_FALSE(RemoveDirectoryW(tree.Wide("file").c_str()));
    EXPECT_FALSE(RemoveDirectoryW(tree.Wide("link").c_str()));
    // With a trailing slash a path usually names the folder behind the link; the call must refuse
    // this form too, or the empty target would go.
    EXPECT_FALSE(RemoveDirectoryW(tree.Wide("link/").c_str()));
    EXPECT_TRUE(tree.Exists("target"));
    EXPECT_TRUE(DeleteFileW(tree.Wide("link").c_str()));
    EXPECT_TRUE(DeleteFileW(tree.Wide("file").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(tree.Wide("empty").c_str()));
    EXPECT_FALSE(tree.Exists("link"));
    EXPECT_FALSE(tree.Exists("file"));
    EXPECT_FALSE(tree.Exists("empty"));
    EXPECT_TRUE(tree.Exists("target"));
    EXPECT_FALSE(DeleteFileW(tree.Wide("file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(CreateFile, UnsharedOpenFailsWhileAnotherHoldsTheLock) {
    CTestTree tree;
    tree.File("held", 4);
    // flock ties the lock to the open file description, so this separate open conflicts with
    // CreateFileW's even though both are in one process.
    const int holder = ::open(tree.Path("held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    for (const DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
        SCOPED_TRACE(access == GENERIC_READ ? "read" : "write");
        const CFileHandle file =
            CreateFileW(tree.Wide("held").c_str(), access, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        EXPECT_FALSE(file.IsValid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // An open that shares takes no lock and is not refused.
    const CFileHandle shared =
        CreateFileW(tree.Wide("held").c_str(), GENERIC_READ, 1, OPEN_EXISTING, 0);
    // This handle stays open to the end of the test; holding no lock, it doesn't disturb the
    // unshared opens below.
    EXPECT_TRUE(shared.IsValid());
    ::close(holder);
    {
        const CFileHandle mine =
            CreateFileW(tree.Wide("held").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
        ASSERT_TRUE(mine.IsValid());
        // While ours is held, another unshared open is refused in turn.
        const CFileHandle other =
            CreateFileW(tree.Wide("held").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
        EXPECT_FALSE(other.IsValid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Released with the handle.
    const CFileHandle again =
        CreateFileW(tree.Wide("held").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
    EXPECT_TRUE(again.IsValid());
}

TEST(CreateFile, RefusalsCarryTheWindowsCodes) {
    CTestTree tree;
    // Two bytes, so that the checks after the loop can tell that the refused write neither emptied
    // the file nor changed its mode.
    tree.File("readonly", 2);
    ::chmod(tree.Path("readonly").c_str(), 0444);
    tree.Folder("folder");
    // The folder is refused for reading as well, although a plain POSIX open with O_RDONLY would
    // accept it. In the last row OPEN_ALWAYS may create a file but not the folder above it, so the
    // code is 3.
    struct Row {
        const char* name;
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD code;
    } const rows[] = {
        // Refused whoever asks, as Windows refuses writing a read-only file.
        {"write to read-only file", "readonly", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"read a folder", "folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"write a folder", "folder", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"missing file", "missing", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"missing folder", "none/missing", GENERIC_WRITE, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0);
        const CFileHandle file =
            CreateFileW(tree.Wide(row.path).c_str(), row.access, 0, row.disposition, 0);
        EXPECT_FALSE(file.IsValid());
        EXPECT_EQ(GetLastError(), row.code);
    }
    EXPECT_EQ(ModeOf(tree.Path("readonly")), 0444u);
    std::uint64_t size = 0;
    EXPECT_EQ(std::filesystem::file_size(tree.Path("readonly")), 2u);
    EXPECT_FALSE(GetFileSizeEx(CFileHandle(), &size));
}

TEST(CreateFile, OpenAlwaysCreatesAndSizeIsWhole) {
    CTestTree tree;
    {
        const CFileHandle created =
            CreateFileW(tree.Wide("new").c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
        ASSERT_TRUE(created.IsValid());
        std::uint64_t size = 99;
        ASSERT_TRUE(GetFileSizeEx(created, &size));
        EXPECT_EQ(size, 0u);
    }
    EXPECT_TRUE(tree.Exists("new"));
    // 5 * 2^30 + 7 = 5368709127 is above 2^32, so a size cut to 32 bits would come out as
    // 1073741831 and fail the comparison.
    const std::uint64_t big = (std::uint64_t{5} << 30) + 7;
    tree.SparseFile("big", big);
    const CFileHandle file =
        CreateFileW(tree.Wide("big").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
    ASSERT_TRUE(file.IsValid());
    std::uint64_t size = 0;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, big);
}

TEST(CreateFile, FifoDoesNotStallTheOpen) {
    CTestTree tree;
    // Opening a FIFO for reading normally blocks until a writer appears. None does here, so an
    // open that waits would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);
    const CFileHandle file =
        CreateFileW(tree.Wide("pipe").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
    EXPECT_TRUE(file.IsValid());
}

TEST(FileStatus, ReportsTheLastWriteTime) {
    CTestTree tree;
    tree.File("dated", 12);
    // utimensat takes the access time first and the modification time second; the two differ so
    // that swapped fields would show.
    const struct timespec times[2] = {{1500000000, 0}, {1425737100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("dated").c_str(), times, 0), 0);
    CFileStatus status;
    ASSERT_TRUE(GetFileStatus(tree.Wide("dated").c_str(), &status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1425737100);
    EXPECT_EQ(status.m_atime.GetTime(), 1500000000);
    EXPECT_EQ(status.m_size, 12u);

    CFileStatus untouched;
    untouched.m_size = 77;
    EXPECT_FALSE(GetFileStatus(tree.Wide("missing").c_str(), &untouched));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(untouched.m_size, 77u);
}

TEST(WidePaths, ReachTheFileSystemAsUtf8) {
    CTestTree tree;
    tree.File("树莓派.txt", 1);
    // Each character becomes three bytes: the first, U+6811, is E6 A0 91.
    EXPECT_EQ(Utf8FromWidePath(u"树莓派"), "\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE");
    EXPECT_TRUE(PathFileExistsW((tree.Wide() + u"/树莓派.txt").c_str()));
    EXPECT_EQ(Utf8FromWidePath(nullptr), "");
}

// 25 nested folders of 200 characters: every helper reaches beyond the path the system takes in
// one call.
TEST(WidePaths, AnyLengthBeyondTheSystemLimit) {
    // 25 * 200 is 5000 characters before separators, past Linux's PATH_MAX of 4096.
    CTestTree tree;
    const std::string deepest = tree.FoldersBeyondPathLimit().first;
    tree.DeepFile(deepest + "/file", 6);
    const std::u16string folder = tree.Wide(deepest);
    const std::u16string file = folder + u"/file";

    EXPECT_TRUE(PathFileExistsW(file.c_str()));
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_READONLY);
    // Must come before the read-write open below, which would be refused with 5 while the file is
    // read-only.
    ASSERT_TRUE(SetEntryAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    CFileStatus status;
    ASSERT_TRUE(GetFileStatus(file.c_str(), &status));
    EXPECT_EQ(status.m_size, 6u);
    EXPECT_EQ(status.m_attribute, FILE_ATTRIBUTE_NORMAL);
    {
        const CFileHandle opened =
            CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0);
        ASSERT_TRUE(opened.IsValid());
        std::uint64_t size = 0;
        ASSERT_TRUE(GetFileSizeEx(opened, &size));
        EXPECT_EQ(size, 6u);
        const CFileHandle created =
            CreateFileW((folder + u"/new").c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
        EXPECT_TRUE(created.IsValid());
    }
    EXPECT_TRUE(tree.DeepExists(deepest + "/new"));

    // Missing entries keep their two codes.
    EXPECT_FALSE(PathFileExistsW((folder + u"/missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(PathFileExistsW((folder + u"/none/missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_FALSE(RemoveDirectoryW(folder.c_str())) << "not empty yet";
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_TRUE(DeleteFileW((folder + u"/new").c_str()));
    // A trailing separator must not stop a real folder from being removed, unlike the link case in
    // the deletion test.
    EXPECT_TRUE(RemoveDirectoryW((folder + u"/").c_str()));
    EXPECT_FALSE(tree.DeepExists(deepest));
}

}  // namespace
