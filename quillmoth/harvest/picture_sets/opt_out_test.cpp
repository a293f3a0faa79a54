// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/opt_out.h"

#include <gtest/gtest.h>

namespace {

// Runs OptsOutOfAi over a table of header values: case, blanks, lists and robot names that must
// match, and near misses that must not, such as a longer word, a split word and empty directives.
TEST(OptsOutOfAi, ReadsTheDirectivesOfAnXRobotsTagValue) {
    const struct {
        const char* value;
        bool optsOut;
    } rows[] = {
        {"noai", true},
        {"noimageai", true},
        {"NoAI", true},
        {"noindex, nofollow, noimageai", true},
        {"  noai  ", true},
        {"otherbot: noai", true},
        {"noindex", false},
        {"", false},
        {"noaix", false},      // another word that begins alike
        {"no ai", false},      // two words
        {"noindex,,", false},  // empty directives
        {"ai-training: yes", false},
    };
    for (const auto& row : rows) {
        // Names the value in a failure, as the rows share one assertion.
        SCOPED_TRACE(row.value);
        EXPECT_EQ(quillmoth::OptsOutOfAi(row.value), row.optsOut);
    }
}

}  // namespace
