// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the diagnostics tests: a private folder, the diagnostic channel captured into a
// file, file contents, and an independent oracle for GB18030 bytes (the system's iconv).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/code_page.h"
#include "testing/file_contents.h"
#include "testing/wide_text.h"

namespace testing_support {

namespace fs = std::filesystem;

// `utf8` in GB18030 as the system's iconv converts it.
inline std::string Gb18030(const std::string& utf8) {
    char folderTemplate[] = "/tmp/diag_iconv_XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate);
    WriteFile(folder / "in", utf8);
    const std::string command = "iconv -f UTF-8 -t GB18030 '" + (folder / "in").string() + "' > '" +
                                (folder / "out").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string out = ReadFile(folder / "out");
    fs::remove_all(folder);
    return out;
}

// UTF-16LE bytes of a text.
inline std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// A fresh folder per test, the diagnostic channel sent to a file in it.
class DiagnosticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char folderTemplate[] = "/tmp/diag_test_XXXXXX";
        m_folder = mkdtemp(folderTemplate);
        m_channel = m_folder / "channel.txt";
        setenv("BRASSWICK_DEBUG_OUTPUT", m_channel.c_str(), 1);
        // The expected texts are Shanghai times in GB18030, however the program is started.
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
        setenv("BRASSWICK_ANSI_CODEPAGE", "gb18030", 1);
        platform::ReloadAnsiCodePage();
    }
    void TearDown() override {
        unsetenv("BRASSWICK_DEBUG_OUTPUT");
        fs::remove_all(m_folder);
    }

    // What the diagnostic channel received, as UTF-8.
    std::string Channel() const { return ReadFile(m_channel); }
    void ClearChannel() const { fs::remove(m_channel); }
    std::u16string PathIn(const std::string& name) const {
        return Wide((m_folder / name).string());
    }

    fs::path m_folder;
    fs::path m_channel;
};

}  // namespace testing_support
