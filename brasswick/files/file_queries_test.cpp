// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "brasswick.h"
#include "testing/file_tree.h"

using namespace testing_support;

namespace {

using Query = DWORD (*)(const char16_t*, bool*);

// The name goes into the failure trace, since a bare function pointer would not show which query
// failed.
struct NamedQuery {
    const char* name;
    Query query;
};

// The order counts: the table test below labels its checks by position, so the first four entries
// must stay in the order of its checks.
const NamedQuery kQueries[] = {
    {"GetIsFileExist", GetIsFileExist},           {"GetIsDirectory", GetIsDirectory},
    {"GetIsDirectoryEmpty", GetIsDirectoryEmpty}, {"GetIsFileEmpty", GetIsFileEmpty},
    {"GetIsFileWritable", GetIsFileWritable},
};

TEST(FileQueries, NullPointersAre87AndLeaveTheAnswer) {
    CTestTree tree;
    tree.File("f", 1);
    for (const NamedQuery& q : kQueries) {
        SCOPED_TRACE(q.name);
        // Both starting values are tried because a query that wrote a fixed false or true would go
        // unnoticed with one of them.
        for (const bool marker : {false, true}) {
            bool answer = marker;
            EXPECT_EQ(q.query(nullptr, &answer), ERROR_INVALID_PARAMETER);
            EXPECT_EQ(answer, marker);
        }
        // The path names a real file, so the null answer pointer is the only possible reason for
        // the refusal.
        EXPECT_EQ(q.query(tree.Wide("f").c_str(), nullptr), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(File_RemoveAttribute(nullptr, FILE_ATTRIBUTE_READONLY), ERROR_INVALID_PARAMETER);
}

// One table over every query and the kinds of path that matter: {status, answer} per query.
TEST(FileQueries, AnswersAndStatusesPerKindOfPath) {
    CTestTree tree;
    tree.File("empty");
    tree.File("full", 10);
    tree.File(".hidden", 1);
    tree.Folder("bare");
    tree.Folder("holds_folder/inner");
    tree.File("holds_file/x", 1);
    tree.Folder("only_hidden");
    tree.File("only_hidden/.h");

    struct Expect {
        DWORD status;
        bool answer;
    };
    // Statuses are the bare Win32 codes: 0 success, 2 file not found, 3 path not found, 5 access
    // denied. The emptiness search looks inside the path, so a file or a missing name gives 3
    // there, while the other queries give 2 for the same missing name.
    struct Row {
        const char* name;
        std::string path;
        Expect exist, directory, directoryEmpty, fileEmpty;
    } const rows[] = {
        {"empty file", "empty", {0, true}, {0, false}, {3, true}, {0, true}},
        {"file of 10 bytes", "full", {0, true}, {0, false}, {3, true}, {0, false}},
        {"hidden file", ".hidden", {0, true}, {0, false}, {3, true}, {0, false}},
        {"empty folder", "bare", {0, true}, {0, true}, {0, true}, {5, true}},
        {"empty folder, trailing /", "bare/", {0, true}, {0, true}, {0, true}, {5, true}},
        {"folder holding an empty folder",
         "holds_folder",
         {0, true},
         {0, true},
         {0, false},
         {5, true}},
        {"folder holding a file", "holds_file/", {0, true}, {0, true}, {0, false}, {5, true}},
        {"folder holding a hidden file",
         "only_hidden",
         {0, true},
         {0, true},
         {0, false},
         {5, true}},
        {"missing", "missing", {2, false}, {2, false}, {3, true}, {2, true}},
        {"missing folder on the way", "none/missing", {3, false}, {3, false}, {3, true}, {3, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string path = tree.Wide(row.path);
        // GetIsFileWritable is left out because it would create the missing file that other checks
        // rely on being absent.
        const std::pair<Query, Expect> checks[] = {
            {GetIsFileExist, row.exist},
            {GetIsDirectory, row.directory},
            {GetIsDirectoryEmpty, row.directoryEmpty},
            {GetIsFileEmpty, row.fileEmpty},
        };
        int index = 0;
        for (const auto& [query, expected] : checks) {
            SCOPED_TRACE(kQueries[index++].name);
            // Starting from the opposite of the expected answer proves that the query wrote it, on
            // failures as well.
            bool answer = !expected.answer;
            EXPECT_EQ(query(path.c_str(), &answer), expected.status);
            EXPECT_EQ(answer, expected.answer);
        }
    }
}

TEST(FileQueries, DirectoryEmptyOnTheRootAndLongPaths) {
    bool answer = true;
    EXPECT_EQ(GetIsDirectoryEmpty(u"/", &answer), 0u);
    EXPECT_FALSE(answer);

    // Far beyond 260 units: searched whole, never cut to a shorter (existing) folder.
    CTestTree tree;
    std::string deep;
    // Six names of 120 letters and five separators make 725 characters below the tree's own root,
    // while each single name stays short enough for the file system.
    for (int level = 0; level < 6; ++level) {
        deep += (level ? "/" : "") + std::string(120, static_cast<char>('a' + level));
    }
    tree.Folder(deep);
    ASSERT_GT(tree.Wide(deep).size(), 700u);
    // Reset to false so that the true expected next must come from the query.
    answer = false;
    EXPECT_EQ(GetIsDirectoryEmpty(tree.Wide(deep).c_str(), &answer), 0u);
    EXPECT_TRUE(answer);
    // The same folder is asked again with one file in it: only the content changed, so the answer
    // must flip from true to false.
    tree.File(deep + "/x");
    EXPECT_EQ(GetIsDirectoryEmpty(tree.Wide(deep).c_str(), &answer), 0u);
    EXPECT_FALSE(answer);
    EXPECT_EQ(GetIsFileEmpty(tree.Wide(deep + "/x").c_str(), &answer), 0u);
    EXPECT_TRUE(answer);
}

// 25 nested folders of 200 characters: beyond the path the system takes in one call.
TEST(FileQueries, PathsBeyondTheSystemLimit) {
    CTestTree tree;
    // `deepest` holds nothing and serves as the empty folder; `folder` receives the files and
    // serves as the one with entries.
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.DeepFile(folder + "/full", 10);
    tree.DeepFile(folder + "/empty");
    // Mode 0444 has no write permission, which the rows below see as status 5 and
    // File_RemoveAttribute later clears.
    tree.DeepFile(folder + "/readonly", 1, 0444);
    const auto W = [&](const std::string& relative) { return tree.Wide(relative); };

    struct Row {
        const char* name;
        Query query;
        std::u16string path;
        DWORD status;
        bool answer;
    } const rows[] = {
        {"file exists", GetIsFileExist, W(folder + "/full"), 0, true},
        {"folder exists", GetIsFileExist, W(deepest), 0, true},
        {"missing file", GetIsFileExist, W(folder + "/missing"), 2, false},
        {"missing folder on the way", GetIsFileExist, W(folder + "/none/missing"), 3, false},
        {"a folder is a folder", GetIsDirectory, W(folder), 0, true},
        {"a file is not", GetIsDirectory, W(folder + "/full"), 0, false},
        {"empty folder", GetIsDirectoryEmpty, W(deepest), 0, true},
        {"empty folder, trailing /", GetIsDirectoryEmpty, W(deepest) + u"/", 0, true},
        {"folder with entries", GetIsDirectoryEmpty, W(folder), 0, false},
        {"empty file", GetIsFileEmpty, W(folder + "/empty"), 0, true},
        {"file of 10 bytes", GetIsFileEmpty, W(folder + "/full"), 0, false},
        {"missing file is empty", GetIsFileEmpty, W(folder + "/missing"), 2, true},
        {"writable file", GetIsFileWritable, W(folder + "/full"), 0, true},
        {"read-only file", GetIsFileWritable, W(folder + "/readonly"), 5, false},
        {"missing file is created", GetIsFileWritable, W(folder + "/created"), 0, true},
    };
    // The rows share one tree, so a row that creates a file must use a name that no other row
    // expects to be missing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool answer = !row.answer;
        EXPECT_EQ(row.query(row.path.c_str(), &answer), row.status);
        EXPECT_EQ(answer, row.answer);
    }
    // The status alone would not show that the file was made at the full path, so it is looked up
    // separately.
    EXPECT_TRUE(tree.DeepExists(folder + "/created"));

    // This has to follow the table, whose read-only row still needs the attribute set.
    EXPECT_EQ(File_RemoveAttribute(W(folder + "/readonly").c_str(), FILE_ATTRIBUTE_READONLY), 0u);
    bool writable = false;
    EXPECT_EQ(GetIsFileWritable(W(folder + "/readonly").c_str(), &writable), 0u);
    EXPECT_TRUE(writable);
    EXPECT_EQ(File_RemoveAttribute(W(folder + "/missing").c_str(), FILE_ATTRIBUTE_READONLY), 2u);

    // The time is taken before the file is made, so the modification time must fall between this
    // moment and the check, give or take a second at both ends.
    const std::time_t before = std::time(nullptr);
    tree.DeepFile(folder + "/stamped", 1);
    CStringW text;
    CTime modified;
    ASSERT_EQ(GetFileModifyTime(CStringW(W(folder + "/stamped")), &text, &modified), 0u);
    EXPECT_GE(modified.GetTime(), before - 1);
    EXPECT_LE(modified.GetTime(), std::time(nullptr) + 1);
}

TEST(FileQueries, FileEmptyCountsTheWholeSize) {
    CTestTree tree;
    // The name is both the trace label and the name of the file created for the row, so names must
    // be unique and valid as file names.
    struct Row {
        const char* name;
        std::uint64_t size;
        bool empty;
    } const rows[] = {
        {"zero", 0, true},
        {"one byte", 1, false},
        {"exactly 4 GiB", std::uint64_t{4} << 30, false},
        {"4 GiB and one", (std::uint64_t{4} << 30) + 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Sparse files give sizes past 4 GiB without writing that much data.
        tree.SparseFile(row.name, row.size);
        bool answer = !row.empty;
        EXPECT_EQ(GetIsFileEmpty(tree.Wide(row.name).c_str(), &answer), 0u);
        EXPECT_EQ(answer, row.empty);
    }
}

TEST(FileQueries, HeldFileIsASharingViolation) {
    CTestTree tree;
    tree.File("held", 5);
    const int holder = ::open(tree.Path("held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file description, not to the process, so a second open in
    // this same process still meets the conflict.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    bool answer = false;
    // The refusal sets each query's own failure answer: true for "empty", although the file has 5
    // bytes, and false for "writable" below.
    EXPECT_EQ(GetIsFileEmpty(tree.Wide("held").c_str(), &answer), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(answer);
    answer = true;
    EXPECT_EQ(GetIsFileWritable(tree.Wide("held").c_str(), &answer), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(answer);
    ::close(holder);
    // Closing the only descriptor released the lock, so the same call now succeeds.
    EXPECT_EQ(GetIsFileWritable(tree.Wide("held").c_str(), &answer), 0u);
    EXPECT_TRUE(answer);
    // Opening for writing must not truncate: the 5 bytes are still there.
    EXPECT_EQ(std::filesystem::file_size(tree.Path("held")), 5u);
}

TEST(FileQueries, WritableOpensCreatesOrRefuses) {
    CTestTree tree;
    tree.File("readonly", 3);
    ::chmod(tree.Path("readonly").c_str(), 0444);
    tree.File("plain", 3);
    tree.Folder("folder");
    // Only the answer and status are in the table; what the calls did to the disk is checked after
    // the loop.
    struct Row {
        const char* name;
        std::string path;
        DWORD status;
        bool answer;
    } const rows[] = {
        // Refused for root too: read-only means the owner's write permission is off.
        {"read-only file", "readonly", ERROR_ACCESS_DENIED, false},
        {"plain file", "plain", 0, true},
        {"missing file in existing folder", "created", 0, true},
        {"missing folder", "none/created", ERROR_PATH_NOT_FOUND, false},
        {"folder", "folder", ERROR_ACCESS_DENIED, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool answer = !row.answer;
        EXPECT_EQ(GetIsFileWritable(tree.Wide(row.path).c_str(), &answer), row.status);
        EXPECT_EQ(answer, row.answer);
    }
    // Refused or granted, the existing files keep their 3 bytes, and the file created by the query
    // is empty.
    EXPECT_EQ(std::filesystem::file_size(tree.Path("readonly")), 3u);
    EXPECT_EQ(std::filesystem::file_size(tree.Path("plain")), 3u);
    EXPECT_EQ(std::filesystem::file_size(tree.Path("created")), 0u);
    // The query may create a file but not the folders leading to it.
    EXPECT_FALSE(tree.Exists("none"));
    struct stat info {};
    ASSERT_EQ(::stat(tree.Path("readonly").c_str(), &info), 0);
    // The refused open must not have loosened the permissions to get its way.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST(FileQueries, RemoveAttributeClearsOnlyWhatIsSet) {
    CTestTree tree;
    tree.File("readonly");
    ::chmod(tree.Path("readonly").c_str(), 0444);
    tree.File("plain");
    ::chmod(tree.Path("plain").c_str(), 0640);
    tree.File("locked");
    ::chmod(tree.Path("locked").c_str(), 0444);
    tree.Link(tree.Path("locked"), "to_locked");
    // modeAfter is compared only in rows with status 0; the missing row's 0 is a filler.
    struct Row {
        const char* name;
        std::string path;
        DWORD attributes;
        DWORD status;
        mode_t modeAfter;
    } const rows[] = {
        {"not read-only: nothing changes", "plain", FILE_ATTRIBUTE_READONLY, 0, 0640},
        {"hidden bit cannot be cleared from a name", "plain", FILE_ATTRIBUTE_HIDDEN, 0, 0640},
        {"read-only cleared", "readonly", FILE_ATTRIBUTE_READONLY, 0, 0644},
        {"again: already clear", "readonly", FILE_ATTRIBUTE_READONLY, 0, 0644},
        {"through a link: its target", "to_locked", FILE_ATTRIBUTE_READONLY, 0, 0644},
        {"missing", "missing", FILE_ATTRIBUTE_READONLY, ERROR_FILE_NOT_FOUND, 0},
    };
    // Order matters here: "again" relies on the row before it having already cleared the
    // attribute. Clearing turns 0444 into 0644, so only the owner regains write permission.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(File_RemoveAttribute(tree.Wide(row.path).c_str(), row.attributes), row.status);
        struct stat info {};
        if (row.status == 0) {
            // stat follows links, so the row for "to_locked" checks the mode of "locked" itself.
            ASSERT_EQ(::stat(tree.Path(row.path).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, row.modeAfter);
        }
    }
}

TEST(FileQueries, ModifyTimeAndItsText) {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    CTestTree tree;
    tree.File("dated");
    // The first entry is the access time, left alone; the second sets the modification time. With
    // the zone at UTC+8, 06:05 UTC must be rendered as 14:05.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1425708300, 0}};  // 2015-03-07 06:05 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("dated").c_str(), times, 0), 0);
    struct Row {
        const char* name;
        std::u16string path;
        std::int64_t time;
        const char16_t* text;
    } const rows[] = {
        {"file", tree.Wide("dated"), 1425708300, u"2015/03/07/ 14:05"},
        {"missing: time 0", tree.Wide("missing"), 0, u"1970/01/01/ 08:00"},
    };
    // A missing file is no error here: time 0 is midnight UTC, shown as 08:00 in this zone.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old text and the 99 must both be replaced, in the missing row too.
        CStringW text(u"old");
        CTime time(99);
        EXPECT_EQ(GetFileModifyTime(CStringW(row.path), &text, &time), 0u);
        EXPECT_EQ(time.GetTime(), row.time);
        EXPECT_EQ(text.Str(), std::u16string(row.text));
    }
    CStringW text(u"old");
    CTime time(99);
    // Each call lacks one argument and passes the others in order, so the refusal can be put down
    // to that one alone.
    EXPECT_EQ(GetFileModifyTime(CStringW(), &text, &time), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileModifyTime(CStringW(tree.Wide("dated")), nullptr, &time),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileModifyTime(CStringW(tree.Wide("dated")), &text, nullptr),
              ERROR_INVALID_PARAMETER);
    // The refused calls left the outputs they were given untouched.
    EXPECT_EQ(text.Str(), u"old");
    EXPECT_EQ(time.GetTime(), 99);
}

}  // namespace

namespace {

// Mode bits do not hold back root, so the queries run through RunUnprivileged after the modes have
// been set.
TEST(FileQueries, NoPermissionIs5) {
    CTestTree tree;
    tree.File("closed/inside", 1);
    tree.File("theirs", 1);
    ::chmod(tree.Path("closed").c_str(), 0);
    ::chmod(tree.Path("theirs").c_str(), 0200);  // the owner may write, but not read
    RunUnprivileged(tree, [&] {
        // Before each query the answer is set to the opposite of what a failure should give, so
        // every check shows that the refusal wrote it.
        bool answer = true;
        // The file exists, but its folder cannot be searched: the status is 5, not the 2 of a
        // missing file.
        EXPECT_EQ(GetIsFileExist(tree.Wide("closed/inside").c_str(), &answer), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(answer);
        answer = false;
        EXPECT_EQ(GetIsDirectoryEmpty(tree.Wide("closed").c_str(), &answer), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(answer);
        answer = false;
        // Write permission alone is not enough, because the size is read through a handle opened
        // for reading.
        EXPECT_EQ(GetIsFileEmpty(tree.Wide("theirs").c_str(), &answer), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(answer);
        answer = true;
        // The name is new, so what is refused here is creating a file in the closed folder.
        EXPECT_EQ(GetIsFileWritable(tree.Wide("closed/new").c_str(), &answer), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(answer);
    });
}

}  // namespace
