// SPDX-License-Identifier: MIT
#pragma once
// CFileException: what a failed file operation raises where the framework's file classes would
// raise theirs. It carries the Win32 code of the failure and the path of the file.

#include <exception>
#include <string>

#include "platform/cstring.h"
#include "platform/win_types.h"

class PLATFORM_API CFileException : public std::exception {
  public:
    CFileException(DWORD osError, CStringW fileName);
    ~CFileException() override;

    // The Win32 code of the failing step (32 for a file held by another, 5 for no permission...).
    DWORD GetOsError() const { return m_nOsError; }
    const CStringW& GetFileName() const { return m_strFileName; }
    // "file error <code>: <path as UTF-8>".
    const char* what() const noexcept override;

  private:
    DWORD m_nOsError;
    CStringW m_strFileName;
    std::string m_strWhat;
};
