// SPDX-License-Identifier: MIT
// Detailed log entries and the error entries built on them.

#include <algorithm>
#include <string>

#include "brasswick.h"
#include "diagnostics/debug_output.h"

namespace {

constexpr DWORD kEntryUnits = 10240;
constexpr DWORD kSourceFileUnits = 260;
constexpr char16_t kDetailFunction[] = u"RecordLog_Detail";

// The content of an error entry: `detail` cut to 10239 units with `codeText` joined behind it;
// false when the two and a terminator do not fit 10240 units.
bool JoinErrorContent(const char16_t* detail, const char16_t* codeText,
                      char16_t (&content)[kEntryUnits]) {
    const std::size_t length =
        std::min<std::size_t>(std::char_traits<char16_t>::length(detail), kEntryUnits - 1);
    std::char_traits<char16_t>::copy(content, detail, length);
    content[length] = 0;
    return AppendString(codeText, kEntryUnits, content) == ERROR_SUCCESS;
}

}  // namespace

void RecordLog_Detail(const char16_t* libraryName, const char16_t* content,
                      const char16_t* position, const char* file, DWORD line,
                      const char16_t* logFile) {
    if (libraryName == nullptr || content == nullptr || position == nullptr || file == nullptr) {
        return;
    }
    const CStringW timeText = GetCurrentTimeString(2);

    char16_t sourceFile[kSourceFileUnits] = {};
    if (CharToWideChar(file, kSourceFileUnits, sourceFile) != ERROR_SUCCESS) {
        CStringW message;
        message.Format(u"转换源码文件字符串失败！函数位置：%s", kDetailFunction);
        std::fill(std::begin(sourceFile), std::end(sourceFile), u'\0');
        // Cut to the room, as the entry's file field always is.
        (void)CopyString(message.GetString(), kSourceFileUnits, sourceFile);
        brasswick_internal::ShowDiagnosticLine(message);
    }

    // The entry is built in a growable string: a long content is written whole, never cut.
    CStringW entry;
    entry.Format(
        u"%s-------------------------------------------------------------%s信息时间：%s%s"
        u"信息库名：%s%s信息内容：%s%s函数位置：%s%s源码文件：%s%s源码行数：%d%s"
        u"-------------------------------------------------------------%s",
        u"\r\n", u"\r\n", timeText, u"\r\n", libraryName, u"\r\n", content, u"\r\n", position,
        u"\r\n", sourceFile, u"\r\n", static_cast<std::int32_t>(line), u"\r\n", u"\r\n");
    brasswick_internal::ShowDiagnosticLine(entry);

    // Converted as a whole string: a character that takes four bytes in the code page (GB18030
    // has them) still fits.
    CStringA bytes;
    if (WideCharToCharString(entry.GetString(), &bytes) != ERROR_SUCCESS || bytes.IsEmpty()) {
        CStringW message;
        message.Format(u"转换信息内容 WideCharToChar 失败！函数位置：%s", kDetailFunction);
        brasswick_internal::ShowDiagnosticLine(message);
        return;
    }
    // RecordLog has shown any failure itself.
    static_cast<void>(RecordLog(reinterpret_cast<const BYTE*>(bytes.GetString()),
                                static_cast<std::uint64_t>(bytes.GetLength()), logFile));
}

void RecordLog_Error(const char16_t* libraryName, const char16_t* detail, DWORD errorCode,
                     const char16_t* position, const char* file, DWORD line,
                     const char16_t* logFile) {
    if (libraryName == nullptr || detail == nullptr || position == nullptr || file == nullptr) {
        return;
    }
    CStringW codeText;
    codeText.Format(u"错误码=0x%x(%d)", errorCode, static_cast<std::int32_t>(errorCode));
    char16_t content[kEntryUnits] = {};
    if (!JoinErrorContent(detail, codeText.GetString(), content)) {
        return;
    }
    RecordLog_Detail(libraryName, content, position, file, line, logFile);
}

void RecordLog_Error_Windows(const char16_t* libraryName, const char16_t* detail, DWORD errorCode,
                             const char16_t* position, const char* file, DWORD line,
                             const char16_t* logFile) {
    if (libraryName == nullptr || detail == nullptr || position == nullptr || file == nullptr) {
        return;
    }
    char16_t systemText[kEntryUnits] = {};
    GetLastErrorInfo(errorCode, kEntryUnits, systemText);
    char16_t content[kEntryUnits] = {};
    if (!JoinErrorContent(detail, systemText, content)) {
        return;
    }
    RecordLog_Detail(libraryName, content, position, file, line, logFile);
}
