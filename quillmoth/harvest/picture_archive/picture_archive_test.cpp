// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_archive/picture_archive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "quillmoth/harvest/picture_quality/perceptual_hash.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"

namespace {

namespace fs = std::filesystem;
using quillmoth::ArchiveRecord;
using quillmoth::CPictureArchive;

// Digests are 63 letters plus the last digit of the index, so they repeat every ten rows: indexes
// 1 and 11 share one. The row counts as saved unless the caller changes its status.
ArchiveRecord Row(const std::string& run, std::int32_t index, std::uint64_t hash) {
    ArchiveRecord row;
    row.run = run;
    row.keyword = "猫";
    row.engine = "bing";
    row.index = index;
    row.url = "http://p.example/" + std::to_string(index) + ".jpg";
    row.linkKey = row.url;
    row.file = "猫_20260101000000/bing/" + std::to_string(index) + "_x.jpg";
    row.status = quillmoth::kArchiveSavedStatus;
    row.sha256 = std::string(63, 'a') + std::to_string(index % 10);
    row.perceptualHash = hash;
    row.width = 640;
    row.height = 480;
    row.bytes = 1000;
    return row;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
// used here. A failed opening therefore comes back as null, and callers assert on it before use.
std::unique_ptr<CPictureArchive> Opened(const fs::path& path) {
    std::string error;
    auto archive = CPictureArchive::Open(path, &error);
    EXPECT_NE(archive, nullptr) << error;
    return archive;
}

TEST(PictureArchive, KeepsItsRowsAndIdentityAcrossOpenings) {
    const testing_support::CTestTree tree;
    const fs::path path = fs::path(tree.Root()) / "archive.db";
    std::string identity;
    {
        // The inner scope closes this connection before the second opening, so everything checked
        // below was read back from the file.
        auto archive = Opened(path);
        ASSERT_NE(archive, nullptr);
        identity = archive->Identity();
        ASSERT_TRUE(archive->Add(Row("run-1", 1, 0x1111)).has_value());
        // A row that is not saved still counts in RowCount(), but must not make its link count as
        // seen.
        ArchiveRecord failed = Row("run-1", 2, 0x2222);
        failed.status = "failed";
        failed.file.reset();
        ASSERT_TRUE(archive->Add(failed).has_value());
    }
    auto archive = Opened(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->Identity(), identity);
    EXPECT_EQ(identity.size(), 32u);
    EXPECT_EQ(archive->RowCount(), 2);
    EXPECT_TRUE(archive->HasSavedLink("http://p.example/1.jpg"));
    EXPECT_FALSE(archive->HasSavedLink("http://p.example/2.jpg"));  // failed: asked again
    // Its own run's rows are not the archive's to match; another run's are.
    EXPECT_FALSE(archive->SavedWithSha256(std::string(63, 'a') + "1", "run-1").has_value());
    const auto same = archive->SavedWithSha256(std::string(63, 'a') + "1", "run-2");
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->file, "猫_20260101000000/bing/1_x.jpg");
    EXPECT_EQ(same->pixels, 640u * 480u);
    // Text that looks like SQL is only ever a value.
    EXPECT_FALSE(archive->HasSavedLink("' OR 1=1 --"));
}

TEST(PictureArchive, RefusesWhatIsNoArchive) {
    const testing_support::CTestTree tree;
    const fs::path text = fs::path(tree.Root()) / "notes.txt";
    ASSERT_TRUE(testing_support::WriteFile(text, std::string(4096, 'x')));
    const fs::path target = fs::path(tree.Root()) / "real.db";
    const fs::path link = fs::path(tree.Root()) / "link.db";
    // The link dangles, since real.db is never made. An opening that followed it would create
    // real.db, which the last check of this test would notice.
    fs::create_symlink(target, link);
    for (const fs::path& path : {text, link, fs::path(tree.Root()) / "missing" / "a.db"}) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_EQ(CPictureArchive::Open(path, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(fs::exists(target));
}

// The banded look-up finds the nearest saved row a scan finds, other runs' only.
TEST(PictureArchive, FindsTheNearestSavedRowAsAScanDoes) {
    const testing_support::CTestTree tree;
    auto archive = Opened(fs::path(tree.Root()) / "archive.db");
    ASSERT_NE(archive, nullptr);
    // The fixed seed gives the same hashes and probes on every run, so a failing probe number can
    // be reproduced.
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> hashes;
    ASSERT_TRUE(archive->InTransaction([&] {
        for (int i = 0; i < 2000; ++i) {
            // Each odd row is its predecessor with two random bits flipped, which puts pairs at
            // most 2 bits apart. When both draws name the same bit they cancel and the two hashes
            // are equal.
            const std::uint64_t hash =
                i % 2 == 0 || hashes.empty()
                    ? random()
                    : hashes.back() ^ (1ULL << (random() % 64)) ^ (1ULL << (random() % 64));
            hashes.push_back(hash);
            if (!archive->Add(Row(i % 3 == 0 ? "mine" : "other", i, hash))) {
                return false;
            }
        }
        return true;
    }));
    for (int probe = 0; probe < 300; ++probe) {
        // Probes start from every fifth row (0 to 1495, within the 2000) and flip one bit, with
        // every fourth probe also flipping bits 4 to 7. Probe 0 ends 5 bits from row 0; probe 4
        // flips bit 4 twice, so it ends only 3 bits from row 20.
        const std::uint64_t asked = hashes[static_cast<std::size_t>(probe) * 5] ^
                                    (1ULL << (probe % 64)) ^ (probe % 4 == 0 ? 0xF0ULL : 0);
        // One more than the largest distance asked for, so a scan that finds nothing within 6
        // leaves 7 and the look-up must come back empty.
        int best = 7;
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            // Skips the rows added as run "mine" above, which the look-up is told to leave out;
            // the two conditions must stay in step.
            if (i % 3 != 0) {
                best = std::min(best, quillmoth::HashDistance(asked, hashes[i]));
            }
        }
        const auto found = archive->NearestSaved(asked, 6, "mine");
        SCOPED_TRACE(probe);
        ASSERT_EQ(found.has_value(), best <= 6);
        if (found) {
            EXPECT_EQ(found->distance, best);
        }
    }
}

// Two processes claim the same pictures at once, each look-up and row in one transaction: every
// picture is kept by exactly one of them, and neither meets a locked database.
TEST(PictureArchive, TwoProcessesAtOnceKeepEachPictureOnce) {
    const testing_support::CTestTree tree;
    const fs::path path = fs::path(tree.Root()) / "shared.db";
    // Creates the database before the fork and closes it again within this statement, so that no
    // SQLite connection is carried into the children.
    ASSERT_NE(Opened(path), nullptr);
    constexpr int kPictures = 300;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string error;
            auto archive = CPictureArchive::Open(path, &error);
            // A child reports through its exit status alone, since a gtest failure recorded in its
            // own memory would not reach the parent.
            int failures = archive == nullptr ? 1 : 0;
            const std::string run = "process-" + std::to_string(child);
            for (int i = 0; archive != nullptr && i < kPictures; ++i) {
                // Both children compute the same hash for the same i. The multiplier is odd, so
                // the product, wrapping at 64 bits, differs for each i.
                const std::uint64_t hash =
                    0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(i + 1);
                const bool done = archive->InTransaction([&] {
                    // The probe is one bit off the stored hash, so the other child's row is found
                    // as a near match. Finding one still returns true: leaving the picture to the
                    // other process is a success.
                    if (!archive->NearestSaved(hash ^ 1, 6, run)) {
                        return archive->Add(Row(run, i, hash)).has_value();
                    }
                    return true;
                });
                failures += done ? 0 : 1;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto archive = Opened(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->RowCount(), kPictures);
}

}  // namespace
