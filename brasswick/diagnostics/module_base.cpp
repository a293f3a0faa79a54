// SPDX-License-Identifier: MIT
// The module object: an error object with the module's record and its own log file.

#include <string>
#include <vector>

#include "brasswick.h"
#include "diagnostics/locked_file.h"

namespace {

constexpr char16_t kModuleLogName[] = u"ErrorInfo.Log";

// UTF-16 little-endian bytes whatever the host's byte order.
std::vector<unsigned char> LittleEndianBytes(const CStringW& text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
    for (const char16_t unit : text.View()) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

CModuleBase::CModuleBase() = default;
CModuleBase::CModuleBase(const CModuleBase& other) = default;
CModuleBase& CModuleBase::operator=(const CModuleBase& other) = default;
CModuleBase::~CModuleBase() = default;

void CModuleBase::InitData() {
    char16_t folder[CData_Base_ModuleBase::kAppPathSize] = {};
    if (GetApplicationPath(nullptr, CData_Base_ModuleBase::kAppPathSize, folder) == ERROR_SUCCESS) {
        m_clsData_Module.SetAppPath(folder);
    }
}

DWORD CModuleBase::Init() {
    static_cast<void>(CErrorBase::Init());
    CData_Base& record = m_clsData_Module;
    const DWORD status = record.Init();
    if (status != ERROR_SUCCESS) {
        Release();
        return status;
    }
    CModuleBase::InitData();
    return ERROR_SUCCESS;
}

void CModuleBase::Release() {
    m_clsData_Error.Release();
    m_clsData_Module.Release();
}

CData_Base_ModuleBase* CModuleBase::GetModuleData() {
    return &m_clsData_Module;
}

void CModuleBase::WriteLog(CStringW text) {
    CStringW entry = GetCurrentTimeString(1);
    entry += u"：";
    entry += text;
    entry += u"\r\n-----------------------------------------------------------------\r\n";
    const CStringW path = CStringW(m_clsData_Module.GetAppPath()) + kModuleLogName;

    // The old content goes only once the lock is ours, so a writer that finds the file held
    // fails without spoiling the holder's entry.
    brasswick_internal::CLockedFile file;
    const std::vector<unsigned char> bytes = LittleEndianBytes(entry);
    DWORD status = file.Open(path);
    if (status == ERROR_SUCCESS) {
        status = file.Truncate();
    }
    if (status == ERROR_SUCCESS) {
        status = file.WriteAll(bytes.data(), bytes.size());
    }
    if (status == ERROR_SUCCESS) {
        status = file.Close();
    }
    if (status != ERROR_SUCCESS) {
        throw CFileException(status, path);
    }
}
