// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_dedup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace quillmoth;

namespace {

// Checks that a link or picture is claimed once in a run, that what an earlier run saved counts as
// claimed, and that the set beneath keeps this promise between threads. The first three tests work
// through CRunDedup on one thread; the last drives CSeenSet directly from four.
TEST(RunDedup, EachLinkIsClaimedOnceWhateverItsSpelling) {
    quillmoth::CRunDedup dedup;
    struct Row {
        const char* name;
        const char* link;
        bool first;
    };
    // The order matters, as all rows share one object: the second and third are refused only
    // because the first claimed the link. The third differs from it in the case of scheme and
    // host, the default port 80 and the fragment, none of which makes a new link; the case of the
    // path does.
    const Row rows[] = {
        {"first sight", "http://pics.example/a.jpg", true},
        {"the same link again", "http://pics.example/a.jpg", false},
        {"another engine's spelling of it", "HTTP://Pics.Example:80/a.jpg#from-bing", false},
        {"another path", "http://pics.example/A.jpg", true},
        {"another port", "http://pics.example:8080/a.jpg", true},
        {"another scheme", "https://pics.example/a.jpg", true},
        {"another query", "http://pics.example/a.jpg?w=300", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dedup.ClaimLink(row.link), row.first);
    }
}

TEST(RunDedup, PicturesAreTheSameByTheirDigest) {
    quillmoth::CRunDedup dedup;
    quillmoth::CSha256 one;
    one.Update("picture one");
    const quillmoth::Sha256Digest first = one.Finish();
    one.Update("picture two");
    const quillmoth::Sha256Digest second = one.Finish();
    EXPECT_TRUE(dedup.ClaimPicture(first));
    EXPECT_FALSE(dedup.ClaimPicture(first));
    EXPECT_TRUE(dedup.ClaimPicture(second));
}

TEST(RunDedup, AnEarlierRunsSavedPicturesCountAsSeen) {
    quillmoth::CSha256 sha256;
    sha256.Update("kept before");
    const quillmoth::Sha256Digest kept = sha256.Finish();
    quillmoth::ManifestDigest earlier;
    // Neither spelling of a.jpg, here or in the claim below, is copied from the other, so the
    // claim is refused only if both are normalised.
    earlier.savedUrls = {"http://Pics.example:80/a.jpg", "http://pics.example/b.jpg"};
    earlier.savedSha256 = {quillmoth::Sha256Hex(kept)};
    quillmoth::CRunDedup dedup;
    dedup.Remember(earlier);
    EXPECT_FALSE(dedup.ClaimLink("http://pics.example/a.jpg"));
    EXPECT_FALSE(dedup.ClaimLink("http://pics.example/b.jpg#x"));
    // A link the earlier run did not save must still be free to claim.
    EXPECT_TRUE(dedup.ClaimLink("http://pics.example/c.jpg"));
    EXPECT_FALSE(dedup.ClaimPicture(kept));
}

TEST(SeenSet, ManyThreadsOfferingTheSameKeysGetEachOnce) {
    // Four workers, as in a run of four engines, offer the same keys in different orders.
    constexpr int kKeys = 2000;
    quillmoth::CSeenSet seen;
    // One counter per key, atomic because two workers wrongly told they were first would raise the
    // same one at once.
    std::atomic<int> firsts[kKeys] = {};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&, worker] {
            for (int i = 0; i < kKeys; ++i) {
                // Worker 1 starts at key 97 and goes on to 100, 103 and so on, round 2000. Steps
                // of 1, 3 and 7 share no factor with 2000 and reach every key; worker 2's step of
                // 5 meets 400 keys five times each, so it also repeats its own.
                const int key = (i * (2 * worker + 1) + worker * 97) % kKeys;
                if (seen.Insert("http://h/" + std::to_string(key))) {
                    ++firsts[key];
                }
                // Holds whichever worker added the key, since nothing is ever taken out.
                EXPECT_TRUE(seen.Contains("http://h/" + std::to_string(key)));
            }
        });
    }
    // The size and counters are final only once every worker has ended.
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(seen.Size(), static_cast<std::size_t>(kKeys));
    for (int key = 0; key < kKeys; ++key) {
        EXPECT_EQ(firsts[key].load(), 1) << key;
    }
}

}  // namespace
