// SPDX-License-Identifier: MIT
// The module record: texts in fixed arrays inside the object.

#include <algorithm>
#include <string>

#include "brasswick.h"

namespace {

// Keeps at most size - 1 units and always terminates; a null text leaves the array as it was.
template <std::size_t Size>
void SetText(char16_t (&array)[Size], const char16_t* text) {
    if (text == nullptr) {
        return;
    }
    // An array of 4 given "abcdef" keeps "abc": three units and the terminator.
    const std::size_t length = std::min(std::char_traits<char16_t>::length(text), Size - 1);
    // move allows source and target to overlap, as when a getter's pointer is passed back to its
    // own setter.
    std::char_traits<char16_t>::move(array, text, length);
    array[length] = 0;
}

template <std::size_t Size>
void Clear(char16_t (&array)[Size]) {
    // Clears the whole array, not just its first unit, so no remains of an older text stay behind
    // the terminator.
    std::fill(std::begin(array), std::end(array), u'\0');
}

}  // namespace

CData_Base_ModuleBase::CData_Base_ModuleBase() = default;
// Copying duplicates the arrays themselves, so a later change to one record does not reach its
// copy.
CData_Base_ModuleBase::CData_Base_ModuleBase(const CData_Base_ModuleBase& other) = default;
CData_Base_ModuleBase& CData_Base_ModuleBase::operator=(const CData_Base_ModuleBase& other) =
    default;
CData_Base_ModuleBase::~CData_Base_ModuleBase() = default;

void CData_Base_ModuleBase::InitData() {
    Clear(m_szAppPath);
    Clear(m_szModule_Version);
    Clear(m_szSpareShort);
    Clear(m_szSpareLong);
    Clear(m_szModule_Author);
    Clear(m_szModule_Name);
}

// Runs the base's Init, then empties the texts, including a path set earlier; the caller has to
// set the path afterwards, as CModuleBase::Init does.
DWORD CData_Base_ModuleBase::Init() {
    CData_Base::Init();
    CData_Base_ModuleBase::InitData();
    return ERROR_SUCCESS;
}

// Nothing to free; the texts stay readable until Init or a setter changes them.
void CData_Base_ModuleBase::Release() {}

// Points into the record itself: the pointer is good while the object lives, and its text changes
// with the next set.
const char16_t* CData_Base_ModuleBase::GetAppPath() const {
    return m_szAppPath;
}
const char16_t* CData_Base_ModuleBase::GetModule_Version() const {
    return m_szModule_Version;
}
const char16_t* CData_Base_ModuleBase::GetModule_Author() const {
    return m_szModule_Author;
}
const char16_t* CData_Base_ModuleBase::GetModule_Name() const {
    return m_szModule_Name;
}
void CData_Base_ModuleBase::SetAppPath(const char16_t* appPath) {
    SetText(m_szAppPath, appPath);
}
void CData_Base_ModuleBase::SetModule_Version(const char16_t* version) {
    SetText(m_szModule_Version, version);
}
void CData_Base_ModuleBase::SetModule_Author(const char16_t* author) {
    SetText(m_szModule_Author, author);
}
void CData_Base_ModuleBase::SetModule_Name(const char16_t* name) {
    SetText(m_szModule_Name, name);
}
