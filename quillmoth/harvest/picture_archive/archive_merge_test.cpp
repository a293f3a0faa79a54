// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_archive/archive_merge.h"

#include <gtest/gtest.h>

#include "testing/file_contents.h"
#include "testing/file_tree.h"

namespace {

namespace fs = std::filesystem;
using quillmoth::ArchiveRecord;
using quillmoth::CPictureArchive;

ArchiveRecord Saved(const std::string& file, std::int32_t index, std::uint64_t hash) {
    ArchiveRecord row;
    row.run = "run-" + file;
    row.keyword = "银杏";
    row.engine = "baidu";
    row.index = index;
    row.url = "http://p.example/" + file;
    row.linkKey = row.url;
    row.file = file;
    row.status = quillmoth::kArchiveSavedStatus;
    row.perceptualHash = hash;
    return row;
}

std::unique_ptr<CPictureArchive> Made(const fs::path& path,
                                      const std::vector<ArchiveRecord>& rows) {
    std::string error;
    auto archive = CPictureArchive::Open(path, &error);
    EXPECT_NE(archive, nullptr) << error;
    for (const ArchiveRecord& row : rows) {
        EXPECT_TRUE(archive->Add(row).has_value());
    }
    return archive;
}

// The archives of two machines: one picture each machine kept of the same scene (3 bits
// apart), one picture kept twice by one machine (its own run decided that), and others apart.
TEST(MergeArchives, AddsEveryRowOnceAndListsTheNearDuplicatesAcrossArchives) {
    const testing_support::CTestTree tree;
    const fs::path root(tree.Root());
    const std::uint64_t scene = 0x0F0F0F0F12345678ULL;
    (void)Made(root / "a.db", {Saved("a/1.jpg", 1, scene), Saved("a/2.jpg", 2, ~scene),
                               Saved("a/3.jpg", 3, 0x5555555555555555ULL),
                               Saved("a/4.jpg", 4, 0x5555555555555554ULL)});
    (void)Made(root / "b.db", {Saved("b/1.jpg", 1, scene ^ 0x7), Saved("b/2.jpg", 2, 0xAAAA)});
    auto target = Made(root / "all.db", {});
    quillmoth::ArchiveMergeReport report;
    std::string error;
    ASSERT_TRUE(quillmoth::MergeArchives(*target, {root / "a.db", root / "b.db"}, &report, &error))
        << error;
    EXPECT_EQ(report.rowsAdded, 6);
    EXPECT_EQ(target->RowCount(), 6);
    const auto near = quillmoth::CrossArchiveNearDuplicates(*target, 6);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].distance, 3);
    EXPECT_EQ(near[0].earlierFile, "a/1.jpg");
    EXPECT_EQ(near[0].laterFile, "b/1.jpg");

    // Merging the same archive again adds nothing.
    quillmoth::ArchiveMergeReport again;
    ASSERT_TRUE(quillmoth::MergeArchives(*target, {root / "b.db"}, &again, &error)) << error;
    EXPECT_EQ(again.rowsAdded, 0);
    EXPECT_EQ(target->RowCount(), 6);
}

TEST(MergeArchives, RefusesASourceThatIsNoArchive) {
    const testing_support::CTestTree tree;
    const fs::path root(tree.Root());
    ASSERT_TRUE(testing_support::WriteFile(root / "junk.db", "not a database at all"));
    auto target = Made(root / "all.db", {});
    for (const fs::path& source : {root / "junk.db", root / "missing.db"}) {
        SCOPED_TRACE(source.string());
        quillmoth::ArchiveMergeReport report;
        std::string error;
        EXPECT_FALSE(quillmoth::MergeArchives(*target, {source}, &report, &error));
        EXPECT_NE(error.find(source.filename().string()), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(root / "missing.db"));
}

}  // namespace
