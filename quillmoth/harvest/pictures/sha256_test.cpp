// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/tool_run.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Checks the digests against those of the sha256sum tool, over whole files and over pieces fed by
// hand, and checks that unreadable paths give none. The bytes made here come from a seeded
// generator whose sequence the C++ standard fixes, so a failing row fails again with the same
// content.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

TEST(Sha256, AgreesWithSha256sum) {
    const CTestTree tree;
    struct Row {
        const char* name;
        std::string bytes;
    };
    // Lengths about the 64-byte block and the 56-byte room for the length in the last block,
    // and past the 64 KiB read chunk.
    const Row rows[] = {
        {"empty", ""},
        {"abc", "abc"},
        {"55 bytes", std::string(55, 'a')},
        {"56 bytes", std::string(56, 'a')},
        {"63 bytes", RandomBytes(63, 1)},
        {"64 bytes", RandomBytes(64, 2)},
        {"65 bytes", RandomBytes(65, 3)},
        {"zero bytes inside", std::string("a\0b\0\0c", 6)},
        {"one read chunk", RandomBytes(64 * 1024, 4)},
        {"a chunk and a byte", RandomBytes(64 * 1024 + 1, 5)},
        {"three megabytes", RandomBytes(3 * 1024 * 1024 + 17, 6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = tree.Path("picture");
        ASSERT_TRUE(WriteFile(file, row.bytes));
        const std::string expected = Sha256Sum(file);
        // Guards the reference itself: without 64 digits from the tool, the comparisons below
        // would mean nothing.
        ASSERT_EQ(expected.size(), 64u);

        const std::optional<quillmoth::FileDigest> digest = quillmoth::DigestFile(file);
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(quillmoth::Sha256Hex(digest->sha256), expected);
        EXPECT_EQ(digest->bytes, row.bytes.size());

        // Fed in uneven pieces, the digest is the same; after Finish it starts over.
        quillmoth::CSha256 sha256;
        // Finishing an unrelated digest first proves that nothing of it leaks into the next one.
        sha256.Update("left over from before");
        (void)sha256.Finish();
        // Pieces grow 1, 4, 13, 40, 121 and so on, so they straddle block borders. For 65 bytes
        // they start at 0, 1, 5, 18 and 58, and substr cuts the last to the 7 bytes left. The
        // empty row feeds nothing.
        for (std::size_t at = 0, piece = 1; at < row.bytes.size();
             at += piece, piece = piece * 3 + 1) {
            sha256.Update(std::string_view(row.bytes).substr(at, piece));
        }
        EXPECT_EQ(quillmoth::Sha256Hex(sha256.Finish()), expected);
    }
}

TEST(Sha256, UnreadableFilesGiveNoDigest) {
    const CTestTree tree;
    EXPECT_FALSE(quillmoth::DigestFile(tree.Path("missing")).has_value());
    // A folder exists but cannot be read as a file, unlike the missing path above.
    EXPECT_FALSE(quillmoth::DigestFile(tree.Root()).has_value());
}

}  // namespace
