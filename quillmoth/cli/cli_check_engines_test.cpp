// SPDX-License-Identifier: MIT
// quillmoth-cli --check-engines against the engine simulator: one line per engine and API, no
// picture asked for, and the exit status of the mode a run would use.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/wide_text.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Runs the engine check against a local simulator and compares the whole report and the exit
// status. The simulator must be started first, because its address appears in the expected links.
// Its record of requests then shows what the program asked for, which the report alone cannot
// prove.
class CliCheckEnginesTest : public CCliRunTest {
  protected:
    CliCheckEnginesTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    // Counts the recorded requests of one kind. Call it after the programs have ended, and only
    // with records whose entries all have a "kind", since operator[] on a const json object does
    // not add a missing key.
    int Asked(const std::string& kind) {
        int count = 0;
        for (const nlohmann::json& entry : RecordEntries()) {
            count += entry["kind"] == kind ? 1 : 0;
        }
        return count;
    }
};

TEST_F(CliCheckEnginesTest, EveryModeAgainstTodaysEngines) {
    // Today's era: only Bing's classic path still gives links; 360 refuses today's requests.
    StartSimulator(
        {"--pictures-per-page", "2", "--engine-era", "all=current", "--refuse", "360=forbidden"});
    const std::string link = m_baseUrl + "/pic/";
    // Shared by three rows: both APIs are probed whatever --engine-api says, and only the closing
    // line and the status depend on the mode.
    const std::string lines =
        "百度 classic：已连接，未被拒绝，页面格式：无法识别，链接 0 个\n"
        "百度 current：已连接，未被拒绝，页面格式：新版格式，链接 2 个，第一个：" +
        link + "baidu/page1-1.jpg\n" +
        "必应 classic：已连接，未被拒绝，页面格式：新版格式，链接 2 个，第一个：" + link +
        "bing/page1-1.jpg\n" +
        "必应 current：已连接，未被拒绝，页面格式：新版格式，链接 2 个，第一个：" + link +
        "bing/page1-1.jpg\n";
    struct Row {
        const char* api;
        std::vector<std::string> engines;
        std::string output;
        int status;
    };
    // In auto mode one working API per engine is enough: Baidu has 0 links in classic but 2 in
    // current, so classic ends with 1 and auto with 0. 360 has none in either and fails.
    const Row rows[] = {
        {"classic",
         {"--engines", "baidu,bing"},
         lines +
             "检查结果：有搜索引擎在 classic 模式下给不出图片链接，请把以上输出附在问题报告里\n",
         1},
        {"current",
         {"--engines", "baidu,bing"},
         lines + "检查结果：所选搜索引擎在 current 模式下均能给出图片链接\n",
         0},
        {"auto",
         {"--engines", "baidu,bing"},
         lines + "检查结果：所选搜索引擎在 auto 模式下均能给出图片链接\n",
         0},
        {"auto",
         {"--engines", "360"},
         "360 classic：已连接，未被拒绝，页面格式：无法识别，链接 0 个\n"
         "360 current：已连接，被拒绝，原因是：HTTP 状态 403，页面格式：无法识别，链接 0 个\n"
         "检查结果：有搜索引擎在 auto 模式下给不出图片链接，请把以上输出附在问题报告里\n",
         1},
    };
    for (const Row& row : rows) {
        // Index 1 is the list after "--engines", so each row needs both elements.
        SCOPED_TRACE(std::string(row.api) + " " + row.engines[1]);
        std::vector<std::string> options = {"--check-engines", "--engine-api", row.api};
        options.insert(options.end(), row.engines.begin(), row.engines.end());
        auto cli = StartCli(options);
        EXPECT_EQ(cli->Wait(60s), row.status) << cli->Errors();
        EXPECT_EQ(cli->Output(), row.output);
        EXPECT_EQ(cli->Errors(), "");
    }
    // Checked after all the rows, so links were found in several runs and still none was fetched.
    EXPECT_EQ(Asked("picture"), 0);
    EXPECT_EQ(Asked("thumbnail"), 0);
}

TEST_F(CliCheckEnginesTest, TheKeywordAndTheInputChecks) {
    StartSimulator({"--pictures-per-page", "1"});
    auto cli = StartCli({"--check-engines", "--engines", "sogou", "--keyword", "猫"});
    EXPECT_EQ(cli->Wait(60s), 0) << cli->Errors();
    // One engine gives two lines, classic and current, each with the single picture per page.
    EXPECT_EQ(CountOf(cli->Output(), "链接 1 个"), 2) << cli->Output();
    for (const nlohmann::json& entry : RecordEntries()) {
        if (entry["kind"] == "page") {
            EXPECT_EQ(entry["keyword"], "猫");
            EXPECT_EQ(entry["matched"], true) << entry;
        }
    }
    // An empty engine list is refused input and ends with 2, unlike the 1 for an engine that gives
    // no links.
    auto none = StartCli({"--check-engines", "--engines", ""});
    EXPECT_EQ(none->Wait(30s), 2);
    EXPECT_EQ(none->Errors(), "请至少勾选一个搜索引擎！\n");
    EXPECT_EQ(none->Output(), "");
}

}  // namespace
