// SPDX-License-Identifier: MIT
// The linear link search against an unbounded one on the engine simulator's pages, every
// engine, first and follow-up pages, with the odd links the simulator can make.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/network/page_fetcher.h"
#include "testing/internet_limits.h"
#include "testing/link_search_oracle.h"
#include "testing/python_server_process.h"

using namespace platform;
using namespace quillmoth;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Fetches pages from a local simulator process and checks that the linear search returns the same
// links as an unbounded one. For each engine it builds the request from the engine's profile, gets
// the first page and three follow-up pages over one connection, and runs both searches on the text
// that MatchedText makes of the body. The links are summed over the pages, so two searches that
// agree on finding nothing would still fail the test.
TEST(LinkSearchSimulator, SimulatedPagesGiveTheLinksOfAnUnboundedSearch) {
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/link_search_sim_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    {
        CSimulatorProcess simulator(
            (folder / "record.jsonl").string(),
            {"--pages", "3", "--pictures-per-page", "7", "--picture-format", "mixed",
             "--link-suffix", "?w=300&h=200", "--picture-fault", "all:2:3=not-found-text",
             "--engine-pictures", "sogou=48", "--engine-pictures", "360=30"});
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            SCOPED_TRACE(engine);
            const EngineProfile& profile = GetEngineProfile(engine);
            const quillmoth::CLinkSearch search(profile.linkPattern);
            CInternetSession session(profile.sessionAgent, 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                     nullptr, INTERNET_FLAG_DONT_CACHE);
            HttpConnectionPtr connection(session.GetHttpConnection(u"127.0.0.1", simulator.Port()));
            CStringW keyword;
            profile.encodeKeyword(u"树莓派", keyword);
            std::size_t links = 0;
            for (std::int32_t followUp = 0; followUp <= 3; ++followUp) {
                SCOPED_TRACE(followUp);
                BYTE* body = nullptr;
                DWORD bytes = 0;
                ASSERT_EQ(HttpGetPage(connection.get(),
                                      FormatRequestPath(profile, keyword, u"127.0.0.1", followUp),
                                      &body, &bytes),
                          0);
                // The buffer is owned from here on and freed at the end of each round. The text
                // below is built from a copy of its bytes.
                const std::unique_ptr<BYTE[]> owned(body);
                const std::string text = testing_support::MatchedText(
                    profile, std::string(reinterpret_cast<const char*>(body), bytes));
                const testing_support::OracleLinks expected =
                    testing_support::UnboundedLinks(profile.linkPattern, text);
                // Checked next to the links, so that agreement with an oracle result marked
                // incomplete does not pass.
                EXPECT_TRUE(expected.complete);
                EXPECT_EQ(testing_support::LinearLinks(search, text), expected.links);
                links += expected.links.size();
            }
            // Three pages of links, then one without.
            const std::size_t perPage = engine == SEARCH_ENGINE_SOGOU ? 48
                                        : engine == SEARCH_ENGINE_360 ? 30
                                                                      : 7;
            // The expected totals are 144 links for Sogou, 90 for 360 and 21 for each other
            // engine.
            EXPECT_EQ(links, 3 * perPage);
        }
    }
    // The folder goes only after the inner block has ended and the simulator object, which was
    // given a record file in it, is destroyed.
    fs::remove_all(folder);
}

}  // namespace
