// SPDX-License-Identifier: MIT
#pragma once
// Test support: outside programs as oracles (ImageMagick, sha256sum, ...), found on PATH and
// run to their end with a bounded wait.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The full path of `name` in a folder of PATH that holds it as an executable, or "".
std::string ProgramOnPath(const std::string& name);

struct ToolResult {
    int status = -1;  // the exit status; -1 when it could not be run or did not end in time
    std::string out;
    std::string err;
};

// Runs `arguments` (arguments[0] a name looked up on PATH) and waits at most `limit` for it.
ToolResult RunTool(const std::vector<std::string>& arguments,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));

// The SHA-256 of `file` as sha256sum prints it (the oracle); a failure of the calling test, and
// "", when it cannot be run.
std::string Sha256Sum(const std::filesystem::path& file);

}  // namespace testing_support
