// SPDX-License-Identifier: MIT
#pragma once
// Test support: the recorded engine pages. They live outside the repository, in the folder that
// the QUILLMOTH_FIXTURES_DIR cache setting names at configure time; the tests that read them are
// skipped, saying where to point the setting, when that folder is absent.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// The fixtures folder as configured (it may not exist).
std::filesystem::path FixturesDir();

// True when the fixtures folder holds the recorded pages (its real/ subfolder).
bool HaveFixtures();

// The text a skipped test prints: where the fixtures were looked for and how to provide them.
std::string MissingFixturesMessage();

// Every byte of `relative` (for instance "real/bing-async-1.html") below the fixtures folder;
// a failure of the calling test, and empty, when it cannot be read.
std::string ReadFixture(const std::string& relative);

}  // namespace testing_support

// Skips the current test when the recorded pages are not there.
#define SKIP_WITHOUT_FIXTURES()                                          \
    do {                                                                 \
        if (!::testing_support::HaveFixtures()) {                        \
            GTEST_SKIP() << ::testing_support::MissingFixturesMessage(); \
        }                                                                \
    } while (false)
