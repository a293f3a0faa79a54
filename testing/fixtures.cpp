// SPDX-License-Identifier: MIT
#include "testing/fixtures.h"

#include "testing/file_contents.h"

#ifndef QUILLMOTH_FIXTURES_DIR
#error "QUILLMOTH_FIXTURES_DIR names the folder of the recorded engine pages"
#endif

namespace testing_support {

std::filesystem::path FixturesDir() {
    return std::filesystem::path(QUILLMOTH_FIXTURES_DIR);
}

bool HaveFixtures() {
    std::error_code error;
    // With an error_code, a missing folder gives false instead of an exception.
    return std::filesystem::is_directory(FixturesDir() / "real", error);
}

std::string MissingFixturesMessage() {
    return "the recorded engine pages are not in " + (FixturesDir() / "real").string() +
           "; configure with -DQUILLMOTH_FIXTURES_DIR=<folder holding real/> to run this test";
}

std::string ReadFixture(const std::string& relative) {
    const std::filesystem::path path = FixturesDir() / relative;
    std::error_code error;
    // EXPECT_TRUE records the failure and goes on, so the caller still gets whatever ReadFile
    // returns, empty for a missing file.
    EXPECT_TRUE(std::filesystem::is_regular_file(path, error)) << path;
    return ReadFile(path);
}

}  // namespace testing_support
