// SPDX-License-Identifier: MIT
// The engine check against the engine simulator: each engine's first page in both APIs, read as
// the crawl reads it, in the classic era, in today's, and with an engine that refuses.

#include "quillmoth/harvest/run/engine_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/harvest/engines/engine_profiles.h"
#include "testing/environment_override.h"
#include "testing/python_server_process.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class EngineCheckTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/engine_check_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_clsFolder = pattern;
    }
    void TearDown() override {
        m_clsHosts.clear();
        m_pSimulator.reset();
        std::error_code ignored;
        fs::remove_all(m_clsFolder, ignored);
    }

    // The simulator with `options`, every engine's host pointed at it.
    void StartSimulator(const std::vector<std::string>& options) {
        m_clsHosts.clear();
        m_pSimulator.reset();
        m_pSimulator =
            std::make_unique<CSimulatorProcess>((m_clsFolder / "record.jsonl").string(), options);
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            m_clsHosts.push_back(std::make_unique<CEnvironmentOverride>(
                GetEngineProfile(engine).hostSetting, m_pSimulator->BaseUrl().c_str()));
        }
    }

    std::string Base() const { return m_pSimulator->BaseUrl(); }

    fs::path m_clsFolder;
    std::unique_ptr<CSimulatorProcess> m_pSimulator;
    std::vector<std::unique_ptr<CEnvironmentOverride>> m_clsHosts;
};

struct Expected {
    bool refused;
    ENUM_PAGE_FORMAT format;
    std::size_t links;
};

void ExpectRow(const EngineCheckRow& row, ENUM_ENGINE_API api, const Expected& expected,
               const std::string& firstLink) {
    EXPECT_EQ(row.api, api);
    EXPECT_TRUE(row.reached) << U8(row.reason);
    EXPECT_EQ(row.refused, expected.refused);
    EXPECT_EQ(row.format, expected.format);
    EXPECT_EQ(row.links, expected.links);
    EXPECT_EQ(U8(row.firstLink), expected.links > 0 ? firstLink : "");
}

TEST_F(EngineCheckTest, ClassicAndTodaysEnginesInEveryMode) {
    struct Row {
        const char* name;
        std::vector<std::string> options;
        Expected classic[SEARCH_ENGINE_COUNT];
        Expected current[SEARCH_ENGINE_COUNT];
        bool passes[3][SEARCH_ENGINE_COUNT];  // classic, current, auto
    };
    const Expected pattern{false, PAGE_FORMAT_PATTERN, 3};
    const Expected today{false, PAGE_FORMAT_CURRENT, 3};
    const Expected none{false, PAGE_FORMAT_NONE, 0};
    const Expected refused{true, PAGE_FORMAT_NONE, 0};
    const Row rows[] = {
        {"classic era",
         {"--pictures-per-page", "3"},
         {pattern, pattern, pattern, pattern},
         {today, today, today, today},
         {{true, true, true, true}, {true, true, true, true}, {true, true, true, true}}},
        // Bing's classic paths answer in today's format; the others' hold no record.
        {"today's era, 360 refusing today's requests",
         {"--pictures-per-page", "3", "--engine-era", "all=current", "--refuse", "360=forbidden"},
         {none, today, none, none},
         {today, today, today, refused},
         {{false, true, false, false}, {true, true, true, false}, {true, true, true, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartSimulator(row.options);
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            SCOPED_TRACE(GetEngineProfile(engine).hostSetting);
            const std::vector<EngineCheckRow> checked = CheckEngine(engine, u"树莓派");
            ASSERT_EQ(checked.size(), 2u);
            const char* keys[] = {"baidu", "bing", "sogou", "360"};
            const std::string link = Base() + "/pic/" + keys[engine] + "/page1-1.jpg";
            ExpectRow(checked[0], ENGINE_API_CLASSIC, row.classic[engine], link);
            ExpectRow(checked[1], ENGINE_API_CURRENT, row.current[engine], link);
            const ENUM_ENGINE_API modes[] = {ENGINE_API_CLASSIC, ENGINE_API_CURRENT,
                                             ENGINE_API_AUTO};
            for (int mode = 0; mode < 3; ++mode) {
                EXPECT_EQ(EngineCheckPasses(checked, modes[mode]), row.passes[mode][engine])
                    << mode;
            }
        }
    }
}

TEST_F(EngineCheckTest, LinesSayWhatCameBack) {
    StartSimulator({"--pictures-per-page", "2", "--refuse", "baidu:all=forbidden"});
    const std::vector<EngineCheckRow> refused = CheckEngine(SEARCH_ENGINE_BAIDU, u"猫");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(U8(EngineCheckLine(refused[0])),
              "百度 classic：已连接，被拒绝，原因是：HTTP 状态 403，页面格式：无法识别，链接 0 个");
    EXPECT_FALSE(EngineCheckPasses(refused, ENGINE_API_AUTO));
    const std::vector<EngineCheckRow> served = CheckEngine(SEARCH_ENGINE_BING, u"猫");
    EXPECT_EQ(U8(EngineCheckLine(served[1])),
              "必应 current：已连接，未被拒绝，页面格式：新版格式，链接 2 个，第一个：" + Base() +
                  "/pic/bing/page1-1.jpg");
    m_pSimulator.reset();  // nobody answers on that port any more
    const std::vector<EngineCheckRow> gone = CheckEngine(SEARCH_ENGINE_360, u"猫");
    EXPECT_FALSE(gone[0].reached);
    EXPECT_EQ(U8(EngineCheckLine(gone[1])).rfind("360 current：无法连接，原因是：", 0), 0u);
    EXPECT_FALSE(EngineCheckPasses(gone, ENGINE_API_AUTO));
}

}  // namespace
