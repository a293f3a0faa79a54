// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "brasswick.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "testing/file_contents.h"
#include "testing/fixtures.h"
#include "testing/link_search_oracle.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

using quillmoth::CLinkSearch;
using quillmoth::LinkPatternShape;
using quillmoth::ParseLinkPattern;
using testing_support::LinearLinks;
using testing_support::MatchedText;
using testing_support::UnboundedLinks;

// Tests the pattern parser and the linear search, mostly by comparing the search with an unbounded
// one that serves as the reference. The parser's table fixes the pieces of four engine patterns
// and the forms it has to refuse. Random texts and stored pages then check that both searches
// return the same links in the same order. The remaining tests cover what a comparison cannot
// show: links behind long repeated openings, how often the stop function is asked, and how a
// visitor ends the search.
TEST(ParseLinkPattern, EnginePatternsAndRefusals) {
    struct Row {
        const char* name;
        std::string pattern;
        bool usable;
        std::vector<std::string> pieces;
        std::size_t capturedRun;
    };
    const Row rows[] = {
        {"baidu",
         GetEngineProfile(SEARCH_ENGINE_BAIDU).linkPattern,
         true,
         {R"("objURL":")", R"(")"},
         0},
        {"bing",
         GetEngineProfile(SEARCH_ENGINE_BING).linkPattern,
         true,
         {R"(m="{ns:)", "imgurl:&quot;", "&quot;,ow:"},
         1},
        {"sogou",
         GetEngineProfile(SEARCH_ENGINE_SOGOU).linkPattern,
         true,
         {R"("pic_url":")", R"(","similarUrlFirst":)"},
         0},
        {"360",
         GetEngineProfile(SEARCH_ENGINE_360).linkPattern,
         true,
         {R"(","img":")", R"(","thumb":)"},
         0},
        {"no group", R"(a\S*?b)", false, {}, 0},
        {"two groups", R"(a(\S*?)b(\S*?)c)", false, {}, 0},
        {"opens with a run", R"((\S*?)b)", false, {}, 0},
        {"ends with a run", R"(a(\S*?))", false, {}, 0},
        {"two runs in a row", R"(a\S*?(\S*?)b)", false, {}, 0},
        {"greedy run", R"(a(\S*)b)", false, {}, 0},
        {"dot", R"(a(\S*?)b.)", false, {}, 0},
        {"bare brace", R"(a{(\S*?)b)", false, {}, 0},
        {"class escape", R"(a\d(\S*?)b)", false, {}, 0},
        {"trailing backslash", "a(\\S*?)b\\", false, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<LinkPatternShape> shape = ParseLinkPattern(row.pattern);
        ASSERT_EQ(shape.has_value(), row.usable);
        if (row.usable) {
            EXPECT_EQ(shape->capturedRun, row.capturedRun);
            EXPECT_EQ(shape->pieces, row.pieces);
        }
    }
}

TEST(LinkSearch, EveryEnginePatternIsScannedLinearly) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        EXPECT_TRUE(CLinkSearch(GetEngineProfile(engine).linkPattern).HasLinearScan());
    }
    // The parser refuses "\s" because a letter follows the backslash, so the object falls back to
    // the unbounded loop.
    EXPECT_FALSE(CLinkSearch(R"(a\s(\S*?)b)").HasLinearScan());  // a class in a piece
    // A piece holding a blank: the pre-scan, which ends a run at every blank, would miss its
    // matches.
    const std::string blankPiece = R"(x(\S*?) b)";
    const CLinkSearch withBlank(blankPiece);
    EXPECT_FALSE(withBlank.HasLinearScan());
    EXPECT_EQ(LinearLinks(withBlank, "xa b xc b"), UnboundedLinks(blankPiece, "xa b xc b").links);
    // Asks for an actual link, since two empty lists would also agree. Here the link is "a".
    EXPECT_EQ(LinearLinks(withBlank, "xa b").size(), 1u);
}

// Random texts built from the pieces of the pattern, their halves, other patterns' pieces,
// blanks and a few other bytes: the linear search must find exactly what the unbounded search
// finds.
TEST(LinkSearch, AgreesWithAnUnboundedSearchOnRandomTexts) {
    // Besides the ASCII blanks the list holds the single bytes A0 and 85 and a character that
    // contains A0. On these the scan's blank table and the library's "\s" have to agree, or the
    // two searches would cut runs at different places.
    const std::vector<std::string> others = {" ", "\t", "\n",   "\r",   "\v",          "\f",
                                             "a", "/",  "\"",   "\\",   ":",           ",",
                                             "&", "{",  "\xA0", "\x85", "\xE6\xA0\x91"};
    std::vector<std::string> allPieces;
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const std::optional<LinkPatternShape> shape =
            ParseLinkPattern(GetEngineProfile(engine).linkPattern);
        ASSERT_TRUE(shape.has_value());
        allPieces.insert(allPieces.end(), shape->pieces.begin(), shape->pieces.end());
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20240613);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(engine);
        const std::string pattern = GetEngineProfile(engine).linkPattern;
        const std::optional<LinkPatternShape> shape = ParseLinkPattern(pattern);
        std::vector<std::string> own;
        // Half pieces make near misses, and two halves that happen to meet form a whole piece
        // again.
        for (const std::string& piece : shape->pieces) {
            own.push_back(piece);
            own.push_back(piece.substr(0, piece.size() / 2));
            own.push_back(piece.substr(piece.size() / 2));
        }
        const CLinkSearch search(pattern);
        const int texts = 20000;
        int withLinks = 0;
        for (int round = 0; round < texts; ++round) {
            std::string text;
            // Between 0 and 39 parts, so empty texts are tried too.
            const std::size_t count = random() % 40;
            for (std::size_t index = 0; index < count; ++index) {
                // Of eight equally likely picks, three take the engine's own pieces, one takes a
                // piece of any engine and four take the filler. This keeps complete chains
                // frequent enough among the broken ones.
                const unsigned pick = random() % 8;
                const std::vector<std::string>& from = pick < 3   ? own
                                                       : pick < 4 ? allPieces
                                                                  : others;
                text += from[random() % from.size()];
            }
            const testing_support::OracleLinks expected = UnboundedLinks(pattern, text);
            ASSERT_TRUE(expected.complete);
            const std::vector<std::string> found = LinearLinks(search, text);
            // Stops at the first difference and prints the text that caused it.
            ASSERT_EQ(found, expected.links) << testing::PrintToString(text);
            withLinks += found.empty() ? 0 : 1;
        }
        // The texts exercised matches, not only misses.
        EXPECT_GT(withLinks, texts / 40);
    }
}

TEST(LinkSearch, AgreesWithAnUnboundedSearchOnEveryRealPage) {
    SKIP_WITHOUT_FIXTURES();
    const std::filesystem::path folder = FixturesDir() / "real";
    int pages = 0;
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".md") {
            continue;
        }
        const std::string body = ReadFile(entry.path());
        ++pages;
        // Each page is searched with the patterns of all engines, not only the one it came from,
        // which adds texts where openings are rare or missing.
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            SCOPED_TRACE(entry.path().filename().string() + " as " + std::to_string(engine));
            const EngineProfile& profile = GetEngineProfile(engine);
            const std::string text = MatchedText(profile, body);
            const testing_support::OracleLinks expected = UnboundedLinks(profile.linkPattern, text);
            EXPECT_TRUE(expected.complete);
            const std::vector<std::string> found =
                LinearLinks(CLinkSearch(profile.linkPattern), text);
            EXPECT_EQ(found, expected.links);
            links += static_cast<int>(found.size());
        }
    }
    // An empty folder would pass the loop without comparing anything.
    EXPECT_GT(pages, 0);
    EXPECT_GE(links, 30 + 60 + 48);  // the Baidu and Sogou pages' links at least
}

// What a long crafted run costs the unbounded search grows with its square; the regex library
// gives up part way, and everything after the run was lost with it.
TEST(LinkSearch, CraftedRunsHideNoLaterLink) {
    struct Row {
        const char* name;
        ENUM_SEARCH_ENGINE engine;
        std::string repeated;
        std::string link;
    };
    const Row rows[] = {
        {"baidu opening", SEARCH_ENGINE_BAIDU, R"("objURL":"x)", R"("objURL":"http://h/1.jpg")"},
        {"bing opening", SEARCH_ENGINE_BING, R"(m="{ns:)",
         R"(m="{ns:a,imgurl:&quot;http://h/1.jpg&quot;,ow:)"},
        {"bing opening and imgurl", SEARCH_ENGINE_BING, R"(m="{ns:imgurl:&quot;)",
         R"(m="{ns:a,imgurl:&quot;http://h/1.jpg&quot;,ow:)"},
        {"sogou opening", SEARCH_ENGINE_SOGOU, R"("pic_url":")",
         R"("pic_url":"http://h/1.jpg","similarUrlFirst":)"},
        {"360 opening", SEARCH_ENGINE_360, R"(","img":")", R"(","img":"http://h/1.jpg","thumb":)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        // The repeated parts hold no blank, so the whole 400000 bytes form a single run.
        while (text.size() < 400000) {
            text += row.repeated;
        }
        // The leading blank ends the crafted run, so the real link stands in a run of its own.
        text += " " + row.link + " ";
        const std::vector<std::string> found =
            LinearLinks(CLinkSearch(GetEngineProfile(row.engine).linkPattern), text);
        ASSERT_FALSE(found.empty());
        // Only the last link is compared, because a crafted run can yield links itself: in Baidu's
        // row the quote of each next opening closes the one before it and gives "x".
        EXPECT_EQ(found.back(), "http://h/1.jpg");
    }
}

TEST(LinkSearch, StopIsAskedDuringALongRun) {
    // 16 MiB in one run that repeats Sogou's opening, and a link behind it.
    std::string text;
    while (text.size() < 16u << 20) {
        // The run has openings but never the closing piece, so no match can begin inside it.
        text += R"("pic_url":")";
    }
    text += R"( "pic_url":"http://h/1.jpg","similarUrlFirst":)";
    const CLinkSearch search(GetEngineProfile(SEARCH_ENGINE_SOGOU).linkPattern);
    int asked = 0;
    int visits = 0;
    // Starts as true, so the check below shows that the search itself wrote false.
    bool found = true;
    // The stop function says no the first time and yes the second. The first opening's chain fails
    // at the blank behind the 16 MiB, which lies past the limit of 1 MiB, so control returns to
    // the loop and the function is asked again before the link is reached.
    const CLinkSearch::Ending ending = search.ForEachLink(
        text, [&](std::string_view) { return ++visits, true; }, [&] { return ++asked > 1; },
        &found);
    EXPECT_EQ(ending, CLinkSearch::Ending::Stopped);
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(asked, 2);

    // Unstopped, the same text gives its link; asked before it and between the mebibytes.
    asked = 0;
    EXPECT_EQ(search.ForEachLink(
                  text, [&](std::string_view) { return ++visits, true; },
                  [&] { return ++asked, false; }, &found),
              CLinkSearch::Ending::End);
    // The count is not reset between the two searches. It is still 0 from the stopped one, so 1 is
    // this search's own link.
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(found);
    EXPECT_GE(asked, 2);
}

TEST(LinkSearch, VisitorEndsTheSearch) {
    const std::string text = R"("objURL":"http://a/1.jpg" "objURL":"http://a/2.jpg")";
    int visits = 0;
    // The text holds two links, and the visitor refuses to go on after the first, so a second
    // visit would show that its answer was ignored. The empty stop function is allowed, because
    // the search tests it before calling it.
    EXPECT_EQ(CLinkSearch(GetEngineProfile(SEARCH_ENGINE_BAIDU).linkPattern)
                  .ForEachLink(text, [&](std::string_view) { return ++visits, false; }, {}),
              CLinkSearch::Ending::Visitor);
    EXPECT_EQ(visits, 1);
}

}  // namespace
