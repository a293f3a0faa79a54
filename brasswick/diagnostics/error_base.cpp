// SPDX-License-Identifier: MIT
// The error object: an owner's last error, its chains, its rendering and its log entries.

#include "brasswick.h"

namespace {

// Stands between the links of a detail or position chain, with the older text on the left and the
// newer on the right.
constexpr char16_t kChainSeparator[] = u"【<--】";
constexpr DWORD kSystemErrorType = 1;

// Turns a null pointer into an empty text, so callers can test for emptiness alone.
CStringW FromAnsi(const char* text) {
    return text != nullptr ? CStrA2CStrW(CStringA(text)) : CStringW();
}

// The buffer starts zeroed, so a code for which nothing is written yields an empty text.
CStringW SystemText(DWORD errorCode) {
    char16_t text[10240] = {};
    GetLastErrorInfo(errorCode, 10240, text);
    return CStringW(text);
}

// Codes without a fixed text show their number in hex and as signed decimal: 11025 gives
// 0x2b11(11025), and 0xFFFFFFFF gives 0xffffffff(-1).
CStringW OwnCodeText(DWORD errorCode) {
    switch (errorCode) {
        case 0:
            return u"没有错误！";
        case 11024:
            return u"功能失败！";
        case 11026:
            return u"Windows版本需要Vista或者更高版本！";
        default: {
            CStringW text;
            text.Format(u"未知错误：错误码=0x%x(%d) ！", errorCode,
                        static_cast<std::int32_t>(errorCode));
            return text;
        }
    }
}

// The log entry for the record as it stands, with the caller's own file and line.
void LogError(const CData_Base_ErrorBase& record, const char* file, DWORD line) {
    const CStringW libraryName = record.GetLibraryName();
    const CStringW detail = record.GetDetail();
    const CStringW position = record.GetPosition();
    const CStringW logFile = record.GetLogFile();
    if (record.GetErrorType() == kSystemErrorType) {
        RecordLog_Error_Windows(libraryName, detail, record.GetErrorCode(), position, file, line,
                                logFile);
    } else {
        RecordLog_Error(libraryName, detail, record.GetErrorCode(), position, file, line, logFile);
    }
}

}  // namespace

CErrorBase::CErrorBase() = default;
CErrorBase::CErrorBase(const CErrorBase& other) = default;
CErrorBase& CErrorBase::operator=(const CErrorBase& other) = default;
CErrorBase::~CErrorBase() = default;

void CErrorBase::InitData() {}

// Resets the whole record, log file included, so set the log file after this call. A failing
// status is stored as a system error before it is returned.
DWORD CErrorBase::Init() {
    CData_Base& record = m_clsData_Error;
    const DWORD status = record.Init();
    if (status == ERROR_SUCCESS) {
        return ERROR_SUCCESS;
    }
    SetLastErrorInfo(kSystemErrorType, status, u"m_clsData_Error.Init 失败！", "CErrorBase::Init",
                     __FILE__, __LINE__);
    Release();
    return status;
}

void CErrorBase::Release() {
    m_clsData_Error.Release();
}

CData_Base_ErrorBase* CErrorBase::GetErrorData() {
    return &m_clsData_Error;
}

// A null file, a null function or a line of 0 keeps the stored value, while type, code and detail
// are always replaced.
void CErrorBase::SetLastErrorInfo(DWORD errorType, DWORD errorCode, CStringW detail,
                                  const char* function, const char* file, DWORD line) {
    if (file != nullptr) {
        m_clsData_Error.SetSourceCodeFile(FromAnsi(file));
    }
    if (line > 0) {
        m_clsData_Error.SetSourceCodeLine(line);
    }
    if (function != nullptr) {
        m_clsData_Error.SetPosition(FromAnsi(function));
    }
    m_clsData_Error.SetErrorType(errorType);
    m_clsData_Error.SetErrorCode(errorCode);
    m_clsData_Error.SetDetail(detail);
    // Comes last so the entry shows the updated record. It passes the arguments as given, not the
    // older file or line the record may have kept.
    LogError(m_clsData_Error, file, line);
}

// The separator is added even when the old detail is empty: "" and "b" give "【<--】b". Nothing is
// logged.
void CErrorBase::AppendDetail(const CStringW& detail) {
    if (detail.IsEmpty()) {
        return;
    }
    m_clsData_Error.SetDetail(m_clsData_Error.GetDetail() + kChainSeparator + detail);
}

// Extends the chain as an error passes through a caller. The stored file and line keep naming the
// origin; the place given here goes only into the log entry, which is written even if no name was
// added.
void CErrorBase::AppendPosition(const char* function, const char* file, DWORD line) {
    const CStringW converted = FromAnsi(function);
    if (!converted.IsEmpty()) {
        m_clsData_Error.SetPosition(m_clsData_Error.GetPosition() + kChainSeparator + converted);
    }
    LogError(m_clsData_Error, file, line);
}

// Looks up the reason at each call from the type and code. Four line breaks go in as arguments;
// none separates the reason from the position.
CStringW CErrorBase::GetLastErrorInfo() {
    const DWORD errorCode = m_clsData_Error.GetErrorCode();
    const CStringW reason = m_clsData_Error.GetErrorType() == kSystemErrorType
                                ? SystemText(errorCode)
                                : OwnCodeText(errorCode);
    CStringW text;
    text.Format(u"%s错误信息：%s%s错误原因：%s函数位置：%s%s源码文件：%s%s源码行数：%d", u"\r\n",
                m_clsData_Error.GetDetail(), u"\r\n", reason, m_clsData_Error.GetPosition(),
                u"\r\n", m_clsData_Error.GetSourceCodeFile(), u"\r\n",
                static_cast<std::int32_t>(m_clsData_Error.GetSourceCodeLine()));
    return text;
}

// Treats the code as a system code and ignores the stored record.
CStringW CErrorBase::GetErrorInfoByErrorCode(DWORD errorCode) {
    CStringW text;
    text.Format(u"错误信息：%s", SystemText(errorCode));
    return text;
}

// Takes over the error but not the log file, ID or update time, so this object goes on logging to
// its own file. A null source changes nothing.
void CErrorBase::CopyError(CErrorBase* source) {
    if (source == nullptr) {
        return;
    }
    const CData_Base_ErrorBase& from = source->m_clsData_Error;
    m_clsData_Error.SetErrorType(from.GetErrorType());
    m_clsData_Error.SetErrorLevel(from.GetErrorLevel());
    m_clsData_Error.SetErrorCode(from.GetErrorCode());
    m_clsData_Error.SetLibraryName(from.GetLibraryName());
    m_clsData_Error.SetDetail(from.GetDetail());
    m_clsData_Error.SetPosition(from.GetPosition());
    m_clsData_Error.SetSourceCodeFile(from.GetSourceCodeFile());
    m_clsData_Error.SetSourceCodeLine(from.GetSourceCodeLine());
}
