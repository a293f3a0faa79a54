// SPDX-License-Identifier: MIT
// The abstract root and the base and error records.

#include "brasswick.h"

namespace {

// InitData assigns these two texts after emptying every text, so an initialised error record has a
// library name and a detail, while one that was only constructed has neither.
const char16_t kInitialLibraryName[] = u"Brasswick.dll";
const char16_t kInitialDetail[] = u"初始化数据！";

}  // namespace

CBase::~CBase() = default;

CData_Base::CData_Base() = default;
CData_Base::CData_Base(const CData_Base& other) = default;
CData_Base& CData_Base::operator=(const CData_Base& other) = default;
CData_Base::~CData_Base() = default;

// Leaves m_strID alone, so a record keeps its identity across a reset.
void CData_Base::InitData() {
    m_u64UpdateTime = 0;
}

// Sets the field itself instead of calling InitData, so no derived InitData runs from here. It
// cannot fail, and like InitData it keeps the ID.
DWORD CData_Base::Init() {
    m_u64UpdateTime = 0;
    return ERROR_SUCCESS;
}

void CData_Base::Release() {}

CStringW CData_Base::GetID() const {
    return m_strID;
}

// The by-value parameter is already the record's own copy, so moving it avoids a second one; the
// caller's string is unaffected.
void CData_Base::SetID(CStringW id) {
    m_strID = std::move(id);
}

std::uint64_t CData_Base::GetUpdateTime() const {
    return m_u64UpdateTime;
}

void CData_Base::SetUpdateTime(std::uint64_t updateTime) {
    m_u64UpdateTime = updateTime;
}

CData_Base_ErrorBase::CData_Base_ErrorBase() = default;
CData_Base_ErrorBase::CData_Base_ErrorBase(const CData_Base_ErrorBase& other) = default;
CData_Base_ErrorBase& CData_Base_ErrorBase::operator=(const CData_Base_ErrorBase& other) = default;
CData_Base_ErrorBase::~CData_Base_ErrorBase() = default;

// Resets only the fields this class adds. Called alone, it leaves the ID and the update time of
// the base as they were.
void CData_Base_ErrorBase::InitData() {
    m_strLibraryName.Empty();
    m_strDetail.Empty();
    m_strPosition.Empty();
    m_strSourceCodeFile.Empty();
    m_nSourceCodeLine = 0;
    m_strLogFile.Empty();
    m_nErrorType = 0;
    // Value initialisation gives the level whose number is 0, without relying on an enumerator
    // name.
    m_nErrorLevel = ENUM_ERROR_LEVEL{};
    m_nErrorCode = 0;
    m_strLibraryName = kInitialLibraryName;
    m_strDetail = kInitialDetail;
}

// The base part resets the update time, then this class's fields follow. The log file is among the
// emptied texts, so an owner has to set it again after each Init.
DWORD CData_Base_ErrorBase::Init() {
    CData_Base::Init();
    // This class's own initial values, whatever a further derived class adds.
    CData_Base_ErrorBase::InitData();
    return ERROR_SUCCESS;
}

// Clears nothing: the texts stay readable after the call and are freed by their own destructors.
void CData_Base_ErrorBase::Release() {}

DWORD CData_Base_ErrorBase::GetErrorType() const {
    return m_nErrorType;
}
// The type decides how CErrorBase reads the error code: 1 means a system code, every other value
// one of the library's own codes. Set both together.
void CData_Base_ErrorBase::SetErrorType(DWORD errorType) {
    m_nErrorType = errorType;
}
ENUM_ERROR_LEVEL CData_Base_ErrorBase::GetErrorLevel() const {
    return m_nErrorLevel;
}
void CData_Base_ErrorBase::SetErrorLevel(ENUM_ERROR_LEVEL errorLevel) {
    m_nErrorLevel = errorLevel;
}
DWORD CData_Base_ErrorBase::GetErrorCode() const {
    return m_nErrorCode;
}
void CData_Base_ErrorBase::SetErrorCode(DWORD errorCode) {
    m_nErrorCode = errorCode;
}
DWORD CData_Base_ErrorBase::GetSourceCodeLine() const {
    return m_nSourceCodeLine;
}
void CData_Base_ErrorBase::SetSourceCodeLine(DWORD line) {
    m_nSourceCodeLine = line;
}
CStringW CData_Base_ErrorBase::GetLibraryName() const {
    return m_strLibraryName;
}
void CData_Base_ErrorBase::SetLibraryName(const CStringW& libraryName) {
    m_strLibraryName = libraryName;
}
CStringW CData_Base_ErrorBase::GetDetail() const {
    return m_strDetail;
}
void CData_Base_ErrorBase::SetDetail(const CStringW& detail) {
    m_strDetail = detail;
}
CStringW CData_Base_ErrorBase::GetPosition() const {
    return m_strPosition;
}
void CData_Base_ErrorBase::SetPosition(const CStringW& position) {
    m_strPosition = position;
}
CStringW CData_Base_ErrorBase::GetSourceCodeFile() const {
    return m_strSourceCodeFile;
}
void CData_Base_ErrorBase::SetSourceCodeFile(const CStringW& file) {
    m_strSourceCodeFile = file;
}
CStringW CData_Base_ErrorBase::GetLogFile() const {
    return m_strLogFile;
}
void CData_Base_ErrorBase::SetLogFile(const CStringW& logFile) {
    m_strLogFile = logFile;
}
