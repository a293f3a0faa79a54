// SPDX-License-Identifier: MIT
#pragma once
// Test support for the conversions: CScopedAnsiCodePage sets the ANSI code page setting
// (BRASSWICK_ANSI_CODEPAGE, a number or an ICU name) for its lifetime and returns to the default
// (GB18030) when it goes.

#include <cstdlib>

#include "platform/code_page.h"

namespace testing_support {

class CScopedAnsiCodePage {
  public:
    explicit CScopedAnsiCodePage(const char* value) {
        setenv("BRASSWICK_ANSI_CODEPAGE", value, 1);
        platform::ReloadAnsiCodePage();
    }
    CScopedAnsiCodePage(const CScopedAnsiCodePage&) = delete;
    CScopedAnsiCodePage& operator=(const CScopedAnsiCodePage&) = delete;
    ~CScopedAnsiCodePage() {
        unsetenv("BRASSWICK_ANSI_CODEPAGE");
        platform::ReloadAnsiCodePage();
    }
};

}  // namespace testing_support
