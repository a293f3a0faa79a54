// SPDX-License-Identifier: MIT
// Whole harvests through quillmoth-cli against the engine simulator playing today's engines: the
// three engine APIs, the switch of auto, cookies, refusals and engines that repeat themselves.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class CliEngineApiTest : public CCliRunTest {
  protected:
    CliEngineApiTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {
        // Refusals are waited out in a blink here; the waits themselves are the same code.
        m_environment.push_back("QUILLMOTH_REFUSAL_WAITS_MS=50,100");
    }

    // From now on the record's earlier entries are left out (the simulator keeps appending).
    void ForgetRecords() { m_nForgotten = RecordEntries().size(); }

    // The entries since ForgetRecords.
    std::vector<json> Entries() {
        std::vector<json> entries = RecordEntries();
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             m_nForgotten, entries.size())));
        return entries;
    }

    // The page requests of `engine` in the order they were read.
    std::vector<json> Pages(const std::string& engine) {
        std::vector<json> pages;
        for (const json& entry : Entries()) {
            if (entry["kind"] == "page" && entry["engine"] == engine) {
                pages.push_back(entry);
            }
        }
        return pages;
    }

    int Count(const std::string& kind) {
        int count = 0;
        for (const json& entry : Entries()) {
            count += entry["kind"] == kind ? 1 : 0;
        }
        return count;
    }

    // A new simulator for the next row of a table: fresh refusal counts, an empty record.
    void RestartSimulator(std::vector<std::string> options) {
        m_simulator->Signal(SIGTERM);
        m_simulator->Wait(10s);
        m_simulator.reset();
        std::filesystem::remove(m_dir / "record.jsonl");
        m_nForgotten = 0;
        m_environment.resize(1);  // the waits; the simulator brings its hosts
        StartSimulator(std::move(options));
    }

  private:
    std::size_t m_nForgotten = 0;
};

std::string Progress(int engine, int page, int number) {
    return ProgressLine(engine, page, number, "成功!\n");
}

std::string Switched(int engine) {
    return std::string(kEngineNames[engine]) + "图片改用新版搜索接口...\n";
}

// Two pages of two pictures per engine, then three pages without links end each crawl.
void ExpectTwoPagesHarvested(const std::string& out, int engine) {
    int number = 0;
    for (int page = 1; page <= 2; ++page) {
        for (int index = 1; index <= 2; ++index) {
            EXPECT_EQ(CountOf(out, Progress(engine, page, ++number)), 1) << out;
        }
    }
    EXPECT_EQ(CountOf(out, std::string(kEngineNames[engine]) + "下载“"), 4) << out;
}

TEST_F(CliEngineApiTest, TodaysEnginesHarvestInCurrentAndAutoMode) {
    // Today's era: Bing's classic paths answer in today's format; the others' classic pages
    // hold no record, so auto must switch for them.
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--engine-era", "all=current"});
    struct Row {
        const char* name;
        const char* api;
        bool switches[4];   // the switch line, and today's paging, per engine
        bool classicFirst;  // the classic first page is asked first
    };
    const Row rows[] = {
        {"current", "current", {false, false, false, false}, false},
        {"auto", "auto", {true, false, true, true}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetRecords();
        auto cli =
            StartCli({"--dir", (m_dir / "pics" / row.name).string(), "--engine-api", row.api});
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        EXPECT_EQ(cli->Errors(), "");
        const std::string out = cli->Output();
        const int saved[4] = {4, 4, 4, 4};
        const int failed[4] = {0, 0, 0, 0};
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed)) << out;
        EXPECT_EQ(CountOf(out, "无任何搜索结果"), 0);
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            ExpectTwoPagesHarvested(out, engine);
            EXPECT_EQ(CountOf(out, Switched(engine)), row.switches[engine] ? 1 : 0) << out;
            if (row.switches[engine]) {
                EXPECT_LT(out.find(Switched(engine)), out.find(Progress(engine, 1, 1)));
            }
            const std::vector<json> pages = Pages(kEngineKeys[engine]);
            // The first page (classic in auto, today's may follow), two with links, three dry;
            // 360's cumulative list ends today's paging at the first answer without a new one.
            const bool classicPaging = row.classicFirst && !row.switches[engine];
            const std::size_t dry = !classicPaging && engine == 3 ? 1u : 3u;  // 360
            const std::size_t expected = 2u + dry + (row.classicFirst && !classicPaging ? 1u : 0u);
            ASSERT_EQ(pages.size(), expected);
            for (std::size_t at = 0; at < pages.size(); ++at) {
                const bool classic = classicPaging || (row.classicFirst && at == 0);
                EXPECT_EQ(pages[at]["api"], classic ? "classic" : "current") << pages[at];
                EXPECT_EQ(pages[at]["matched"], true) << pages[at];
            }
        }
        // Only today's sessions ask for the home page: one visit per engine that uses them.
        int todays = 0;
        for (const bool switched : row.switches) {
            todays += switched ? 1 : 0;
        }
        EXPECT_EQ(Count("home"), std::string(row.api) == "current" ? 4 : todays);
    }
}

TEST_F(CliEngineApiTest, ClassicModeUsesTodaysFormatsOnTheClassicPathsOnly) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--engine-era", "all=current"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engine-api", "classic"});
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    const std::string out = cli->Output();
    // Bing's classic pages carry today's format: read by the fallback, paged on classically.
    ExpectTwoPagesHarvested(out, 1);
    for (const int engine : {0, 2, 3}) {
        SCOPED_TRACE(kEngineKeys[engine]);
        EXPECT_EQ(CountOf(out, std::string(kEngineNames[engine]) + "图片无任何搜索结果...\n"), 1);
        EXPECT_EQ(Pages(kEngineKeys[engine]).size(), 1u);
    }
    EXPECT_EQ(CountOf(out, "改用新版搜索接口"), 0);
    for (const json& entry : Entries()) {
        EXPECT_NE(entry["kind"], "home");
        if (entry["kind"] == "page") {
            EXPECT_EQ(entry["api"], "classic") << entry;
        }
    }
}

// The classic targets of pages 1 to 5 of every engine for 树莓派, from the simulator's own
// request builder.
std::map<std::string, std::vector<std::string>> ClassicTargets() {
    CSpawnedProgram oracle({QUILLMOTH_PYTHON, "-B", "-c",
                            "import json, sys\n"
                            "sys.path.insert(0, sys.argv[1])\n"
                            "import request_templates as t\n"
                            "print(json.dumps({e: [t.expected_target(e, p, '\\u6811\\u8393\\u6d3e')"
                            " for p in range(1, 6)] for e in ['baidu', 'bing', 'sogou', '360']}))",
                            std::string(QUILLMOTH_SOURCE_DIR) + "/tools/engine_simulator"});
    EXPECT_EQ(oracle.Wait(20s), 0) << oracle.Errors();
    return json::parse(oracle.Output()).get<std::map<std::string, std::vector<std::string>>>();
}

TEST_F(CliEngineApiTest, ClassicRequestsStayByteExactInClassicAndAutoMode) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "2"});
    const std::map<std::string, std::vector<std::string>> targets = ClassicTargets();
    std::string outputs[2];
    const char* const modes[] = {"classic", "auto"};
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(modes[mode]);
        ForgetRecords();
        auto cli = StartCli(
            {"--dir", (m_dir / "pics" / modes[mode]).string(), "--engine-api", modes[mode]});
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        outputs[mode] = cli->Output();
        const std::vector<std::string> classicHeaders = {
            "Host: " + m_baseUrl.substr(7), "Connection: Keep-Alive", "Accept: */*",
            "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)"};
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            ExpectTwoPagesHarvested(outputs[mode], engine);
            const std::vector<json> pages = Pages(kEngineKeys[engine]);
            const std::vector<std::string>& expected = targets.at(kEngineKeys[engine]);
            ASSERT_EQ(pages.size(), expected.size());
            for (std::size_t at = 0; at < pages.size(); ++at) {
                EXPECT_EQ(pages[at]["target"], expected[at]);
                EXPECT_EQ(pages[at]["header_lines"].get<std::vector<std::string>>(),
                          classicHeaders);
                EXPECT_EQ(pages[at]["connection"], pages[0]["connection"]) << "one connection";
            }
        }
        EXPECT_EQ(Count("home"), 0);
    }
    // Line for line the same harvest: per engine, the same lines in the same order.
    for (int engine = 0; engine < 4; ++engine) {
        std::vector<std::string> lines[2];
        for (int mode = 0; mode < 2; ++mode) {
            for (const std::string& line : TextLines(outputs[mode])) {
                if (line.rfind(kEngineNames[engine], 0) == 0) {
                    lines[mode].push_back(line);
                }
            }
        }
        EXPECT_EQ(lines[0], lines[1]) << kEngineKeys[engine];
    }
}

TEST_F(CliEngineApiTest, TodaysRequestsSendBackTheEnginesCookies) {
    // Without a cookie it handed out, the simulator refuses today's requests with 403.
    StartSimulator({"--pages", "1", "--pictures-per-page", "2", "--engine-era", "all=current",
                    "--require-cookie", "all"});
    struct Row {
        const char* name;
        const char* api;
    };
    // Current mode has its cookies from the home page; auto from the classic first page.
    for (const Row& row : {Row{"current", "current"}, Row{"auto", "auto"}}) {
        SCOPED_TRACE(row.name);
        ForgetRecords();
        auto cli =
            StartCli({"--dir", (m_dir / "pics" / row.name).string(), "--engine-api", row.api});
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        const std::string out = cli->Output();
        EXPECT_EQ(CountOf(out, "被拒绝"), 0) << out;
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            EXPECT_EQ(CountOf(out, Progress(engine, 1, 2)), 1) << out;
            for (const json& page : Pages(kEngineKeys[engine])) {
                if (page["api"] == "current") {
                    EXPECT_EQ(page["status"], 200) << page;
                    EXPECT_TRUE(page["cookie"].is_string()) << page;
                }
            }
        }
    }
}

TEST_F(CliEngineApiTest, RefusalsAreWaitedOutOrEndTheCrawlWithTheirReason) {
    struct Row {
        const char* name;
        const char* api;
        const char* engine;
        std::vector<std::string> options;
        int engineIndex;
        const char* reason;   // the refusal line's reason; null: the refusal clears
        int refusedRequests;  // requests answered with the refusal
    };
    const Row rows[] = {
        {"forbidden once", "current", "baidu", {"--refuse", "baidu=forbidden:1"}, 0, nullptr, 1},
        {"too many, twice", "current", "bing", {"--refuse", "bing=too-many:2"}, 1, nullptr, 2},
        {"too many for ever",
         "current",
         "bing",
         {"--refuse", "bing=too-many"},
         1,
         "HTTP 状态 429",
         3},
        {"captcha", "current", "360", {"--refuse", "360=captcha"}, 3, "需要验证码", 3},
        {"Baidu's captcha host",
         "current",
         "baidu",
         {"--refuse", "baidu=captcha"},
         0,
         "需要验证码",
         3},
        {"Baidu's antiFlag",
         "current",
         "baidu",
         {"--refuse", "baidu=anti-flag"},
         0,
         "禁止爬虫访问",
         3},
        {"Sogou's forbid", "current", "sogou", {"--refuse", "sogou=forbid"}, 2, "禁止爬虫访问", 3},
        {"HTML where JSON was asked",
         "current",
         "360",
         {"--refuse", "360=html"},
         3,
         "返回的不是搜索结果",
         3},
        {"classic first page refused in auto: today's asked at once",
         "auto",
         "sogou",
         {"--refuse", "sogou:classic=forbidden"},
         2,
         nullptr,
         1},
        {"classic mode refused for ever",
         "classic",
         "360",
         {"--refuse", "360:classic=forbidden"},
         3,
         "HTTP 状态 403",
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> options = {"--pages", "1", "--pictures-per-page", "2"};
        options.insert(options.end(), row.options.begin(), row.options.end());
        if (m_simulator) {
            RestartSimulator(options);
        } else {
            StartSimulator(options);
        }
        auto cli = StartCli({"--dir", (m_dir / "pics" / row.name).string(), "--engine-api", row.api,
                             "--engines", row.engine});
        // A refusal that ends the crawl ends the engine short.
        ASSERT_EQ(cli->Wait(120s), row.reason != nullptr ? 1 : 0) << cli->Errors();
        const std::string out = cli->Output();
        const std::string name = kEngineNames[row.engineIndex];
        const std::vector<json> pages = Pages(row.engine);
        int refused = 0;
        for (const json& page : pages) {
            refused += page["refusal"].is_string() ? 1 : 0;
        }
        EXPECT_EQ(refused, row.refusedRequests) << out;
        if (row.reason != nullptr) {
            // Three answers, each refused; nothing downloaded; the line, then the end line.
            EXPECT_EQ(TextLines(out).size(), 3u + 5u) << out;
            EXPECT_EQ(TextLines(out).at(1), name + "图片搜索被拒绝，原因是：" + row.reason) << out;
            EXPECT_EQ(pages.size(), 3u);
            for (const json& page : pages) {
                EXPECT_EQ(page["target"], pages[0]["target"]) << "the same request again";
            }
        } else {
            EXPECT_EQ(CountOf(out, "被拒绝"), 0) << out;
            EXPECT_EQ(CountOf(out, Progress(row.engineIndex, 1, 2)), 1) << out;
            EXPECT_EQ(CountOf(out, name + "图片改用新版搜索接口...\n"),
                      std::string(row.api) == "auto" ? 1 : 0)
                << out;
        }
        EXPECT_EQ(CountOf(out, name + "图片下载结束...\n"), 1);
    }
}

TEST_F(CliEngineApiTest, AStopEndsTheWaitAfterARefusal) {
    // Waits far beyond the test's patience: only the stop can end this one.
    m_environment.front() = "QUILLMOTH_REFUSAL_WAITS_MS=600000,600000";
    StartSimulator({"--refuse", "baidu=forbidden"});
    auto cli = StartCli(
        {"--dir", (m_dir / "pics").string(), "--engine-api", "current", "--engines", "baidu"});
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (Pages("baidu").empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the page was never asked for";
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->Wait(30s), 130) << cli->Errors();
    const int zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(cli->Output(), "百度图片下载线程开启...\n百度图片下载结束...\n" +
                                 Summary("树莓派", zero, zero, "baidu"));
    EXPECT_EQ(Pages("baidu").size(), 1u) << "not asked again after the stop";
}

// Today's requests as browsers send them now, page after page: Baidu's index page then acjson
// from pn=30, Bing's first from 1 in its session, Sogou's /pics, and 360 counting what it has
// received while its list grows; each picture is asked for once.
TEST_F(CliEngineApiTest, TodaysRequestsPageAsBrowsersDo) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "3", "--engine-era", "all=current"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engine-api", "current"});
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    const std::string keyword = "%E6%A0%91%E8%8E%93%E6%B4%BE";
    struct Row {
        const char* engine;
        std::vector<std::string> templates;
        std::vector<std::string> targetParts;  // one part of each request's target, in order
        std::vector<std::size_t> links;        // the links each answer offered
    };
    const Row rows[] = {
        {"baidu",
         {"BI", "BA", "BA", "BA", "BA"},
         {"/search/index?tn=baiduimage&word=" + keyword, "&pn=30&rn=30&gsm=1e&newReq=1",
          "&pn=60&rn=30&gsm=3c&newReq=1", "&pn=90&rn=30&gsm=5a&", "&pn=120&rn=30&gsm=78&"},
         {3, 3, 0, 0, 0}},
        {"bing",
         {"GA", "GA", "GA", "GA", "GA"},
         {"&first=1&count=35", "&first=36&", "&first=71&", "&first=106&", "&first=141&"},
         {3, 3, 0, 0, 0}},
        {"sogou",
         {"SH", "SH", "SH", "SH", "SH"},
         {"/pics?query=" + keyword + "&start=0", "&start=48", "&start=96", "&start=144",
          "&start=192"},
         {3, 3, 0, 0, 0}},
        {"360", {"QJ", "QJ", "QJ"}, {"&pn=0&sn=0", "&pn=3&sn=3", "&pn=6&sn=6"}, {3, 6, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.engine);
        const std::vector<json> pages = Pages(row.engine);
        ASSERT_EQ(pages.size(), row.templates.size());
        for (std::size_t at = 0; at < pages.size(); ++at) {
            SCOPED_TRACE(at);
            EXPECT_EQ(pages[at]["matched"], true) << pages[at];
            EXPECT_EQ(pages[at]["template"], row.templates[at]);
            EXPECT_NE(pages[at]["target"].get<std::string>().find(row.targetParts[at]),
                      std::string::npos)
                << pages[at]["target"];
            EXPECT_EQ(pages[at]["links"].size(), row.links[at]);
            EXPECT_NE(pages[at].value("session", true), false) << "Bing answered without a session";
        }
    }
    EXPECT_EQ(Count("picture"), 4 * 6);
    const int saved[4] = {6, 6, 6, 6};
    const int failed[4] = {0, 0, 0, 0};
    const std::string out = cli->Output();
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed)) << out;
}

// A link of today's formats is asked for whole and named after its path, with the extension
// its picture's type gives; the classic pattern's link keeps the classic clean-up and name.
TEST_F(CliEngineApiTest, TodaysLinksAreWholeAndNamedByTheirType) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1", "--link-suffix", "/show?id=7"});
    struct Row {
        const char* api;
        const char* asked;  // the picture's target as the simulator saw it
        const char* file;   // in the 360 folder
    };
    const Row rows[] = {
        {"current", "/pic/360/page1-1.jpg/show?id=7", "1_show.jpg"},
        {"classic", "/pic/360/page1-1.jpg/show", "1_show"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.api);
        ForgetRecords();
        auto cli = StartCli({"--dir", (m_dir / "pics" / row.api).string(), "--engines", "360",
                             "--engine-api", row.api});
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        std::vector<std::string> asked;
        for (const json& entry : Entries()) {
            if (entry["kind"] == "picture") {
                asked.push_back(entry["target"]);
            }
        }
        EXPECT_EQ(asked, std::vector<std::string>{row.asked});
        const std::filesystem::path saved = RunFolder(row.api) / "360" / row.file;
        ASSERT_TRUE(std::filesystem::exists(saved)) << cli->Output();
        EXPECT_EQ(ReadFile(saved).substr(0, 3), "\xFF\xD8\xFF");  // the JPEG it is
    }
}

TEST_F(CliEngineApiTest, PagesOfRepeatsEndTheCrawl) {
    // Past its second page each engine offers its second page's links again, for ever.
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--repeat-when-dry", "all",
                    "--engine-era", "bing=current"});
    for (const char* api : {"classic", "current"}) {
        SCOPED_TRACE(api);
        ForgetRecords();
        auto cli = StartCli({"--dir", (m_dir / "pics" / api).string(), "--engine-api", api});
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        const std::string out = cli->Output();
        const int saved[4] = {4, 4, 4, 4};
        const int failed[4] = {0, 0, 0, 0};
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed)) << out;
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            ExpectTwoPagesHarvested(out, engine);
            // Pages 3 to 5 offered links, all seen before: three pages without a new link (one
            // for today's 360, whose every answer holds the earlier results).
            const std::vector<json> pages = Pages(kEngineKeys[engine]);
            const bool cumulative = std::string(api) == "current" && engine == 3;  // 360
            ASSERT_EQ(pages.size(), cumulative ? 3u : 5u);
            for (std::size_t at = 2; at < pages.size(); ++at) {
                EXPECT_EQ(pages[at]["links"], pages[1]["links"]) << pages[at];
                EXPECT_FALSE(pages[at]["links"].empty());
            }
        }
        // Each picture was asked for once.
        EXPECT_EQ(Count("picture"), 16);
    }
}

}  // namespace
