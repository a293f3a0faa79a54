// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "brasswick.h"
#include "testing/diagnostics_sandbox.h"

using namespace testing_support;

namespace {

namespace fs = testing_support::fs;
using testing_support::DiagnosticsTest;
using testing_support::Gb18030;
using testing_support::ReadFile;
using testing_support::Utf16Le;
using testing_support::WriteFile;

// Tests CModuleBase with real files and a pinned clock: what Init fills in, the exact bytes
// WriteLog leaves, the exception it raises when the file can't be opened, and what copies and
// Release keep. The ModuleObject fixture redirects m_module to the sandbox folder after Init, so
// its log does not land beside the program. The cases outside that fixture cover the default log
// in the program folder and, through a copy of this program started from a very long path, a
// folder that can't be found.
const std::u16string kModuleRule = std::u16string(65, u'-') + u"\r\n";

// Canonical, so that a symbolic link in the build path does not spoil the comparison; the closing
// slash matches the form in which the record keeps its folder.
std::u16string ProgramFolder() {
    return fs::canonical(std::string(QUILLMOTH_PROGRAM_DIR)).u16string() + u"/";
}

class ModuleObject : public DiagnosticsTest {
  protected:
    void SetUp() override {
        DiagnosticsTest::SetUp();
        PinClock(1457132889);  // 2016-03-05 07:08:09 in Shanghai
        ASSERT_EQ(m_module.Init(), 0u);
        // Has to follow Init, which sets the path to the program folder and would undo this.
        m_module.GetModuleData()->SetAppPath((m_folder.u16string() + u"/").c_str());
    }
    void TearDown() override {
        UnpinClock();
        DiagnosticsTest::TearDown();
    }
    std::string Log() const { return ReadFile(m_folder / "ErrorInfo.Log"); }

    CModuleBase m_module;
};

TEST_F(ModuleObject, InitLearnsTheProgramFolder) {
    CModuleBase module;
    ASSERT_EQ(module.Init(), 0u);
    CData_Base_ModuleBase* data = module.GetModuleData();
    EXPECT_EQ(std::u16string(data->GetAppPath()), ProgramFolder());
    EXPECT_EQ(std::u16string(data->GetModule_Version()), u"");
    EXPECT_EQ(std::u16string(data->GetModule_Author()), u"");
    EXPECT_EQ(std::u16string(data->GetModule_Name()), u"");
    EXPECT_EQ(module.GetLastErrorInfo(),
              u"\r\n错误信息：初始化数据！\r\n错误原因：没有错误！函数位置：\r\n源码文件：\r\n"
              u"源码行数：0");
}

// A second Init must drop both the version and the error recorded since the first, and it puts the
// program folder back in place of the fixture's path.
TEST_F(ModuleObject, InitAgainResetsBothRecords) {
    m_module.GetModuleData()->SetModule_Version(u"2.0");
    m_module.SetLastErrorInfo(0, 11024, u"X", "f", nullptr, 3);
    ASSERT_EQ(m_module.Init(), 0u);
    EXPECT_EQ(std::u16string(m_module.GetModuleData()->GetModule_Version()), u"");
    EXPECT_EQ(std::u16string(m_module.GetModuleData()->GetAppPath()), ProgramFolder());
    EXPECT_EQ(m_module.GetErrorData()->GetDetail(), u"初始化数据！");
}

// The time takes 19 units, the full-width colon 1, the text 3 and the line end 2, which makes 25;
// the rule's 65 dashes and line end add 67. That gives 92 units, or 184 bytes.
TEST_F(ModuleObject, WriteLogLeavesExactly184Bytes) {
    m_module.WriteLog(u"abc");
    const std::u16string entry = u"2016-03-05 07:08:09：abc\r\n" + kModuleRule;
    ASSERT_EQ(entry.size(), 92u);
    const std::string bytes = Log();
    EXPECT_EQ(bytes.size(), 184u);
    EXPECT_EQ(bytes, Utf16Le(entry));
    // Little-endian, no byte-order mark: the first unit is '2' then 0.
    EXPECT_EQ(bytes.substr(0, 2), std::string("2\0", 2));
}

TEST_F(ModuleObject, WriteLogReplacesTheFile) {
    m_module.WriteLog(u"first entry, longer than the second");
    // 61 seconds change both the minute and the second, and the next text is shorter, so a stale
    // time or leftover bytes of the first entry would show.
    PinClock(1457132889 + 61);
    m_module.WriteLog(u"二");
    EXPECT_EQ(Log(), Utf16Le(u"2016-03-05 07:09:10：二\r\n" + kModuleRule));
}

TEST_F(ModuleObject, WriteLogReplacesAnAppendedLog) {
    const std::u16string path = m_folder.u16string() + u"/ErrorInfo.Log";
    // The file now holds an entry from another writer; truncation must remove it just as it
    // removes WriteLog's own.
    RecordLog_Detail(u"L", u"c", u"P", "a.cpp", 1, path.c_str());
    ASSERT_FALSE(Log().empty());
    m_module.WriteLog(u"abc");
    EXPECT_EQ(Log(), Utf16Le(u"2016-03-05 07:08:09：abc\r\n" + kModuleRule));
}

TEST_F(ModuleObject, WriteLogRaisesFileExceptions) {
    const fs::path file = m_folder / "ErrorInfo.Log";
    WriteFile(file, "holder's");
    const int holder = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file, not to the process, so WriteLog's own open conflicts
    // with this one and no second process is needed.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    try {
        m_module.WriteLog(u"abc");
        // Without this line the test would pass silently if WriteLog returned normally, since the
        // checks sit in the handler.
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetOsError(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(e.GetFileName(), file.u16string());
        EXPECT_EQ(std::string(e.what()), "file error 32: " + file.string());
    }
    // The holder's content is untouched.
    EXPECT_EQ(ReadFile(file), "holder's");
    ::close(holder);

    // Opening creates a missing file but not a missing folder, so this fails with 3. The closing
    // slash matters because WriteLog joins folder and file name without adding one.
    const std::u16string missing = m_folder.u16string() + u"/none/";
    m_module.GetModuleData()->SetAppPath(missing.c_str());
    try {
        m_module.WriteLog(u"abc");
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetOsError(), ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(e.GetFileName(), missing + u"ErrorInfo.Log");
    }
}

TEST_F(ModuleObject, EmptyAppPathWritesIntoTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(m_folder);
    // Resetting the record alone empties its path, whereas the module's Init would fill in the
    // program folder. WriteLog then opens plain "ErrorInfo.Log", relative to the current folder.
    m_module.GetModuleData()->Init();
    m_module.WriteLog(u"here");
    // The current folder is shared by the whole process, so it is put back before later tests run.
    fs::current_path(before);
    EXPECT_EQ(Log(), Utf16Le(u"2016-03-05 07:08:09：here\r\n" + kModuleRule));
}

TEST_F(ModuleObject, CopiesCarryBothRecords) {
    m_module.GetModuleData()->SetModule_Name(u"Quillmoth");
    m_module.SetLastErrorInfo(0, 11024, u"X", "f", nullptr, 3);
    const CModuleBase constructed(m_module);
    CModuleBase assigned;
    // Gives the target records of its own, with the program folder as path, so the assignment has
    // something to overwrite.
    assigned.Init();
    assigned = m_module;
    // The cast lets one loop check both copies, as GetModuleData is not const; the loop only
    // reads.
    CModuleBase* copies[] = {const_cast<CModuleBase*>(&constructed), &assigned};
    for (CModuleBase* copy : copies) {
        EXPECT_EQ(std::u16string(copy->GetModuleData()->GetModule_Name()), u"Quillmoth");
        EXPECT_EQ(std::u16string(copy->GetModuleData()->GetAppPath()), m_folder.u16string() + u"/");
        EXPECT_EQ(copy->GetLastErrorInfo(), m_module.GetLastErrorInfo());
    }
}

TEST_F(ModuleObject, ReleaseKeepsTheRecords) {
    m_module.GetModuleData()->SetModule_Author(u"作者");
    CBase& base = m_module;
    // Releasing through the base reference must leave the record's values readable, so Release is
    // no substitute for Init when a clean record is wanted.
    base.Release();
    EXPECT_EQ(std::u16string(m_module.GetModuleData()->GetModule_Author()), u"作者");
}

// Everything that writes ErrorInfo.Log beside the program, in one case so that no two test
// processes share that file.
TEST_F(DiagnosticsTest, DefaultLogFileIsInTheProgramFolder) {
    const fs::path file = fs::path(ProgramFolder()) / "ErrorInfo.Log";
    // RecordLog appends, so a file left from an earlier run would break the comparisons below.
    fs::remove(file);
    PinClock(1457132889);
    // A null path and an empty one both select the default file; the two entries end up in it one
    // after the other.
    ASSERT_EQ(RecordLog(reinterpret_cast<const BYTE*>("null;"), 5, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RecordLog(reinterpret_cast<const BYTE*>("empty;"), 6, u""), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file), "null;empty;");

    CErrorBase error;
    error.Init();
    // Recording an error also logs it: the entry follows the 11 bytes already in the default file.
    error.SetLastErrorInfo(0, 11024, u"X", "f", "a.cpp", 12);
    const std::string rule(61, '-');
    EXPECT_EQ(ReadFile(file),
              "null;empty;" + Gb18030("\r\n" + rule +
                                      "\r\n信息时间：2016年03月05日 07:08:09\r\n信息库名："
                                      "Brasswick.dll\r\n信息内容：X错误码=0x2b10(11024)\r\n函数位"
                                      "置：f\r\n源码文件：a.cpp\r\n源码行数：12\r\n" +
                                      rule + "\r\n"));

    CModuleBase module;
    module.Init();
    // With the path learned by Init this is the same file, but WriteLog truncates it, so the three
    // appended entries are gone.
    module.WriteLog(u"abc");
    EXPECT_EQ(ReadFile(file), Utf16Le(u"2016-03-05 07:08:09：abc\r\n" + kModuleRule));
    UnpinClock();
    fs::remove(file);
}

}  // namespace

// Run by the test below as a copy of this program at a path of 260 units or more, where the
// program's folder cannot be found.
TEST_F(DiagnosticsTest, ProgramFolderNotFoundChild) {
    if (std::getenv("DIAGNOSTICS_LONG_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the long-path child";
    }
    EXPECT_EQ(RecordLog(reinterpret_cast<const BYTE*>("x"), 1, nullptr), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Channel(), "GetApplicationPath 失败, 原因是：" +
                             testing_support::Utf8(SystemErrorText(ERROR_INSUFFICIENT_BUFFER)) +
                             " 位于 RecordLog\r\n");
    CModuleBase module;
    // Init still succeeds when the folder lookup fails: InitData then leaves the path as the
    // record's own Init set it, empty.
    EXPECT_EQ(module.Init(), 0u);
    EXPECT_EQ(std::u16string(module.GetModuleData()->GetAppPath()), u"");
}

TEST_F(DiagnosticsTest, ProgramFolderNotFound) {
    fs::path folder = fs::path(QUILLMOTH_BINARY_DIR) / "diagnostics_test_long";
    fs::remove_all(folder);
    // Two folders are needed because Linux file systems commonly limit one name to 255 bytes; 200
    // and 60 together already reach 260 units.
    folder /= std::string(200, 'd');
    folder /= std::string(60, 'e');
    fs::create_directories(folder);
    const fs::path copy = folder / "diagnostics_test";
    fs::copy_file(fs::canonical("/proc/self/exe"), copy);
    // The copy finds the libraries of the build through the search path: it is not beside them.
    const std::string command = "LD_LIBRARY_PATH='" + std::string(QUILLMOTH_LIBRARY_DIR) +
                                "' DIAGNOSTICS_LONG_CHILD=1 '" + copy.string() +
                                "' --gtest_filter=DiagnosticsTest.ProgramFolderNotFoundChild"
                                " > '" +
                                (m_folder / "child.txt").string() + "' 2>&1";
    // The filter names only the child case, so the copy does not start further copies. Its output
    // goes to a file, which the checks below read.
    const int result = std::system(command.c_str());
    // Removed before the checks, so the long folder goes away even when they fail.
    fs::remove_all(fs::path(QUILLMOTH_BINARY_DIR) / "diagnostics_test_long");
    EXPECT_EQ(result, 0) << ReadFile(m_folder / "child.txt");
    // The child ran the case rather than skipping it.
    EXPECT_NE(ReadFile(m_folder / "child.txt").find("[  PASSED  ] 1 test"), std::string::npos);
    // A skipped case also ends with exit status 0, so the status alone would not prove that the
    // child's checks ran.
    EXPECT_EQ(ReadFile(m_folder / "child.txt").find("SKIPPED"), std::string::npos);
}
