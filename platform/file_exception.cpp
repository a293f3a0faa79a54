// SPDX-License-Identifier: MIT
#include "platform/file_exception.h"

#include <utility>

#include "platform/code_page.h"

using platform::CP_UTF8;
using platform::WideCharToMultiByte;

CFileException::CFileException(DWORD osError, CStringW fileName)
    : m_nOsError(osError), m_strFileName(std::move(fileName)) {
    m_strWhat = "file error " + std::to_string(osError) + ": ";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, m_strFileName.GetString(),
                                          m_strFileName.GetLength(), nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
        std::string path(static_cast<std::size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, m_strFileName.GetString(), m_strFileName.GetLength(),
                            path.data(), bytes, nullptr, nullptr);
        m_strWhat += path;
    }
}

// Out of line so that the type's identity lives in this one shared object: a handler in the
// program catches what the library raises.
CFileException::~CFileException() = default;

const char* CFileException::what() const noexcept {
    return m_strWhat.c_str();
}
