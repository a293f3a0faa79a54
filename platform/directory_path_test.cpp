// SPDX-License-Identifier: MIT
#include "platform/directory_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.h"
#include "platform/win_error.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

class DirectoryPathTest : public testing::Test {
  protected:
    void SetUp() override {
        // The variable has to be set before the reload, which is what picks it up.
        setenv("BRASSWICK_ANSI_CODEPAGE", "gb18030", 1);
        ReloadAnsiCodePage();
        // The process id keeps parallel runs apart; the removal below clears what an earlier run
        // with the same id may have left.
        m_root = fs::temp_directory_path() / ("directory_path_test_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_F(DirectoryPathTest, CreatesEveryFolderUpToTheLastSeparator) {
    const struct {
        const char* name;
        std::string relative;  // UTF-8 below the root
        std::string made;      // the deepest folder that must exist
        std::string notMade;   // must not exist ("" for none)
    } rows[] = {
        {"nested", "a/b/c/", "a/b/c", ""},
        {"file name part is left alone", "d/e/file.jpg", "d/e", "d/e/file.jpg"},
        {"doubled separators", "f//g/", "f/g", ""},
        {"existing folders", "a/b/", "a/b", ""},
    };
    // The rows share one root and run in order: "existing folders" relies on the "a/b" that
    // "nested" made.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_root.string() + "/" + row.relative;
        EXPECT_EQ(MakeSureDirectoryPathExists(path.c_str()), TRUE);
        EXPECT_TRUE(fs::is_directory(m_root / row.made));
        // An empty name would denote the root itself, which does exist.
        if (!row.notMade.empty()) {
            EXPECT_FALSE(fs::exists(m_root / row.notMade));
        }
    }
}

TEST_F(DirectoryPathTest, AnsiPathBecomesUtf8OnDisk) {
    // 树莓派 in GB18030, then its UTF-8 form on disk.
    const std::string ansi = m_root.string() + "/\xCA\xF7\xDD\xAE\xC5\xC9_1/\xB0\xD9\xB6\xC8/";
    EXPECT_EQ(MakeSureDirectoryPathExists(ansi.c_str()), TRUE);
    // The lookup uses the UTF-8 names, so bytes passed on unconverted would not be found.
    EXPECT_TRUE(fs::is_directory(m_root / "树莓派_1" / "百度"));
}

TEST_F(DirectoryPathTest, FailuresCarryTheirCodes) {
    std::ofstream(m_root / "plain") << "x";
    const std::string underFile = m_root.string() + "/plain/sub/";
    // Cleared first, so that a code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    // The walk already stops at "plain", which exists as a file, and never tries "sub".
    EXPECT_EQ(MakeSureDirectoryPathExists(underFile.c_str()), FALSE);
    EXPECT_NE(GetLastError(), 0u);

    const std::string onFile = m_root.string() + "/plain/";
    SetLastError(0);
    EXPECT_EQ(MakeSureDirectoryPathExists(onFile.c_str()), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    SetLastError(0);
    EXPECT_EQ(MakeSureDirectoryPathExists(nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MakeSureDirectoryPathExists(""), FALSE);

    // 300 bytes exceed the 255 that Linux allows for one name, so mkdir itself refuses it.
    const std::string longName = m_root.string() + "/" + std::string(300, 'n') + "/";
    SetLastError(0);
    EXPECT_EQ(MakeSureDirectoryPathExists(longName.c_str()), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
