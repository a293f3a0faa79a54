// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/newest_run_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quillmoth/harvest/picture_sets/run_folder.h"
#include "testing/file_tree.h"
#include "testing/wide_text.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

TEST(FindNewestRunTime, PicksTheLatestRealRunFolderOfTheKeyword) {
    const CTestTree tree;
    tree.Folder("猫_20240101120000");
    tree.Folder("猫_20250611093000");
    tree.Folder("猫_2099010112000");     // thirteen digits
    tree.Folder("猫_2099010112000x");    // not digits
    tree.Folder("猫_209901011200000");   // fifteen digits
    tree.Folder("猫猫_20990101120000");  // another keyword
    tree.Folder("elsewhere");
    tree.Link(tree.Path("elsewhere"), "猫_20980101120000");  // a link is no run folder
    tree.File("猫_20970101120000");                          // nor is a file
    tree.Folder("a/b_20230101000000");
    tree.Folder("a/b_20240101000000/b_20990101000000");
    tree.Folder("__/x_20220202020202");  // the keyword ../x
    tree.Folder("q_/__20210101010101");  // the keyword "q\x1B/."
    tree.Folder("linked/c_20200101000000");
    // Runs whose name was taken in the same second: the highest suffix is the newest.
    tree.Folder("d_20230303030303");
    tree.Folder("d_20230303030303_2");
    tree.Folder("d_20230303030303_10");
    tree.Folder("d_20230303030303_x");    // no suffix
    tree.Folder("d_20230303030303_1");    // no run makes it
    tree.Folder("d_20230303030303_011");  // nor this
    tree.Folder("d_20220303030303_99");   // older
    tree.Link(tree.Path("linked"), "via");
    struct Row {
        const char* name;
        std::u16string keyword;
        const char* time;  // "" for none
    };
    const Row rows[] = {
        {"newest of several", u"猫", "20250611093000"},
        {"keyword that nests", u"a/b", "20240101000000"},
        {"dot parts as the run folder names them", u"../x", "20220202020202"},
        {"control characters and dots", u"q\x1B/.", "20210101010101"},
        {"no run folder yet", u"狗", ""},
        {"a link on the way", u"via/c", ""},
        {"the real way to it", u"linked/c", "20200101000000"},
        {"a name taken in the same second", u"d", "20230303030303_10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CStringW> time =
            quillmoth::FindNewestRunTime(CStringW(tree.Wide()), CStringW(row.keyword));
        ASSERT_EQ(time.has_value(), *row.time != 0);
        if (!time) {
            continue;
        }
        EXPECT_EQ(U8(*time), row.time);
        // The run folder named by it is the one that exists.
        const CStringW folder = BuildRunFolder(CStringW(tree.Wide()), CStringW(row.keyword), *time);
        EXPECT_TRUE(std::filesystem::is_directory(U8(folder))) << U8(folder);
    }
}

TEST(FindNewestRunTime, AMissingSaveFolderHasNone) {
    const CTestTree tree;
    EXPECT_FALSE(quillmoth::FindNewestRunTime(CStringW(tree.Wide("missing")), u"猫").has_value());
}

}  // namespace
