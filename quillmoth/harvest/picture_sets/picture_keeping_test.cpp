// SPDX-License-Identifier: MIT
// Whether a picture just saved stays, judged on real files by their lengths, their headers and
// their digests (sha256sum the oracle of the digest).

#include "quillmoth/harvest/picture_sets/picture_keeping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/picture_bytes.h"
#include "testing/tool_run.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Judges real files through JudgeSavedPicture and looks at both the verdict and whether the file
// is still on disk. A table of rows covers the limits and the exact reason texts, a second test
// compares the facts read for the manifest with the body written and the sha256sum tool, and a
// series of steps sharing one CRunDedup covers repeated content. Rules sets the limits and the
// dedup flag and leaves every other rule at its default.
PictureSetRules Rules(std::uint32_t width, std::uint32_t height, std::uint64_t bytes,
                      bool dedup = false) {
    PictureSetRules rules;
    rules.minWidth = width;
    rules.minHeight = height;
    rules.minBytes = bytes;
    rules.dedup = dedup;
    return rules;
}

TEST(JudgeSavedPicture, LeastLengthAndSizeFromTheFileAndItsHeader) {
    // The third argument fixes the length of the file in bytes, so a row can vary length and
    // picture size independently.
    const std::string big = PngOfSize(800, 600, 2000);
    const std::string small = PngOfSize(32, 32, 2000);
    // Cut to 20 bytes in the rows below, this PNG ends after its 8-byte signature, 8 bytes of
    // chunk length and type and 4 bytes of width, so the height is missing.
    const std::string natural = PngOfSize(800, 600);
    struct Row {
        const char* name;
        std::string body;
        PictureSetRules rules;
        PictureOutcome outcome;
        std::u16string reason;
    };
    // Only the 20-byte body under 100x100 and 1000 bytes breaks two limits at once; its reason
    // shows which was judged first. The last row passes because 13 bytes of HTML meet a least
    // length of 5 and nothing asks what the file contains.
    const Row rows[] = {
        {"large and long enough", big, Rules(640, 480, 1000), PictureOutcome::kSaved, u""},
        {"exactly the least", PngOfSize(640, 480, 1000), Rules(640, 480, 1000),
         PictureOutcome::kSaved, u""},
        {"one byte short", PngOfSize(640, 480, 999), Rules(0, 0, 1000), PictureOutcome::kTooSmall,
         u"大小 999 字节，小于 1000 字节"},
        {"the length is judged first", natural.substr(0, 20), Rules(100, 100, 1000),
         PictureOutcome::kTooSmall, u"大小 20 字节，小于 1000 字节"},
        {"too narrow", small, Rules(100, 0, 0), PictureOutcome::kTooSmall,
         u"尺寸 32x32，小于 100x0"},
        {"too low", PngOfSize(800, 50, 2000), Rules(0, 100, 0), PictureOutcome::kTooSmall,
         u"尺寸 800x50，小于 0x100"},
        {"a size not read keeps it", SvgPicture(), Rules(4000, 4000, 0), PictureOutcome::kSaved,
         u""},
        {"a header cut short", natural.substr(0, 20), Rules(1, 1, 0), PictureOutcome::kTooSmall,
         u"图片头中读不出尺寸"},
        {"a header of size zero", PngOfSize(0, 10, 100), Rules(1, 1, 0), PictureOutcome::kTooSmall,
         u"图片头中读不出尺寸"},
        {"no picture at all", "<html></html>", Rules(1, 1, 0), PictureOutcome::kTooSmall,
         u"图片头中读不出尺寸"},
        {"a length alone asks no header", "<html></html>", Rules(0, 0, 5), PictureOutcome::kSaved,
         u""},
    };
    const CTestTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = tree.Path("picture.png");
        ASSERT_TRUE(WriteFile(file, row.body));
        // A rule that NeedsJudging overlooked would fail here, even where JudgeSavedPicture itself
        // applies it correctly.
        ASSERT_TRUE(NeedsJudging(row.rules));
        // No row sets dedup, so no CRunDedup is needed.
        const KeepingVerdict verdict = JudgeSavedPicture(file, row.rules, nullptr);
        EXPECT_EQ(verdict.outcome, row.outcome);
        EXPECT_EQ(U8(verdict.reason), U8(row.reason));
        // What is not kept is removed again.
        EXPECT_EQ(fs::exists(file), row.outcome == PictureOutcome::kSaved);
        // Only what a rule needed was read.
        EXPECT_FALSE(verdict.facts.sha256.has_value());
        // The header is read exactly when a least width or height is set: Rules(0, 0, 1000) must
        // leave it empty.
        EXPECT_EQ(verdict.facts.header.has_value(), row.rules.HasMinimumSize());
        // Every row uses the same path, so a picture that was kept is cleared away before the next
        // row.
        fs::remove(file);
    }
}

TEST(JudgeSavedPicture, TheManifestGetsLengthDigestSizeAndType) {
    const CTestTree tree;
    const fs::path file = tree.Path("picture.png");
    const std::string body = PngOfSize(320, 200, 5000);
    ASSERT_TRUE(WriteFile(file, body));
    const PictureSetRules none;
    EXPECT_FALSE(NeedsJudging(none)) << "a run without rules keeps every picture as is";
    PictureSetRules manifest;
    manifest.manifest = true;
    ASSERT_TRUE(NeedsJudging(manifest));
    const KeepingVerdict verdict = JudgeSavedPicture(file, manifest, nullptr);
    EXPECT_EQ(verdict.outcome, PictureOutcome::kSaved);
    // Comparing the optional with a plain value also fails when the length was never read.
    EXPECT_EQ(verdict.facts.bytes, body.size());
    ASSERT_TRUE(verdict.facts.sha256.has_value());
    const std::string sum = Sha256Sum(file);
    // A SHA-256 digest is 32 bytes, so 64 hex digits; any other length stops the test here instead
    // of showing up as a wrong digest below.
    ASSERT_EQ(sum.size(), 64u) << "sha256sum did not run";
    EXPECT_EQ(Sha256Hex(*verdict.facts.sha256), sum);
    // No least size is set in these rules, so the header can only have been read for the manifest.
    ASSERT_TRUE(verdict.facts.header.has_value());
    EXPECT_EQ(verdict.facts.header->width, 320u);
    EXPECT_EQ(verdict.facts.header->height, 200u);
    EXPECT_EQ(verdict.facts.header->type, PICTURE_PNG);
    EXPECT_TRUE(fs::exists(file));

    // A picture that cannot be read back is not vouched for.
    const KeepingVerdict missing = JudgeSavedPicture(tree.Path("gone.png"), manifest, nullptr);
    // The digest of a file that does not exist cannot be taken, so the reading comes back
    // unreadable and is judged kFailed with a system reason.
    EXPECT_EQ(missing.outcome, PictureOutcome::kFailed);
    EXPECT_FALSE(missing.reason.IsEmpty());
}

TEST(JudgeSavedPicture, TheSameContentIsKeptOnceAndASmallOneClaimsNothing) {
    const CTestTree tree;
    // Shared by all the steps, as the claims made in one step decide the next.
    CRunDedup dedup;
    const PictureSetRules rules = Rules(100, 100, 0, true);
    struct Step {
        const char* name;
        std::string body;
        PictureOutcome outcome;
    };
    // The order matters. Both 10x10 pictures fail the least size of 100x100 before their digest is
    // claimed, so the second is no duplicate. The first 200x200 picture claims its digest and the
    // second is refused; at 501 bytes the content differs, so the digest is new although the size
    // in pixels is the same.
    const Step steps[] = {
        {"a small picture", PngOfSize(10, 10, 500), PictureOutcome::kTooSmall},
        {"the same small picture: too small, no duplicate", PngOfSize(10, 10, 500),
         PictureOutcome::kTooSmall},
        {"a picture", PngOfSize(200, 200, 500), PictureOutcome::kSaved},
        {"the same bytes again", PngOfSize(200, 200, 500), PictureOutcome::kDuplicate},
        {"one byte more", PngOfSize(200, 200, 501), PictureOutcome::kSaved},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step gets a name of its own, so the duplicate can only be recognised by its
        // content, and removing it leaves the earlier copy alone.
        const fs::path file = tree.Path(std::to_string(++number) + "_p.png");
        ASSERT_TRUE(WriteFile(file, step.body));
        const KeepingVerdict verdict = JudgeSavedPicture(file, rules, &dedup);
        EXPECT_EQ(verdict.outcome, step.outcome);
        EXPECT_EQ(fs::exists(file), step.outcome == PictureOutcome::kSaved);
        if (step.outcome == PictureOutcome::kDuplicate) {
            EXPECT_EQ(U8(verdict.reason), U8(kSameContentReason));
        }
    }
}

}  // namespace
