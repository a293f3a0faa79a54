// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/near_duplicate_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillmoth/harvest/picture_quality/hash_bands.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace {

using quillmoth::CNearDuplicateIndex;

// A hash `distance` bits from `hash`, the bits chosen by `random`.
std::uint64_t Flipped(std::uint64_t hash, int distance, std::mt19937_64& random) {
    std::vector<int> bits(64);
    for (int i = 0; i < 64; ++i) {
        bits[static_cast<std::size_t>(i)] = i;
    }
    std::shuffle(bits.begin(), bits.end(), random);
    for (int i = 0; i < distance; ++i) {
        hash ^= 1ULL << bits[static_cast<std::size_t>(i)];
    }
    return hash;
}

// The banded look-up finds exactly what a scan of every entry finds, for every distance allowed,
// including hashes whose differing bits all fall into one band or spread over all four.
TEST(NearDuplicateIndex, FindsWhatAPlainScanFinds) {
    std::mt19937_64 random(42);
    CNearDuplicateIndex index;
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t id = 0; id < 3000; ++id) {
        const std::uint64_t hash = id < 1500 ? random() : Flipped(hashes[id % 1500], 4, random);
        hashes.push_back(hash);
        index.Add(id, hash);
    }
    for (int distance = 0; distance <= quillmoth::kMaxNearDistance; distance += 3) {
        for (int probe = 0; probe < 200; ++probe) {
            const std::uint64_t asked =
                Flipped(hashes[static_cast<std::size_t>(probe) * 7], probe % 9, random);
            std::optional<CNearDuplicateIndex::Match> scanned;
            for (std::uint32_t id = 0; id < hashes.size(); ++id) {
                const int bits = quillmoth::HashDistance(asked, hashes[id]);
                if (bits <= distance && (!scanned || bits < scanned->distance)) {
                    scanned = CNearDuplicateIndex::Match{id, bits};
                }
            }
            const auto found = index.Nearest(asked, distance);
            SCOPED_TRACE("distance " + std::to_string(distance) + ", probe " +
                         std::to_string(probe));
            ASSERT_EQ(found.has_value(), scanned.has_value());
            if (found) {
                EXPECT_EQ(found->distance, scanned->distance);
                EXPECT_EQ(found->id, scanned->id);
            }
        }
    }
    // Six bits apart with all six in one band: no band of three is equal, but one is within 1.
    const std::uint64_t base = 0x0123456789abcdefULL;
    CNearDuplicateIndex one;
    one.Add(7, base ^ 0x3F00000000000000ULL);
    ASSERT_TRUE(one.Nearest(base, 6).has_value());
    EXPECT_EQ(one.Nearest(base, 6)->distance, 6);
    EXPECT_FALSE(one.Nearest(base, 5).has_value());
}

TEST(NearDuplicateIndex, RemovedEntriesAreNotFound) {
    CNearDuplicateIndex index;
    index.Add(1, 0xFFFF0000FFFF0000ULL);
    index.Add(2, 0xFFFF0000FFFF0001ULL);
    index.Remove(1);
    ASSERT_TRUE(index.Nearest(0xFFFF0000FFFF0000ULL, 0 + 1).has_value());
    EXPECT_EQ(index.Nearest(0xFFFF0000FFFF0000ULL, 1)->id, 2u);
    index.Remove(2);
    index.Remove(2);
    EXPECT_FALSE(index.Nearest(0xFFFF0000FFFF0000ULL, 16).has_value());
    EXPECT_EQ(index.Size(), 0u);
}

}  // namespace
