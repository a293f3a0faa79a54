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

// Has to match the dashes in the format string of RecordLog_Detail, character for character.
const std::string kRule(61, '-');

// The entry's text as UTF-8, line by line as it should read.
std::string EntryText(const std::string& library, const std::string& content,
                      const std::string& position, const std::string& file,
                      const std::string& line) {
    // The leading and the closing CR LF both belong to the entry. The time is the one pinned in
    // SetUp, so the two must change together.
    return "\r\n" + kRule + "\r\n信息时间：2016年03月05日 07:08:09\r\n信息库名：" + library +
           "\r\n信息内容：" + content + "\r\n函数位置：" + position + "\r\n源码文件：" + file +
           "\r\n源码行数：" + line + "\r\n" + kRule + "\r\n";
}

class DetailEntry : public DiagnosticsTest {
  protected:
    void SetUp() override {
        DiagnosticsTest::SetUp();
        // The zone is eight hours ahead of UTC, where this moment is 23:08:09 on 4 March. The pin
        // must precede the first entry, which takes its time when it is built.
        PinClock(1457132889);  // 2016-03-05 07:08:09 in Shanghai
        m_log = PathIn("detail.log");
    }
    void TearDown() override {
        UnpinClock();
        DiagnosticsTest::TearDown();
    }
    std::string Log() const { return ReadFile(m_folder / "detail.log"); }
    bool Logged() const { return testing_support::fs::exists(m_folder / "detail.log"); }

    std::u16string m_log;
};

TEST_F(DetailEntry, ExactBytesInTheAnsiCodePage) {
    // The file name goes in as code page bytes: RecordLog_Detail converts it to UTF-16 for the
    // entry, then converts the whole entry back.
    const std::string file = Gb18030("工程/甲.cpp");
    RecordLog_Detail(u"Brasswick.dll", u"打开失败", u"CFoo::Open", file.c_str(), 42, m_log.c_str());
    const std::string expected =
        EntryText("Brasswick.dll", "打开失败", "CFoo::Open", "工程/甲.cpp", "42");
    EXPECT_EQ(Log(), Gb18030(expected));
    // The same entry on the diagnostic channel, as a line of its own.
    EXPECT_EQ(Channel(), expected + "\r\n");
}

TEST_F(DetailEntry, TwoEntriesAreSeparatedByOneEmptyLine) {
    RecordLog_Detail(u"L", u"one", u"P", "a.cpp", 1, m_log.c_str());
    // The line number is printed through a signed 32-bit cast, so 0xFFFFFFFF reads as -1.
    RecordLog_Detail(u"L", u"two", u"P", "a.cpp", 0xFFFFFFFFu, m_log.c_str());
    const std::string text = Log();
    EXPECT_EQ(text, Gb18030(EntryText("L", "one", "P", "a.cpp", "1") +
                            EntryText("L", "two", "P", "a.cpp", "-1")));
    // The first entry ends with rule and CR LF, the second starts with CR LF and rule; together
    // they make the empty line.
    const std::string joint = kRule + "\r\n\r\n" + kRule + "\r\n";
    EXPECT_NE(text.find(joint), std::string::npos);
    // Each rule stands alone on its line, 61 characters long.
    EXPECT_EQ(text.find(std::string(62, '-')), std::string::npos);
}

// One argument is null per row. The content column also serves as the detail of the two error
// functions, which make the same check before they build any text.
TEST_F(DetailEntry, RequiredArgumentsMissingWriteAndShowNothing) {
    struct Row {
        const char* name;
        const char16_t* library;
        const char16_t* content;
        const char16_t* position;
        const char* file;
    } rows[] = {
        {"library name", nullptr, u"c", u"p", "f"},
        {"content", u"l", nullptr, u"p", "f"},
        {"position", u"l", u"c", nullptr, "f"},
        {"file", u"l", u"c", u"p", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordLog_Detail(row.library, row.content, row.position, row.file, 1, m_log.c_str());
        RecordLog_Error(row.library, row.content, 2, row.position, row.file, 1, m_log.c_str());
        RecordLog_Error_Windows(row.library, row.content, 2, row.position, row.file, 1,
                                m_log.c_str());
        EXPECT_FALSE(Logged());
        EXPECT_EQ(Channel(), "");
    }
}

// The buffer holds 260 units with the terminator, so 259 characters convert and 260 fail. A
// failure does not drop the entry: the message takes the place of the file name.
TEST_F(DetailEntry, ASourceFileNameThatCannotBeConvertedIsReplacedByTheMessage) {
    const std::string message = "转换源码文件字符串失败！函数位置：RecordLog_Detail";
    struct Row {
        const char* name;
        std::size_t length;
        bool converted;
    } rows[] = {
        {"259 characters fit", 259, true}, {"260 do not", 260, false}, {"300 do not", 300, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::fs::remove(m_folder / "detail.log");
        ClearChannel();
        const std::string file(row.length, 'f');
        RecordLog_Detail(u"L", u"c", u"P", file.c_str(), 5, m_log.c_str());
        const std::string entry = EntryText("L", "c", "P", row.converted ? file : message, "5");
        EXPECT_EQ(Log(), Gb18030(entry));
        // The message is shown during the conversion, before the entry is built, so it comes
        // first.
        EXPECT_EQ(Channel(), row.converted ? entry + "\r\n" : message + "\r\n" + entry + "\r\n");
    }
}

TEST_F(DetailEntry, LongContentIsWrittenWhole) {
    // Nearly twice the 10240 units that limit the content of an error entry; RecordLog_Detail
    // formats into a growable string and has no such limit.
    const std::u16string content(20000, u'长');
    RecordLog_Detail(u"L", content.c_str(), u"P", "a.cpp", 1, m_log.c_str());
    EXPECT_EQ(Log(), Gb18030(EntryText("L", Utf8(content), "P", "a.cpp", "1")));
}

TEST_F(DetailEntry, CharactersOfFourBytesAreKept) {
    // U+0100 is not in GBK: four bytes in GB18030, more than two bytes a unit on the whole.
    const std::u16string content(6000, u'\u0100');
    RecordLog_Detail(u"L", content.c_str(), u"P", "a.cpp", 1, m_log.c_str());
    const std::string expected = Gb18030(EntryText("L", Utf8(content), "P", "a.cpp", "1"));
    // Guards the test data: 6000 characters of four bytes give 24000 bytes, well above the 2 *
    // 6200 = 12400 compared here.
    ASSERT_GT(expected.size(), 2 * (content.size() + 200));
    EXPECT_EQ(Log(), expected);
}

// The code follows the detail without a separator, in hexadecimal and as a signed decimal: 11024
// is 0x2b10, and all bits set read as -1.
TEST_F(DetailEntry, ErrorEntryCarriesTheCodeAsNumbers) {
    struct Row {
        const char* name;
        DWORD code;
        std::string content;
    } rows[] = {
        {"code 2", 2, "打开失败错误码=0x2(2)"},
        {"code 0", 0, "打开失败错误码=0x0(0)"},
        {"all bits", 0xFFFFFFFFu, "打开失败错误码=0xffffffff(-1)"},
        {"own code", 11024, "打开失败错误码=0x2b10(11024)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::fs::remove(m_folder / "detail.log");
        RecordLog_Error(u"L", u"打开失败", row.code, u"P", "a.cpp", 9, m_log.c_str());
        EXPECT_EQ(Log(), Gb18030(EntryText("L", row.content, "P", "a.cpp", "9")));
    }
}

// Here the system's text follows the detail and the number is not written. Without a text the
// detail stands alone.
TEST_F(DetailEntry, WindowsErrorEntryCarriesTheSystemText) {
    struct Row {
        const char* name;
        DWORD code;
        std::string content;
    } rows[] = {
        {"code 0: the detail alone", 0, "打开失败"},
        {"a code without a text", 0x7FFF1234u, "打开失败"},
        // The system text brings its CR LF: an empty line follows the content.
        {"code 5", 5, "打开失败" + Utf8(SystemErrorText(5))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::fs::remove(m_folder / "detail.log");
        RecordLog_Error_Windows(u"L", u"打开失败", row.code, u"P", "a.cpp", 9, m_log.c_str());
        EXPECT_EQ(Log(), Gb18030(EntryText("L", row.content, "P", "a.cpp", "9")));
    }
}

// Detail, joined text and terminator must fit 10240 units. The code text for 2 has 10 units, so
// 10229 + 10 + 1 just fits and 10239 + 10 + 1 does not. A detail of 20000 units is first cut to
// 10239, which leaves room for an empty system text and nothing more.
TEST_F(DetailEntry, ErrorContentThatDoesNotFitIsDroppedSilently) {
    const std::u16string full(10239, u'x');
    const std::u16string longer(20000, u'y');
    struct Row {
        const char* name;
        std::u16string detail;
        bool windows;
        DWORD code;
        bool written;
        std::u16string content;
    } rows[] = {
        {"10239 units and a code text", full, false, 2, false, u""},
        {"10230 units and a code text of 10 fit", std::u16string(10229, u'z'), false, 2, true,
         std::u16string(10229, u'z') + u"错误码=0x2(2)"},
        {"20000 units are cut to 10239, then the code text overflows", longer, false, 2, false,
         u""},
        {"20000 units cut to 10239 with no system text", longer, true, 0, true,
         std::u16string(10239, u'y')},
        {"10239 units with a system text overflow", full, true, 5, false, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::fs::remove(m_folder / "detail.log");
        ClearChannel();
        if (row.windows) {
            RecordLog_Error_Windows(u"L", row.detail.c_str(), row.code, u"P", "a.cpp", 1,
                                    m_log.c_str());
        } else {
            RecordLog_Error(u"L", row.detail.c_str(), row.code, u"P", "a.cpp", 1, m_log.c_str());
        }
        EXPECT_EQ(Logged(), row.written);
        if (row.written) {
            EXPECT_EQ(Log(), Gb18030(EntryText("L", Utf8(row.content), "P", "a.cpp", "1")));
        } else {
            // A failed join returns before RecordLog_Detail is called, so the channel stays empty
            // too.
            EXPECT_EQ(Channel(), "");
        }
    }
}

TEST_F(DetailEntry, AnEntryThatCannotBeAppendedIsShownWithTheFailure) {
    const std::string missing = (m_folder / "none" / "x.log").string();
    RecordLog_Detail(u"L", u"c", u"P", "a.cpp", 1, testing_support::Wide(missing).c_str());
    // The entry is shown before the append is tried, so its text still reaches the channel when
    // the log cannot be opened. The second line comes from RecordLog, whose result
    // RecordLog_Detail discards.
    const std::string entry = EntryText("L", "c", "P", "a.cpp", "1");
    const DWORD status = ERROR_PATH_NOT_FOUND;
    EXPECT_EQ(Channel(), entry + "\r\nCreateFile 打开文件【" + missing + "】失败, 原因是：" +
                             Utf8(SystemErrorText(status)) + " 位于 RecordLog\r\n");
}

}  // namespace
