// SPDX-License-Identifier: MIT
#include "testing/tool_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <sstream>

#include "testing/spawned_program.h"

namespace testing_support {

std::string ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry means the current directory, so "/bin::/usr/bin" also tries
        // "./name".
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

ToolResult RunTool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    ToolResult result;
    std::vector<std::string> command = arguments;
    // An empty `arguments` throws std::out_of_range here, outside the try block.
    command.at(0) = ProgramOnPath(command.at(0));
    if (command[0].empty()) {
        result.err = arguments[0] + " is not on PATH";
        return result;
    }
    try {
        CSpawnedProgram program(command);
        result.status = program.Wait(limit);
        result.out = program.Output();
        result.err = program.Errors();
    } catch (const std::exception& e) {
        result.err = e.what();
    }
    return result;
}

std::string Sha256Sum(const std::filesystem::path& file) {
    const ToolResult result = RunTool({"sha256sum", "--", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.status == 0 ? result.out.substr(0, result.out.find(' ')) : std::string();
}

}  // namespace testing_support
