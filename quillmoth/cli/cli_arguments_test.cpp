// SPDX-License-Identifier: MIT
// quillmoth-cli's answers to its command line, as a child process: refused input ends with
// exit status 2 and says why on standard error, before anything is fetched or written.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "brasswick.h"
#include "platform/internet/internet_library.h"
#include "quillmoth/cli/cli_options.h"
#include "testing/spawned_program.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::chrono_literals;

// Runs the command-line program as a child process and judges it by its exit status, standard
// output and standard error. Each case builds a command and in some tests an environment, waits
// for the child to end, then compares its streams. Chinese texts are compared in full, while the
// English checks look at key phrases or make sure that no Chinese bytes are left. Refusals must
// end with status 2, help and version requests with 0.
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
        // The options under test follow a directory that is not expected to exist. The expected
        // errors name only the row's own mistake, so the refusal has to come before any complaint
        // about the directory.
        std::vector<std::string> command = {QUILLMOTH_CLI_PATH, "--dir", "/nonexistent/quillmoth"};
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        CSpawnedProgram cli(command, {"QUILLMOTH_BAIDU_HOST=http://127.0.0.1:9"});
        EXPECT_EQ(cli.Wait(30s), 2);
        EXPECT_EQ(cli.Errors(), row.errors);
        // Refusals go to standard error alone, which keeps standard output clean for a caller that
        // reads it.
        EXPECT_EQ(cli.Output(), "");
    }
}

TEST(CliArguments, VersionNamesTheProgramTheLibraryAndLibcurl) {
    // Asked of the library at run time, so the expected text follows whichever libcurl is in use.
    const std::string curl = platform::InternetLibraryVersion();
    ASSERT_FALSE(curl.empty());
    for (const char* flag : {"--version", "-V"}) {
        SCOPED_TRACE(flag);
        CSpawnedProgram cli({QUILLMOTH_CLI_PATH, flag});
        EXPECT_EQ(cli.Wait(30s), 0);
        EXPECT_EQ(cli.Output(), std::string("quillmoth-cli ") + QUILLMOTH_VERSION +
                                    "\nlibbrasswick " + GetBrasswickVersion() + "\nlibcurl " +
                                    curl + "\n");
        EXPECT_EQ(cli.Errors(), "");
    }
    // The program and the library carry one version number; raising only one of them fails here.
    EXPECT_EQ(std::string(GetBrasswickVersion()), QUILLMOTH_VERSION);
}

// The locale decides the language of the program's own texts: the first of LC_ALL, LC_MESSAGES
// and LANG that is set. The locales need not be installed.
TEST(CliArguments, TheUsageAndTheRefusalsFollowTheLocale) {
    struct Row {
        const char* name;
        // An empty assignment such as "LC_ALL=" counts as not set: the "English" row still reaches
        // its LANG.
        std::vector<std::string> environment;
        bool english;
    };
    // C, POSIX and no locale at all keep the Chinese texts, as does any Chinese locale listed;
    // other languages get English. In the last row C.UTF-8 in LC_ALL wins over two English
    // settings, so the answer is Chinese.
    const Row rows[] = {
        {"C", {"LC_ALL=", "LC_MESSAGES=", "LANG=C"}, false},
        {"POSIX", {"LC_ALL=POSIX", "LANG=en_US.UTF-8"}, false},
        {"none set", {"LC_ALL=", "LC_MESSAGES=", "LANG="}, false},
        {"Chinese", {"LC_ALL=", "LC_MESSAGES=", "LANG=zh_CN.UTF-8"}, false},
        {"Chinese of Taiwan", {"LC_ALL=zh_TW.UTF-8", "LANG=en_US.UTF-8"}, false},
        {"English", {"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, true},
        {"another language", {"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, true},
        {"LC_MESSAGES over LANG", {"LC_ALL=", "LC_MESSAGES=en_GB.UTF-8", "LANG=zh_CN.UTF-8"}, true},
        {"LC_ALL over both", {"LC_ALL=C.UTF-8", "LC_MESSAGES=en_GB.UTF-8", "LANG=en_GB"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSpawnedProgram help({QUILLMOTH_CLI_PATH, "--help"}, row.environment);
        EXPECT_EQ(help.Wait(30s), 0);
        CSpawnedProgram refused({QUILLMOTH_CLI_PATH, "--foo"}, row.environment);
        EXPECT_EQ(refused.Wait(30s), 2);
        if (!row.english) {
            // The program's Chinese texts, to the byte.
            EXPECT_EQ(help.Output(), CliUsage());
            // rfind with position 0 tests only the start of the string. The literal also pins the
            // opening words apart from CliUsage(), which the line above takes as given.
            EXPECT_EQ(help.Output().rfind("用法: quillmoth-cli ", 0), 0u);
            EXPECT_EQ(refused.Errors(),
                      "quillmoth-cli: 未知选项 --foo\n用 quillmoth-cli --help 查看用法。\n");
            continue;
        }
        EXPECT_EQ(help.Output().rfind("Usage: quillmoth-cli ", 0), 0u) << help.Output();
        EXPECT_EQ(
            refused.Errors(),
            "quillmoth-cli: unknown option --foo\nTry 'quillmoth-cli --help' for the usage.\n");
        // Nothing Chinese is left but the default keyword and the log's own words it quotes.
        std::string rest = help.Output();
        // The order matters: "近似重复!" contains "重复!", and removing the shorter one first would
        // leave "近似" behind, whose lead bytes E8 and E4 would fail the check below.
        for (const std::string quoted :
             {"树莓派", "尺寸过小!", "近似重复!", "重复!", "图片已损坏!", "不许用于AI!"}) {
            // Searches again from the start after each removal until no copy is left.
            for (std::size_t at; (at = rest.find(quoted)) != std::string::npos;) {
                rest.erase(at, quoted.size());
            }
        }
        EXPECT_EQ(rest.find("\xE3"), std::string::npos) << rest;  // CJK punctuation
        // E4 to E9 are the lead bytes of the common Chinese characters, U+4E00 to U+9FFF.
        // Continuation bytes lie between 80 and BF, so other UTF-8 text cannot match by accident.
        EXPECT_EQ(rest.find_first_of("\xE4\xE5\xE6\xE7\xE8\xE9"), std::string::npos) << rest;
    }
}

TEST(CliArguments, EveryRefusalHasItsEnglish) {
    // A new refusal should get a row here, or a missing translation goes unnoticed. The exact
    // English is not compared, so rewording a message does not break the test.
    const std::vector<std::vector<std::string>> refusals = {
        {"--max", "0"},
        {"--min-size", "3"},
        {"--min-bytes", "x"},
        {"--retries", "101"},
        {"--host-delay", "x"},
        {"--keywords-file", "k", "--shard", "0/1"},
        {"-e", "google"},
        {"--engine-api", "x"},
        {"--dedup=1"},
        {"-k"},
        {"word"},
        {"--keywords-file="},
        {"-k", "a", "--keywords-file", "k"},
        {"--shard", "1/2"},
        {"--dry-run", "--manifest"},
        {"--engines", ""},
        {"--keywords-file", "/nonexistent/quillmoth"},
        {"--dir", ""},
        {"--near-dedup=17"},
        {"--export-manifest", "parquet"},
        {"--archive="},
        {"--merge-archive", "a.db"},
    };
    for (const std::vector<std::string>& arguments : refusals) {
        std::vector<std::string> command = {QUILLMOTH_CLI_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        SCOPED_TRACE(command.back());
        // The two empty settings override whatever the test's own environment holds, leaving LANG
        // to decide.
        CSpawnedProgram cli(command, {"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"});
        EXPECT_EQ(cli.Wait(30s), 2);
        EXPECT_FALSE(cli.Errors().empty());
        // EF is included for full-width punctuation such as the colon "：", encoded EF BC 9A, which
        // the Chinese refusals use.
        EXPECT_EQ(cli.Errors().find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEF"), std::string::npos)
            << cli.Errors();
    }
}

TEST(CliArguments, HelpListsTheOptionsOnStandardOutput) {
    // Further options after --help do not change the answer: the usage is printed and the status
    // is 0.
    CSpawnedProgram cli({QUILLMOTH_CLI_PATH, "--help", "--max", "5", "--dedup"});
    EXPECT_EQ(cli.Wait(30s), 0);
    EXPECT_EQ(cli.Output(), CliUsage());
    EXPECT_EQ(cli.Errors(), "");
}

}  // namespace
