// SPDX-License-Identifier: MIT
// quillmoth-cli's answers to its command line, as a child process: refused input ends with
// exit status 2 and says why on standard error, before anything is fetched or written.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "quillmoth/cli/cli_options.h"
#include "testing/spawned_program.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::chrono_literals;

TEST(CliArguments, RefusedInputExitsWithTwoAndSaysWhy) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string errors;
    };
    const Row rows[] = {
        {"a value out of range",
         {"--retries", "1000"},
         "quillmoth-cli: --retries 的值无效：1000（应为 0 到 100 的整数）\n"
         "用 quillmoth-cli --help 查看用法。\n"},
        {"options that exclude each other",
         {"--shard", "1/2"},
         "quillmoth-cli: --shard 只能与 --keywords-file 一起用\n"
         "用 quillmoth-cli --help 查看用法。\n"},
        // Named in one line, with the way to the usage: not the usage itself.
        {"an unknown option",
         {"--maximum", "3"},
         "quillmoth-cli: 未知选项 --maximum\n用 quillmoth-cli --help 查看用法。\n"},
        {"a value missing",
         {"-e"},
         "quillmoth-cli: -e 缺少值（列表）\n用 quillmoth-cli --help 查看用法。\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> command = {QUILLMOTH_CLI_PATH, "--dir", "/nonexistent/quillmoth"};
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        CSpawnedProgram cli(command, {"QUILLMOTH_BAIDU_HOST=http://127.0.0.1:9"});
        EXPECT_EQ(cli.Wait(30s), 2);
        EXPECT_EQ(cli.Errors(), row.errors);
        EXPECT_EQ(cli.Output(), "");
    }
}

TEST(CliArguments, HelpListsTheOptionsOnStandardOutput) {
    CSpawnedProgram cli({QUILLMOTH_CLI_PATH, "--help", "--max", "5", "--dedup"});
    EXPECT_EQ(cli.Wait(30s), 0);
    EXPECT_EQ(cli.Output(), CliUsage());
    EXPECT_EQ(cli.Errors(), "");
}

}  // namespace
