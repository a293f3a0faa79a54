// SPDX-License-Identifier: MIT
// Where a run that goes on from an earlier one takes up: the keyword's newest run folder, its
// manifest, and the numbers used there by records and by files alike.

#include "quillmoth/harvest/picture_sets/run_resumption.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

ManifestRecord Record(ENUM_SEARCH_ENGINE engine, std::int32_t index, PictureOutcome status,
                      const std::string& url) {
    ManifestRecord record;
    record.engine = engine;
    record.page = 1;
    record.index = index;
    record.url = url;
    record.status = status;
    return record;
}

TEST(FindResumption, TheNewestRunFolderItsRecordsAndTheNumbersUsed) {
    const CTestTree tree;
    tree.Folder("猫_20240101000000");
    const std::string run = "猫_20250101000000";
    tree.Folder(run);
    ASSERT_TRUE(WriteFile(
        tree.Path(run + "/manifest.jsonl"),
        ManifestLine(Record(SEARCH_ENGINE_BAIDU, 1, PictureOutcome::kSaved, "http://a/1")) + "\n" +
            ManifestLine(Record(SEARCH_ENGINE_BAIDU, 4, PictureOutcome::kFailed, "http://a/4")) +
            "\n" +
            ManifestLine(Record(SEARCH_ENGINE_360, 2, PictureOutcome::kSaved, "http://q/2")) +
            "\n"));
    tree.File(run + "/百度/1_a.jpg");
    tree.File(run + "/百度/7_b.jpg");  // saved just before a kill, its record never written
    tree.File(run + "/360/2_c.jpg");
    tree.File(run + "/360/x_12.jpg");  // no number of ours
    tree.File(run + "/360/13.jpg");
    tree.File(run + "/必应/0_zero.jpg");
    RunResumption resumption;
    ASSERT_EQ(FindResumption(CStringW(tree.Wide()), u"猫", &resumption), ResumeFinding::kResumed);
    EXPECT_EQ(U8(resumption.time), "20250101000000");
    EXPECT_EQ(resumption.earlier.savedUrls, (std::vector<std::string>{"http://a/1", "http://q/2"}));
    EXPECT_EQ(resumption.earlier.savedCount[SEARCH_ENGINE_BAIDU], 1);
    EXPECT_EQ(resumption.earlier.savedCount[SEARCH_ENGINE_360], 1);
    EXPECT_EQ(resumption.numberBase[SEARCH_ENGINE_BAIDU], 7);
    EXPECT_EQ(resumption.numberBase[SEARCH_ENGINE_BING], 0);
    EXPECT_EQ(resumption.numberBase[SEARCH_ENGINE_SOGOU], 0);
    EXPECT_EQ(resumption.numberBase[SEARCH_ENGINE_360], 2);
}

TEST(FindResumption, WhatCannotBeGoneOnFrom) {
    const CTestTree tree;
    tree.Folder("狗_20250101000000/百度");
    tree.Folder("鸟_20250101000000");
    ASSERT_TRUE(WriteFile(tree.Path("鸟_20250101000000/manifest.jsonl"), "{\"oops\n{}\n"));
    struct Row {
        const char* name;
        std::u16string keyword;
        ResumeFinding finding;
        const char* time;
        std::size_t badLine;
    };
    const Row rows[] = {
        {"no run yet", u"鱼", ResumeFinding::kNoRunYet, "", 0},
        {"no manifest", u"狗", ResumeFinding::kNoManifest, "20250101000000", 0},
        {"a damaged manifest", u"鸟", ResumeFinding::kCorrupt, "20250101000000", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunResumption resumption;
        std::size_t badLine = 0;
        EXPECT_EQ(
            FindResumption(CStringW(tree.Wide()), CStringW(row.keyword), &resumption, &badLine),
            row.finding);
        EXPECT_EQ(U8(resumption.time), row.time);
        EXPECT_EQ(badLine, row.badLine);
    }
}

}  // namespace
