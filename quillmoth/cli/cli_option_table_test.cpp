// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_option_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace quillmoth;

namespace {

TEST(CliOptionTable, NamesAndAliasesAreUniqueAndFound) {
    std::set<std::string> names;
    for (const CliOptionSpec& option : CliOptionTable()) {
        SCOPED_TRACE(std::string(option.name));
        EXPECT_TRUE(option.name.starts_with("--"));
        EXPECT_TRUE(names.insert(std::string(option.name)).second);
        EXPECT_NE(option.apply, nullptr);
        EXPECT_FALSE(option.help.empty());
        EXPECT_EQ(FindCliOption(option.name), &option);
        if (option.shortName != 0) {
            const std::string alias = {'-', option.shortName};
            EXPECT_TRUE(names.insert(alias).second);
            EXPECT_EQ(FindCliOption(alias), &option);
        }
    }
    EXPECT_EQ(FindCliOption("-"), nullptr);
    EXPECT_EQ(FindCliOption("--"), nullptr);
    EXPECT_EQ(FindCliOption("-hh"), nullptr);
    EXPECT_EQ(FindCliOption("help"), nullptr);
}

// Every row is parsed as its kind says: a flag refuses a value, an option with a value wants
// one, and both spellings of a value are the same option; an optional value is given with "="
// only.
TEST(CliOptionTable, EveryRowParsesAsItsKindSays) {
    for (const CliOptionSpec& option : CliOptionTable()) {
        const std::string name(option.name);
        SCOPED_TRACE(name);
        CliOptions options;
        if (option.valueOptional) {
            // Alone or with "=": never the next argument.
            EXPECT_EQ(ParseCliOptions({name}, &options), CliParse::Ok);
            EXPECT_EQ(ParseCliOptions({name + "=7"}, &options), CliParse::Ok);
            EXPECT_EQ(ParseCliOptions({name, "7"}, &options), CliParse::Usage);
            continue;
        }
        if (!option.TakesValue()) {
            EXPECT_EQ(ParseCliOptions({name + "=x"}, &options), CliParse::Usage);
            continue;
        }
        EXPECT_EQ(ParseCliOptions({name}, &options), CliParse::Usage);
        CliOptions spaced;
        CliOptions joined;
        std::string spacedError;
        std::string joinedError;
        const CliParse spacedParse = ParseCliOptions({name, "7"}, &spaced, &spacedError);
        EXPECT_EQ(ParseCliOptions({name + "=7"}, &joined, &joinedError), spacedParse);
        EXPECT_EQ(joinedError, spacedError);
    }
}

// Every row stands in --help at its place, its help lines set in the second column.
TEST(CliOptionTable, UsageListsTheRowsInOrder) {
    const std::string usage = FormatCliUsage();
    std::size_t last = 0;
    for (const CliOptionSpec& option : CliOptionTable()) {
        // Its short alias first, or the room for one.
        const std::string line =
            (option.shortName != 0 ? std::string("\n  -") + option.shortName + ", "
                                   : std::string("\n      ")) +
            std::string(option.name);
        SCOPED_TRACE(line);
        const std::size_t at = usage.find(line);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_NE(usage.find("\n  -h, --help              显示本说明\n"), std::string::npos);
    EXPECT_NE(usage.find("\n      --keywords-file 文件\n                          每行一个关键字"),
              std::string::npos);
    EXPECT_NE(usage.find("\n      --min-size 宽x高    宽或高小于此值的图片删除"),
              std::string::npos);
    EXPECT_NE(usage.find("同用时\n                          含以前保存的）\n"), std::string::npos);
    EXPECT_LT(usage.find("建立图片数据集的选项"), usage.find("\n      --keywords-file"));
    EXPECT_GT(usage.find("建立图片数据集的选项"), usage.find("\n  -h, --help"));
    // The exit statuses are part of the usage.
    EXPECT_NE(usage.find("退出状态: 0 "), std::string::npos);
    EXPECT_NE(usage.find("130、143 被 SIGINT、SIGTERM"), std::string::npos);
    EXPECT_EQ(CliUsage(), usage);
}

}  // namespace
