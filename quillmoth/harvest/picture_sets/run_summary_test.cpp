// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/tool_run.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

namespace fs = std::filesystem;
using quillmoth::CrawlEnd;

TEST(RunSummary, OtherReadersSeeEveryEngineThatRan) {
    quillmoth::RunSummary summary;
    summary.keyword = "树莓派 \x1B[2J";
    summary.engines[SEARCH_ENGINE_BAIDU] = {true, 3, 90, 80, 4, 5, 1, CrawlEnd::kDry};
    summary.engines[SEARCH_ENGINE_SOGOU] = {true, 1, 0, 0, 0, 0, 0, CrawlEnd::kUnreachable};
    summary.engines[SEARCH_ENGINE_360] = {true, 7, 210, 100, 0, 0, 0, CrawlEnd::kMax};
    const CTestTree tree;
    ASSERT_FALSE(quillmoth::WriteRunSummary(tree.Root(), summary));
    // Python's json module as the reader; the keys in their order, the values as it sees them.
    const ToolResult read =
        RunTool({"python3", "-c",
                 "import json, sys\n"
                 "summary = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                 "print(ascii(summary['keyword']))\n"
                 "for engine, counts in summary['engines'].items():\n"
                 "    print(engine, ','.join(f'{k}={v}' for k, v in counts.items()))\n",
                 tree.Path(quillmoth::kSummaryFileName)});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "'\\u6811\\u8393\\u6d3e \\x1b[2J'\n"
              "baidu pages_fetched=3,links_found=90,saved=80,failed=4,duplicates=5,too_small=1,"
              "opted_out=0,end=dry\n"
              "sogou pages_fetched=1,links_found=0,saved=0,failed=0,duplicates=0,too_small=0,"
              "opted_out=0,end=unreachable\n"
              "360 pages_fetched=7,links_found=210,saved=100,failed=0,duplicates=0,too_small=0,"
              "opted_out=0,end=max\n");
    // Only the summary is left: no temporary beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(tree.Root())) {
        EXPECT_EQ(entry.path().filename(), quillmoth::kSummaryFileName);
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(RunSummary, EveryEndHasItsName) {
    struct Row {
        CrawlEnd end;
        const char* name;
    };
    const Row rows[] = {{CrawlEnd::kMax, "max"},         {CrawlEnd::kDry, "dry"},
                        {CrawlEnd::kRefused, "refused"}, {CrawlEnd::kUnreachable, "unreachable"},
                        {CrawlEnd::kFolder, "folder"},   {CrawlEnd::kStopped, "stopped"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        quillmoth::RunSummary summary;
        summary.engines[SEARCH_ENGINE_BING] = {true, 0, 0, 0, 0, 0, 0, row.end};
        EXPECT_NE(
            quillmoth::RunSummaryJson(summary).find(std::string("\"end\": \"") + row.name + "\""),
            std::string::npos);
    }
}

TEST(RunSummary, AFolderThatCannotTakeItSaysWhyAndKeepsTheOldOne) {
    const CTestTree tree;
    quillmoth::RunSummary summary;
    summary.keyword = "a";
    EXPECT_EQ(quillmoth::WriteRunSummary(tree.Path("missing"), summary),
              std::errc::no_such_file_or_directory);
    ASSERT_FALSE(quillmoth::WriteRunSummary(tree.Root(), summary));
    const std::string first = ReadFile(tree.Path(quillmoth::kSummaryFileName));
    // The summary's name taken by a folder: the write fails and leaves nothing of its own.
    tree.Folder("blocked/" + std::string(quillmoth::kSummaryFileName));
    EXPECT_TRUE(quillmoth::WriteRunSummary(tree.Path("blocked"), summary));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(tree.Path("blocked"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(ReadFile(tree.Path(quillmoth::kSummaryFileName)), first);
}

TEST(RunSummary, LinksAtItsNamesAreNeverWrittenThrough) {
    const CTestTree tree;
    ASSERT_TRUE(WriteFile(tree.Path("victim"), "someone's"));
    tree.Folder("run");
    // The old fixed temporary and the summary itself, both links to another file.
    tree.Link(tree.Path("victim"), "run/.summary.json.part");
    tree.Link(tree.Path("victim"), std::string("run/") + quillmoth::kSummaryFileName);
    quillmoth::RunSummary summary;
    summary.keyword = "a";
    summary.folder = "a_20200101000000_2";
    ASSERT_FALSE(quillmoth::WriteRunSummary(tree.Path("run"), summary));
    EXPECT_EQ(ReadFile(tree.Path("victim")), "someone's");
    const fs::path written = fs::path(tree.Path("run")) / quillmoth::kSummaryFileName;
    EXPECT_FALSE(fs::is_symlink(written));
    EXPECT_EQ(ReadFile(written), quillmoth::RunSummaryJson(summary) + "\n");
    EXPECT_NE(ReadFile(written).find("\"folder\": \"a_20200101000000_2\""), std::string::npos);
}

}  // namespace
