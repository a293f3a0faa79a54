// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "brasswick.h"
#include "testing/diagnostics_sandbox.h"

using namespace testing_support;

namespace {

using testing_support::DiagnosticsTest;
using testing_support::Gb18030;
using testing_support::ReadFile;
using testing_support::Utf8;

// Expected system texts are fetched at run time rather than written out, so the tests do not
// depend on their wording.
std::u16string SystemText(DWORD code) {
    return SystemErrorText(code);
}

// Error objects log into a file of the test's own folder.
class ErrorObject : public DiagnosticsTest {
  protected:
    void SetUp() override {
        DiagnosticsTest::SetUp();
        // With a fixed time, the time line of an entry is a constant that Entry can spell out.
        PinClock(1457132889);  // 2016-03-05 07:08:09 in Shanghai
        m_error.Init();
        // Has to follow Init, which empties the log file name.
        m_error.GetErrorData()->SetLogFile(PathIn("error.log"));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the clock first, then the base fixture.
        UnpinClock();
        DiagnosticsTest::TearDown();
    }
    // Returns the full contents, so a comparison also catches surplus, missing or reordered
    // entries.
    std::string Log() const { return ReadFile(m_folder / "error.log"); }

    // The detailed entry the log should hold, in GB18030.
    static std::string Entry(const std::string& library, const std::string& content,
                             const std::string& position, const std::string& file,
                             const std::string& line) {
        // The rule of 61 hyphens opens and closes each entry. The text is assembled in UTF-8 and
        // converted as a whole at the end, so the parts passed in must be UTF-8 too.
        const std::string rule(61, '-');
        return Gb18030("\r\n" + rule + "\r\n信息时间：2016年03月05日 07:08:09\r\n信息库名：" +
                       library + "\r\n信息内容：" + content + "\r\n函数位置：" + position +
                       "\r\n源码文件：" + file + "\r\n源码行数：" + line + "\r\n" + rule + "\r\n");
    }

    CErrorBase m_error;
};

// Init leaves type 0 and code 0, which the library's own table renders as "no error", next to the
// initial detail.
TEST_F(ErrorObject, InitialErrorRendersLineByLine) {
    EXPECT_EQ(m_error.GetLastErrorInfo(),
              u"\r\n错误信息：初始化数据！\r\n错误原因：没有错误！函数位置：\r\n源码文件：\r\n"
              u"源码行数：0");
}

// The same code means different things by type. Only type 1 asks the system; type 7 with 11024
// reads the library's own table just as type 0 does. A system code without a text leaves the
// reason empty instead of reporting it as unknown.
TEST_F(ErrorObject, ReasonsOfOwnAndSystemCodes) {
    struct Row {
        const char* name;
        DWORD type;
        DWORD code;
        std::u16string reason;
    } rows[] = {
        {"own 0", 0, 0, u"没有错误！"},
        {"own 11024", 0, 11024, u"功能失败！"},
        {"own 11026", 0, 11026, u"Windows版本需要Vista或者更高版本！"},
        {"own 11025 is unknown", 0, 11025, u"未知错误：错误码=0x2b11(11025) ！"},
        {"own 5", 0, 5, u"未知错误：错误码=0x5(5) ！"},
        {"own 0xFFFFFFFF", 0, 0xFFFFFFFFu, u"未知错误：错误码=0xffffffff(-1) ！"},
        {"type 7 reads own codes", 7, 11024, u"功能失败！"},
        {"system 0: no reason", 1, 0, u""},
        {"system 32", 1, 32, SystemText(32)},
        {"system code without a text", 1, 0x7FFF1234u, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each call replaces every value that appears in the rendering, so one object can serve
        // all rows.
        m_error.SetLastErrorInfo(row.type, row.code, u"X", "f", "a.cpp", 12);
        EXPECT_EQ(m_error.GetLastErrorInfo(),
                  u"\r\n错误信息：X\r\n错误原因：" + row.reason +
                      u"函数位置：f\r\n源码文件：a.cpp\r\n源码行数：12");
    }
}

TEST_F(ErrorObject, SetLastErrorInfoRecordsAndLogs) {
    // Level and library name are set beforehand to show that SetLastErrorInfo leaves them alone.
    m_error.GetErrorData()->SetErrorLevel(static_cast<ENUM_ERROR_LEVEL>(2));
    m_error.GetErrorData()->SetLibraryName(u"Quill.dll");
    m_error.SetLastErrorInfo(0, 11024, u"打开失败", "Open", "src/a.cpp", 12);
    const CData_Base_ErrorBase& record = *m_error.GetErrorData();
    EXPECT_EQ(record.GetErrorType(), 0u);
    EXPECT_EQ(record.GetErrorCode(), 11024u);
    EXPECT_EQ(record.GetDetail(), u"打开失败");
    EXPECT_EQ(record.GetPosition(), u"Open");
    EXPECT_EQ(record.GetSourceCodeFile(), u"src/a.cpp");
    EXPECT_EQ(record.GetSourceCodeLine(), 12u);
    // Level, library name and log file are the user's.
    EXPECT_EQ(record.GetErrorLevel(), static_cast<ENUM_ERROR_LEVEL>(2));
    EXPECT_EQ(record.GetLibraryName(), u"Quill.dll");
    // For an own code the entry appends the number to the detail in hex and decimal: 11024 is
    // 0x2b10.
    EXPECT_EQ(Log(), Entry("Quill.dll", "打开失败错误码=0x2b10(11024)", "Open", "src/a.cpp", "12"));

    // A system error is logged with its system text.
    m_error.SetLastErrorInfo(1, 2, u"读取", "Read", "b.cpp", 7);
    // The first entry is expected again in front of the second, which proves that the file is
    // appended to and not rewritten.
    EXPECT_EQ(Log(), Entry("Quill.dll", "打开失败错误码=0x2b10(11024)", "Open", "src/a.cpp", "12") +
                         Entry("Quill.dll", "读取" + Utf8(SystemText(2)), "Read", "b.cpp", "7"));
}

TEST_F(ErrorObject, ChineseAnsiNamesAreConverted) {
    // The names are passed as GB18030 bytes, must be stored as UTF-16 and come back as GB18030 in
    // the log.
    const std::string file = Gb18030("源码/甲.cpp");
    const std::string function = Gb18030("函数乙");
    m_error.SetLastErrorInfo(0, 0, u"d", function.c_str(), file.c_str(), 3);
    EXPECT_EQ(m_error.GetErrorData()->GetSourceCodeFile(), u"源码/甲.cpp");
    EXPECT_EQ(m_error.GetErrorData()->GetPosition(), u"函数乙");
    EXPECT_EQ(Log(), Entry("Brasswick.dll", "d错误码=0x0(0)", "函数乙", "源码/甲.cpp", "3"));
}

TEST_F(ErrorObject, ZeroLineNullFileAndNullFunctionKeepTheOldValues) {
    m_error.SetLastErrorInfo(0, 1, u"first", "f", "a.cpp", 12);
    // Saved so that the check below can show that the next call added nothing to the file.
    const std::string logged = Log();
    m_error.SetLastErrorInfo(0, 2, u"second", nullptr, nullptr, 0);
    const CData_Base_ErrorBase& record = *m_error.GetErrorData();
    EXPECT_EQ(record.GetSourceCodeFile(), u"a.cpp");
    EXPECT_EQ(record.GetSourceCodeLine(), 12u);
    EXPECT_EQ(record.GetPosition(), u"f");
    EXPECT_EQ(record.GetDetail(), u"second");
    EXPECT_EQ(record.GetErrorCode(), 2u);
    // A null file writes no entry.
    EXPECT_EQ(Log(), logged);

    m_error.SetLastErrorInfo(0, 3, u"third", "g", "b.cpp", 0);
    EXPECT_EQ(record.GetSourceCodeLine(), 12u);
    EXPECT_EQ(record.GetSourceCodeFile(), u"b.cpp");
    EXPECT_EQ(record.GetPosition(), u"g");
}

TEST_F(ErrorObject, AppendDetailChains) {
    struct Row {
        const char* name;
        const char16_t* old;
        const char16_t* added;
        const char16_t* result;
    } rows[] = {
        {"on a detail", u"a", u"b", u"a【<--】b"},
        {"on an empty detail", u"", u"b", u"【<--】b"},
        {"an empty text changes nothing", u"a", u"", u"a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_error.GetErrorData()->SetDetail(row.old);
        m_error.AppendDetail(row.added);
        EXPECT_EQ(m_error.GetErrorData()->GetDetail(), row.result);
    }
    // Continues from the last row, whose empty addition left "a", so the chain goes on normally
    // after a call that did nothing.
    m_error.AppendDetail(u"c");
    EXPECT_EQ(m_error.GetErrorData()->GetDetail(), u"a【<--】c");
    // No entry for a detail.
    EXPECT_FALSE(testing_support::fs::exists(m_folder / "error.log"));
}

TEST_F(ErrorObject, AppendPositionChainsAndLogsWithItsOwnPlace) {
    m_error.SetLastErrorInfo(0, 11024, u"X", "f", "a.cpp", 12);
    const std::string first = Log();
    // The record must keep a.cpp and 12, where the error arose, while the new entry carries b.cpp
    // and 30, where it passed through.
    m_error.AppendPosition("g", "b.cpp", 30);
    const CData_Base_ErrorBase& record = *m_error.GetErrorData();
    EXPECT_EQ(record.GetPosition(), u"f【<--】g");
    EXPECT_EQ(record.GetSourceCodeFile(), u"a.cpp");
    EXPECT_EQ(record.GetSourceCodeLine(), 12u);
    EXPECT_EQ(Log(),
              first + Entry("Brasswick.dll", "X错误码=0x2b10(11024)", "f【<--】g", "b.cpp", "30"));

    // Null or empty names add nothing but still log the passage.
    m_error.AppendPosition(nullptr, "c.cpp", 40);
    m_error.AppendPosition("", "d.cpp", 50);
    EXPECT_EQ(record.GetPosition(), u"f【<--】g");
    EXPECT_EQ(Log(),
              first + Entry("Brasswick.dll", "X错误码=0x2b10(11024)", "f【<--】g", "b.cpp", "30") +
                  Entry("Brasswick.dll", "X错误码=0x2b10(11024)", "f【<--】g", "c.cpp", "40") +
                  Entry("Brasswick.dll", "X错误码=0x2b10(11024)", "f【<--】g", "d.cpp", "50"));
}

TEST_F(ErrorObject, CopyErrorTakesTheErrorButKeepsOwnLogFileIdAndTime) {
    CErrorBase source;
    source.Init();
    // The source logs to a file of its own, so the missing error.log at the end can only speak for
    // m_error.
    source.GetErrorData()->SetLogFile(PathIn("source.log"));
    source.GetErrorData()->SetLibraryName(u"Source.dll");
    source.GetErrorData()->SetErrorLevel(static_cast<ENUM_ERROR_LEVEL>(4));
    source.GetErrorData()->SetID(u"source-id");
    source.GetErrorData()->SetUpdateTime(77);
    source.SetLastErrorInfo(1, 5, u"denied", "Open", "s.cpp", 9);
    m_error.GetErrorData()->SetID(u"own-id");
    m_error.GetErrorData()->SetUpdateTime(11);

    // Checked before the real copy, while the initial detail is still there to show that nothing
    // changed.
    m_error.CopyError(nullptr);
    EXPECT_EQ(m_error.GetErrorData()->GetDetail(), u"初始化数据！");

    m_error.CopyError(&source);
    const CData_Base_ErrorBase& record = *m_error.GetErrorData();
    EXPECT_EQ(record.GetErrorType(), 1u);
    EXPECT_EQ(record.GetErrorLevel(), static_cast<ENUM_ERROR_LEVEL>(4));
    EXPECT_EQ(record.GetErrorCode(), 5u);
    EXPECT_EQ(record.GetLibraryName(), u"Source.dll");
    EXPECT_EQ(record.GetDetail(), u"denied");
    EXPECT_EQ(record.GetPosition(), u"Open");
    EXPECT_EQ(record.GetSourceCodeFile(), u"s.cpp");
    EXPECT_EQ(record.GetSourceCodeLine(), 9u);
    EXPECT_EQ(record.GetLogFile(), PathIn("error.log"));
    EXPECT_EQ(record.GetID(), u"own-id");
    EXPECT_EQ(record.GetUpdateTime(), 11u);
    // Copying writes no entry.
    EXPECT_FALSE(testing_support::fs::exists(m_folder / "error.log"));
}

// Unlike CopyError, copying the object itself also carries the log file and the ID.
TEST_F(ErrorObject, CopiesOfTheObjectCarryTheWholeRecord) {
    m_error.GetErrorData()->SetID(u"id");
    m_error.SetLastErrorInfo(0, 11026, u"old system", "f", "a.cpp", 1);
    const CErrorBase constructed(m_error);
    CErrorBase assigned;
    // Gives the target initial texts, so the assignment has to overwrite them.
    assigned.Init();
    assigned = m_error;
    const CErrorBase* copies[] = {&constructed, &assigned};
    for (const CErrorBase* copy : copies) {
        // The getters used here are not const, so the cast is needed to call them; the copies are
        // only read through it.
        CErrorBase& object = const_cast<CErrorBase&>(*copy);
        EXPECT_EQ(object.GetLastErrorInfo(), m_error.GetLastErrorInfo());
        EXPECT_EQ(object.GetErrorData()->GetLogFile(), PathIn("error.log"));
        EXPECT_EQ(object.GetErrorData()->GetID(), u"id");
    }
}

TEST_F(ErrorObject, ErrorInfoByErrorCode) {
    // Code 0 and a code without a system text both leave just the label.
    EXPECT_EQ(m_error.GetErrorInfoByErrorCode(0), u"错误信息：");
    EXPECT_EQ(m_error.GetErrorInfoByErrorCode(0x7FFF1234u), u"错误信息：");
    EXPECT_EQ(m_error.GetErrorInfoByErrorCode(2), u"错误信息：" + SystemText(2));
    // Always a system code, whatever the record holds.
    m_error.SetLastErrorInfo(0, 11024, u"X", "f", "a.cpp", 1);
    // The stored own code 11024 must not influence the answer for system code 5.
    EXPECT_EQ(m_error.GetErrorInfoByErrorCode(5), u"错误信息：" + SystemText(5));
}

TEST_F(ErrorObject, InitResetsTheError) {
    m_error.SetLastErrorInfo(1, 5, u"X", "f", "a.cpp", 1);
    EXPECT_EQ(m_error.Init(), 0u);
    EXPECT_EQ(m_error.GetLastErrorInfo(),
              u"\r\n错误信息：初始化数据！\r\n错误原因：没有错误！函数位置：\r\n源码文件：\r\n"
              u"源码行数：0");
    // The log file name is reset along with the error, so a caller that goes on logging to its
    // file must set it again.
    EXPECT_EQ(m_error.GetErrorData()->GetLogFile(), u"");
}

}  // namespace
