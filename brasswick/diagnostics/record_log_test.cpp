// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/diagnostics_sandbox.h"
#include "testing/file_tree.h"

using namespace testing_support;

namespace {

using testing_support::DiagnosticsTest;
using testing_support::ReadFile;
using testing_support::Utf8;
using testing_support::WriteFile;
using testing_support::fs::path;

using RecordLogTest = DiagnosticsTest;

// Passes pointer and size, so zero bytes inside the string are written like any others.
DWORD Append(const std::string& bytes, const std::u16string& logFile) {
    return RecordLog(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), logFile.c_str());
}

// A code without a system text gives an empty string, so the expected message can still be put
// together.
std::string Reason(DWORD code) {
    const char16_t* text = SystemErrorText(code);
    return text != nullptr ? Utf8(text) : std::string();
}

TEST_F(RecordLogTest, RefusesNullBytesAndZeroLength) {
    const std::u16string log = PathIn("a.log");
    const BYTE byte = 'x';
    struct Row {
        const char* name;
        const BYTE* bytes;
        std::uint64_t length;
    } rows[] = {{"null bytes", nullptr, 5}, {"zero length", &byte, 0}, {"both", nullptr, 0}};
    // No row may leave a file behind: the arguments have to be refused before the log is opened,
    // since opening creates a missing file.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearChannel();
        EXPECT_EQ(RecordLog(row.bytes, row.length, log.c_str()), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(Channel(), "(NULL == pByteInfo) || (u64Len <= 0) 位于 RecordLog\r\n");
        EXPECT_FALSE(testing_support::fs::exists(m_folder / "a.log"));
    }
}

TEST_F(RecordLogTest, AppendsExactlyTheBytesBehindTheContent) {
    const std::u16string log = PathIn("a.log");
    WriteFile(m_folder / "a.log", "old\n");
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. Old content, these bytes and the tail make 4 + 4 + 4 = 12.
    ASSERT_EQ(Append(std::string("\x00\xff\r\n", 4), log), ERROR_SUCCESS);
    ASSERT_EQ(Append("tail", log), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(m_folder / "a.log"), std::string("old\n\x00\xff\r\ntail", 12));
    // Success shows nothing.
    EXPECT_EQ(Channel(), "");
}

TEST_F(RecordLogTest, CreatesAMissingFile) {
    const std::u16string log = PathIn("新.log");
    ASSERT_EQ(Append("abc", log), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(m_folder / "新.log"), "abc");
}

// The size is compared before the write, not after it. A file of 104857599 bytes is still appended
// to and ends at 104857602, above the limit; at 104857600 it is emptied first and ends with the 3
// new bytes.
TEST_F(RecordLogTest, SizeLimitEmptiesTheFileAtExactly100MiB) {
    ASSERT_EQ(kLogFileSizeLimit, 104857600u);
    struct Row {
        const char* name;
        std::uint64_t size;
        std::uint64_t after;
        bool emptied;
    } rows[] = {
        {"one byte below the limit: appended", kLogFileSizeLimit - 1, kLogFileSizeLimit + 2, false},
        {"at the limit: emptied", kLogFileSizeLimit, 3, true},
        {"above the limit: emptied", kLogFileSizeLimit + 4096, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const path file = m_folder / "big.log";
        testing_support::fs::remove(file);
        // A known start shows later whether the old content survived.
        WriteFile(file, "head");
        // Sparse: the size without the disk space.
        testing_support::fs::resize_file(file, row.size);
        ASSERT_EQ(Append("abc", PathIn("big.log")), ERROR_SUCCESS);
        EXPECT_EQ(testing_support::fs::file_size(file), row.after);
        // Reads just the two ends, not the whole 100 MiB. For an emptied file the tail offset is 3
        // - 3 = 0, so both reads return the same three bytes.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char head[4] = {};
        char tail[3] = {};
        ASSERT_EQ(::pread(fd, head, 3, 0), 3);
        ASSERT_EQ(::pread(fd, tail, 3, static_cast<off_t>(row.after - 3)), 3);
        ::close(fd);
        EXPECT_EQ(std::string(tail, 3), "abc");
        EXPECT_EQ(std::string(head, 3), row.emptied ? "abc" : "hea");
    }
}

TEST_F(RecordLogTest, AFileHeldByAnotherFailsWith32) {
    const path file = m_folder / "held.log";
    WriteFile(file, "holder's");
    const int holder = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // An flock belongs to the open file description, so it stands against another open of the same
    // file even within one process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(Append("lost", PathIn("held.log")), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Channel(), "CreateFile 打开文件【" + file.string() + "】失败, 原因是：" +
                             Reason(ERROR_SHARING_VIOLATION) + " 位于 RecordLog\r\n");
    // A refused append must leave the holder's content as it was.
    EXPECT_EQ(ReadFile(file), "holder's");
    ::close(holder);
    // Released: the next append goes through.
    EXPECT_EQ(Append("+", PathIn("held.log")), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file), "holder's+");
}

// The first two rows fail at the open. The full device opens but takes no data, so its message
// names WriteFile instead. Each message is a prefix that the check completes with the reason.
TEST_F(RecordLogTest, FailuresOfOpenAndWriteAreShownAndReturned) {
    const std::string missing = (m_folder / "no such folder" / "a.log").string();
    struct Row {
        const char* name;
        std::string path;
        DWORD status;
        std::string message;
    } rows[] = {
        {"missing folder", missing, ERROR_PATH_NOT_FOUND, "CreateFile 打开文件【" + missing},
        {"a folder", m_folder.string(), Win32ErrorFromErrno(EISDIR),
         "CreateFile 打开文件【" + m_folder.string()},
        {"a full device", "/dev/full", Win32ErrorFromErrno(ENOSPC), "WriteFile 写文件【/dev/full"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearChannel();
        // A zero here would mean success, and the comparison below would then prove nothing.
        ASSERT_NE(row.status, 0u);
        EXPECT_EQ(Append("abc", testing_support::Wide(row.path)), row.status);
        EXPECT_EQ(Channel(),
                  row.message + "】失败, 原因是：" + Reason(row.status) + " 位于 RecordLog\r\n");
    }
}

TEST_F(RecordLogTest, AFileThatCannotSeekFailsAtTheEndMove) {
    // A named pipe opens and locks like a file, but has no position to move to.
    const path pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader must exist before the append: without one, a blocking open for writing would
    // wait. O_NONBLOCK lets the reader itself open while there is no writer yet.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const DWORD status = Win32ErrorFromErrno(ESPIPE);
    EXPECT_EQ(Append("abc", pipe.u16string()), status);
    EXPECT_EQ(Channel(), "SetFilePointer 设置文件【" + pipe.string() + "】FILE_END 失败, 原因是：" +
                             Reason(status) + " 位于 RecordLog\r\n");
    char byte = 0;
    // A read gives 0 when no writer is left and -1 when one is open without data; either way no
    // byte came through.
    EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing was written
    ::close(reader);
}

TEST_F(RecordLogTest, PathsOf260UnitsAndMoreAreUsedWhole) {
    path folder = m_folder;
    // Three names of 100 characters already exceed 260 units, whatever the length of the test
    // folder.
    for (int i = 0; i < 3; ++i) {
        folder /= std::string(100, static_cast<char>('a' + i));
    }
    testing_support::fs::create_directories(folder);
    const path file = folder / "ErrorInfo.Log";
    ASSERT_GE(file.u16string().size(), 260u);
    ASSERT_EQ(Append("long", file.u16string()), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file), "long");
}

// 25 nested folders of 200 characters: beyond the path the system takes in one call.
TEST_F(RecordLogTest, PathsBeyondTheSystemLimitAreUsedWhole) {
    CTestTree tree;
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.DeepFile(folder + "/ErrorInfo.Log", 0);
    // Covers two appends to one file, a file still to be created, and a missing folder, which must
    // be reported as such even at this depth.
    ASSERT_EQ(Append("long", tree.Wide(folder + "/ErrorInfo.Log")), ERROR_SUCCESS);
    ASSERT_EQ(Append(" path", tree.Wide(folder + "/ErrorInfo.Log")), ERROR_SUCCESS);
    ASSERT_EQ(Append("new", tree.Wide(deepest + "/created.log")), ERROR_SUCCESS);
    EXPECT_TRUE(tree.DeepExists(deepest + "/created.log"));
    EXPECT_EQ(Append("lost", tree.Wide(deepest + "/none/x.log")), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(tree.DeepText(folder + "/ErrorInfo.Log"), "long path");
    EXPECT_EQ(tree.DeepText(deepest + "/created.log"), "new");
}

TEST_F(RecordLogTest, AppendsOfProcessesNeverInterleave) {
    const std::u16string log = PathIn("processes.log");
    constexpr int kProcesses = 3;
    constexpr int kLines = 100;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it does not run the parent's test cleanup or flush
        // its copied buffers.
        if (child == 0) {
            const std::string line = std::string(500, static_cast<char>('a' + p)) + "\n";
            for (int i = 0; i < kLines; ++i) {
                // A held file is refused, not waited for, so the child tries again. Another error
                // would end the loop and lose the line, which the size check below would reveal.
                while (Append(line, log) == ERROR_SHARING_VIOLATION) {
                    ::usleep(100);
                }
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    // The file is read after the children have ended; earlier the content could still be growing.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string content = ReadFile(m_folder / "processes.log");
    // 3 processes * 100 lines * 501 bytes = 150300: nothing lost, nothing doubled.
    ASSERT_EQ(content.size(), static_cast<std::size_t>(kProcesses * kLines * 501));
    for (std::size_t at = 0; at < content.size(); at += 501) {
        // From the start of a line, the first differing character must be the line feed 500 places
        // on; a mixed line would differ elsewhere.
        ASSERT_EQ(content.find_first_not_of(content[at], at), at + 500) << "at " << at;
    }
}

TEST_F(RecordLogTest, ChannelSinks) {
    // stderr.
    setenv("BRASSWICK_DEBUG_OUTPUT", "stderr", 1);
    testing::internal::CaptureStderr();
    // Refused arguments are a simple way to get one known line. The variable changes between
    // calls, so each call has to follow its current value.
    EXPECT_EQ(RecordLog(nullptr, 1, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "(NULL == pByteInfo) || (u64Len <= 0) 位于 RecordLog\r\n");
    // Unset: the system log, and nothing in the file or on stderr.
    unsetenv("BRASSWICK_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RecordLog(nullptr, 1, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(testing_support::fs::exists(m_channel));
    // A sink that cannot be written loses the line quietly.
    setenv("BRASSWICK_DEBUG_OUTPUT", (m_folder / "none" / "x.txt").c_str(), 1);
    EXPECT_EQ(RecordLog(nullptr, 1, nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
