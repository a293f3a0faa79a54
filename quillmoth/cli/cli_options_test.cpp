#include "quillmoth/cli/cli_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

TEST(ParseCliOptions, OptionsAndDefaults) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        CliParse parse;
        const char* keyword;
        const char* folder;
        bool engines[SEARCH_ENGINE_COUNT];
        bool help;
        std::optional<ENUM_ENGINE_API> api = std::nullopt;
    };
    const Row rows[] = {
        {"defaults", {}, CliParse::Ok, "树莓派", "/desk", {true, true, true, true}, false},
        {"all options",
         {"--keyword", "猫", "--dir", "/tmp/p", "--engines", "bing,360"},
         CliParse::Ok,
         "猫",
         "/tmp/p",
         {false, true, false, true},
         false},
        {"equals form",
         {"--keyword=a b", "--engines=sogou"},
         CliParse::Ok,
         "a b",
         "/desk",
         {false, false, true, false},
         false},
        {"empty keyword is parsed",
         {"--keyword", ""},
         CliParse::Ok,
         "",
         "/desk",
         {true, true, true, true},
         false},
        {"empty engine list ticks none",
         {"--engines", ""},
         CliParse::Ok,
         "树莓派",
         "/desk",
         {false, false, false, false},
         false},
        {"help", {"--help"}, CliParse::Ok, "树莓派", "/desk", {true, true, true, true}, true},
        {"classic requests",
         {"--engine-api", "classic"},
         CliParse::Ok,
         "树莓派",
         "/desk",
         {true, true, true, true},
         false,
         ENGINE_API_CLASSIC},
        {"today's requests",
         {"--engine-api=current", "--engines", "bing"},
         CliParse::Ok,
         "树莓派",
         "/desk",
         {false, true, false, false},
         false,
         ENGINE_API_CURRENT},
        {"the last API given holds",
         {"--engine-api", "current", "--engine-api", "auto"},
         CliParse::Ok,
         "树莓派",
         "/desk",
         {true, true, true, true},
         false,
         ENGINE_API_AUTO},
        {"unknown API", {"--engine-api", "new"}, CliParse::Usage, "", "", {}, false},
        {"API names are exact", {"--engine-api", "Auto"}, CliParse::Usage, "", "", {}, false},
        {"API without a value", {"--engine-api"}, CliParse::Usage, "", "", {}, false},
        {"unknown option", {"--verbose"}, CliParse::Usage, "", "", {}, false},
        {"positional argument", {"cat"}, CliParse::Usage, "", "", {}, false},
        {"missing value", {"--dir"}, CliParse::Usage, "", "", {}, false},
        {"unknown engine", {"--engines", "baidu,google"}, CliParse::Usage, "", "", {}, false},
        {"engine names are exact", {"--engines", "Baidu"}, CliParse::Usage, "", "", {}, false},
        {"trailing comma", {"--engines", "baidu,"}, CliParse::Usage, "", "", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliOptions options;
        options.folder = u"/desk";
        ASSERT_EQ(ParseCliOptions(row.arguments, &options), row.parse);
        if (row.parse != CliParse::Ok) {
            continue;
        }
        EXPECT_EQ(U8(options.keyword), row.keyword);
        EXPECT_EQ(U8(options.folder), row.folder);
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            EXPECT_EQ(options.engines[engine], row.engines[engine]) << engine;
        }
        EXPECT_EQ(options.help, row.help);
        EXPECT_EQ(options.engineApi, row.api);
    }
}

TEST(CliUsage, NamesEveryOption) {
    const std::string usage = CliUsage();
    for (const char* option :
         {"--keyword", "--dir", "--engines", "--engine-api", "--help", "baidu,bing,sogou,360",
          "classic", "current", "auto", "QUILLMOTH_ENGINE_API"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(usage.find(option), std::string::npos);
    }
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
