// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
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
        bool checkEngines = false;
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
        {"check of the engines",
         {"--check-engines", "--engines", "sogou"},
         CliParse::Ok,
         "树莓派",
         "/desk",
         {false, false, true, false},
         false,
         std::nullopt,
         true},
        {"the check takes no value", {"--check-engines=yes"}, CliParse::Usage, "", "", {}, false},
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
        EXPECT_EQ(options.checkEngines, row.checkEngines);
    }
}

TEST(ParseCliOptions, ShortOptionsAreTheirLongOnes) {
    CliOptions shortly;
    CliOptions longly;
    ASSERT_EQ(
        ParseCliOptions({"-k", "猫", "-d", "/tmp/p", "-e", "bing,360", "-n", "5", "-q", "-V", "-h"},
                        &shortly),
        CliParse::Ok);
    ASSERT_EQ(ParseCliOptions({"--keyword", "猫", "--dir", "/tmp/p", "--engines", "bing,360",
                               "--max", "5", "--quiet", "--version", "--help"},
                              &longly),
              CliParse::Ok);
    for (const CliOptions* options : {&shortly, &longly}) {
        EXPECT_EQ(U8(options->keyword), "猫");
        EXPECT_EQ(U8(options->folder), "/tmp/p");
        EXPECT_EQ(std::vector<bool>(std::begin(options->engines), std::end(options->engines)),
                  (std::vector<bool>{false, true, false, true}));
        EXPECT_EQ(options->maxPictures, 5);
        EXPECT_TRUE(options->quiet);
        EXPECT_TRUE(options->version);
        EXPECT_TRUE(options->help);
    }
    // A short option is one letter after one dash: no bundles, no "=".
    CliOptions options;
    EXPECT_EQ(ParseCliOptions({"-qV"}, &options), CliParse::Usage);
    EXPECT_EQ(ParseCliOptions({"-n=5"}, &options), CliParse::Usage);
}

TEST(ParseCliOptions, AKeywordsFileMayBeStandardInputAndADryRunIsAFlag) {
    CliOptions options;
    ASSERT_EQ(ParseCliOptions({"--keywords-file", "-", "--dry-run"}, &options), CliParse::Ok);
    EXPECT_EQ(options.keywordsFile, "-");
    EXPECT_TRUE(options.dryRun);
    EXPECT_FALSE(options.manifest);
}

TEST(ParseCliOptions, OptionsForPictureSets) {
    using std::chrono::milliseconds;
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const CliOptions&)> check;
    };
    const Row rows[] = {
        {"none given: the dialog's run",
         {},
         [](const CliOptions& o) {
             EXPECT_FALSE(o.keywordsFile || o.shard || o.maxPictures);
             EXPECT_EQ(o.minWidth + o.minHeight, 0u);
             EXPECT_EQ(o.minBytes, 0u);
             EXPECT_FALSE(o.dedup || o.manifest || o.resume || o.quiet);
             EXPECT_EQ(o.retries, 0);
             EXPECT_EQ(o.hostDelay, milliseconds(0));
             EXPECT_FALSE(o.parallel);  // the setting's, or 32
             EXPECT_FALSE(o.verify || o.nearDistance || o.archive || o.ignoreOptOut ||
                          o.exportFormat);
             EXPECT_TRUE(o.mergeArchives.empty());
         }},
        {"the data-set checks",
         {"--verify", "--near-dedup", "--archive", "档案.db", "--ignore-opt-out"},
         [](const CliOptions& o) {
             EXPECT_TRUE(o.verify && o.ignoreOptOut);
             EXPECT_EQ(o.nearDistance.value_or(-1), 6);
             EXPECT_EQ(o.archive.value_or(""), "档案.db");
         }},
        {"a near distance given",
         {"--near-dedup=0", "--near-dedup=16"},
         [](const CliOptions& o) { EXPECT_EQ(o.nearDistance.value_or(-1), 16); }},
        {"archives to merge, up to the next option",
         {"--merge-archive", "a.db", "b b.db", "c.db", "--archive", "all.db"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.mergeArchives, (std::vector<std::string>{"a.db", "b b.db", "c.db"}));
             EXPECT_EQ(o.archive.value_or(""), "all.db");
         }},
        {"an export",
         {"--export-manifest", "csv", "--dir", "/data"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.exportFormat, quillmoth::ExportFormat::kCsv);
             EXPECT_EQ(U8(o.folder), "/data");
         }},
        {"every one",
         {"--keywords-file", "词.txt", "--shard", "2/5", "--max", "100", "--min-size", "640x480",
          "--min-bytes", "10240", "--dedup", "--manifest", "--retries", "3", "--host-delay", "250",
          "--quiet"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.keywordsFile.value_or(""), "词.txt");
             ASSERT_TRUE(o.shard.has_value());
             EXPECT_EQ(o.shard->part, 2);
             EXPECT_EQ(o.shard->parts, 5);
             EXPECT_EQ(o.maxPictures.value_or(0), 100);
             EXPECT_EQ(o.minWidth, 640u);
             EXPECT_EQ(o.minHeight, 480u);
             EXPECT_EQ(o.minBytes, 10240u);
             EXPECT_TRUE(o.dedup && o.manifest && o.quiet);
             EXPECT_FALSE(o.resume);
             EXPECT_EQ(o.retries, 3);
             EXPECT_EQ(o.hostDelay, milliseconds(250));
         }},
        {"equals form and the largest values",
         {"--max=2147483647", "--min-size=2147483647X1", "--min-bytes=18446744073709551615",
          "--retries=100", "--host-delay=3600000"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.maxPictures.value_or(0), 2147483647);
             EXPECT_EQ(o.minWidth, 2147483647u);
             EXPECT_EQ(o.minHeight, 1u);
             EXPECT_EQ(o.minBytes, 18446744073709551615u);
             EXPECT_EQ(o.retries, 100);
             EXPECT_EQ(o.hostDelay, milliseconds(3600000));
         }},
        {"a least height only",
         {"--min-size", "0x300"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.minWidth, 0u);
             EXPECT_EQ(o.minHeight, 300u);
         }},
        {"resume writes on in the manifest",
         {"--resume"},
         [](const CliOptions& o) { EXPECT_TRUE(o.resume && o.manifest); }},
        {"the later value wins",
         {"--max", "5", "--max", "7"},
         [](const CliOptions& o) { EXPECT_EQ(o.maxPictures.value_or(0), 7); }},
        {"pictures in flight, from one to the most",
         {"--parallel", "1", "--parallel=64"},
         [](const CliOptions& o) { EXPECT_EQ(o.parallel.value_or(0), 64); }},
        {"one picture at a time",
         {"--parallel", "1"},
         [](const CliOptions& o) { EXPECT_EQ(o.parallel.value_or(0), 1); }},
        {"the dialog's options stay as given",
         {"--engines", "bing", "--dedup", "--dir", "/x"},
         [](const CliOptions& o) {
             EXPECT_EQ(U8(o.folder), "/x");
             EXPECT_TRUE(o.engines[SEARCH_ENGINE_BING]);
             EXPECT_FALSE(o.engines[SEARCH_ENGINE_BAIDU]);
             EXPECT_EQ(U8(o.keyword), "树莓派");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliOptions options;
        std::string error = "untouched";
        ASSERT_EQ(ParseCliOptions(row.arguments, &options, &error), CliParse::Ok);
        EXPECT_EQ(error, "untouched");
        row.check(options);
    }
}

TEST(ParseCliOptions, RefusalsSayWhat) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        CliParse parse;
        const char* error;  // for Invalid
    };
    const Row rows[] = {
        {"max of zero",
         {"--max", "0"},
         CliParse::Invalid,
         "--max 的值无效：0（应为 1 到 2147483647 的整数）"},
        {"max past 32 bits",
         {"--max", "2147483648"},
         CliParse::Invalid,
         "--max 的值无效：2147483648（应为 1 到 2147483647 的整数）"},
        {"max with a sign",
         {"--max=+5"},
         CliParse::Invalid,
         "--max 的值无效：+5（应为 1 到 2147483647 的整数）"},
        {"max in words",
         {"--max", "ten"},
         CliParse::Invalid,
         "--max 的值无效：ten（应为 1 到 2147483647 的整数）"},
        {"size without its x",
         {"--min-size", "640"},
         CliParse::Invalid,
         "--min-size 的值无效：640（应为宽x高，例如 640x480）"},
        {"size without a height",
         {"--min-size", "640x"},
         CliParse::Invalid,
         "--min-size 的值无效：640x（应为宽x高，例如 640x480）"},
        {"size with blanks",
         {"--min-size", "640 x 480"},
         CliParse::Invalid,
         "--min-size 的值无效：640 x 480（应为宽x高，例如 640x480）"},
        {"size with control characters",
         {"--min-size", "1x[2J"},
         CliParse::Invalid,
         "--min-size 的值无效：1x\\x1B[2J（应为宽x高，例如 640x480）"},
        {"bytes past 64 bits",
         {"--min-bytes", "18446744073709551616"},
         CliParse::Invalid,
         "--min-bytes 的值无效：18446744073709551616（应为字节数（整数））"},
        {"no picture in flight",
         {"--parallel", "0"},
         CliParse::Invalid,
         "--parallel 的值无效：0（应为 1 到 64 的整数）"},
        {"more in flight than the most",
         {"--parallel", "65"},
         CliParse::Invalid,
         "--parallel 的值无效：65（应为 1 到 64 的整数）"},
        {"negative retries",
         {"--retries", "-1"},
         CliParse::Invalid,
         "--retries 的值无效：-1（应为 0 到 100 的整数）"},
        {"too many retries",
         {"--retries", "101"},
         CliParse::Invalid,
         "--retries 的值无效：101（应为 0 到 100 的整数）"},
        {"delay past an hour",
         {"--host-delay", "3600001"},
         CliParse::Invalid,
         "--host-delay 的值无效：3600001（应为 0 到 3600000 的毫秒数）"},
        {"delay in seconds",
         {"--host-delay", "1.5"},
         CliParse::Invalid,
         "--host-delay 的值无效：1.5（应为 0 到 3600000 的毫秒数）"},
        {"shard of zero",
         {"--keywords-file", "k", "--shard", "0/3"},
         CliParse::Invalid,
         "--shard 的值无效：0/3（应为 K/N，1 ≤ K ≤ N ≤ 1000000）"},
        {"shard beyond its count",
         {"--keywords-file", "k", "--shard", "4/3"},
         CliParse::Invalid,
         "--shard 的值无效：4/3（应为 K/N，1 ≤ K ≤ N ≤ 1000000）"},
        {"shard without a keywords file",
         {"--shard", "1/2"},
         CliParse::Invalid,
         "--shard 只能与 --keywords-file 一起用"},
        {"a keyword and a keywords file",
         {"--keyword", "猫", "--keywords-file", "k"},
         CliParse::Invalid,
         "--keyword 与 --keywords-file 只能用其一"},
        {"an empty keywords file name",
         {"--keywords-file="},
         CliParse::Invalid,
         "--keywords-file 需要文件名"},
        {"a dry run that would write a manifest",
         {"--dry-run", "--resume"},
         CliParse::Invalid,
         "--dry-run 不写任何文件，不能与 --manifest 或 --resume 同用"},
        // The usage's refusals name what is wrong as well.
        {"a flag with a value", {"--dedup=yes"}, CliParse::Usage, "--dedup 不带值"},
        {"a value option without its value", {"--max"}, CliParse::Usage, "--max 缺少值（N）"},
        {"a short option without its value", {"-d"}, CliParse::Usage, "-d 缺少值（文件夹）"},
        {"an option misspelt", {"--max-pictures", "5"}, CliParse::Usage, "未知选项 --max-pictures"},
        {"an unknown short option", {"-x"}, CliParse::Usage, "未知选项 -x"},
        {"a word that is no option", {"cat"}, CliParse::Usage, "多余的参数 cat"},
        {"an unknown option with control characters",
         {"--\x1B[2J"},
         CliParse::Usage,
         "未知选项 --\\x1B[2J"},
        {"an unknown engine",
         {"-e", "baidu,google"},
         CliParse::Usage,
         "--engines 的值无效：baidu,google（应为逗号分隔的 baidu、bing、sogou、360）"},
        {"an unknown API",
         {"--engine-api=new"},
         CliParse::Usage,
         "--engine-api 的值无效：new（应为 classic、current 或 auto）"},
        {"a near distance past 16",
         {"--near-dedup=17"},
         CliParse::Invalid,
         "--near-dedup 的值无效：17（应为 0 到 16 的整数）"},
        {"a near distance as the next argument",
         {"--near-dedup", "6"},
         CliParse::Usage,
         "多余的参数 6"},
        {"an export of another format",
         {"--export-manifest", "parquet"},
         CliParse::Invalid,
         "--export-manifest 的值无效：parquet（应为 jsonl 或 csv）"},
        {"a merge without its target",
         {"--merge-archive", "a.db"},
         CliParse::Invalid,
         "--merge-archive 需要 --archive 给出合并到的档案"},
        {"a merge and an export",
         {"--merge-archive", "a.db", "--archive", "t.db", "--export-manifest", "csv"},
         CliParse::Invalid,
         "--merge-archive 与 --export-manifest 只能用其一"},
        {"a merge of nothing", {"--merge-archive", "--archive", "t.db"}, CliParse::Usage, ""},
        {"an empty archive name", {"--archive="}, CliParse::Invalid, "--archive 需要文件名"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliOptions options;
        std::string error;
        ASSERT_EQ(ParseCliOptions(row.arguments, &options, &error), row.parse);
        EXPECT_EQ(error, row.error);
    }
}

TEST(CliUsage, NamesEveryOption) {
    const std::string usage = CliUsage();
    for (const char* option : {"--keyword",
                               "--dir",
                               "--engines",
                               "--engine-api",
                               "--check-engines",
                               "--help",
                               "baidu,bing,sogou,360",
                               "classic",
                               "current",
                               "auto",
                               "QUILLMOTH_ENGINE_API",
                               "--keywords-file",
                               "--shard",
                               "--max",
                               "--min-size",
                               "--min-bytes",
                               "--dedup",
                               "--manifest",
                               "--resume",
                               "--retries",
                               "--host-delay",
                               "--quiet",
                               "--parallel"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(usage.find(option), std::string::npos);
    }
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
