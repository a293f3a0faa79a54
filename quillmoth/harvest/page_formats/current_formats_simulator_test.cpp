// SPDX-License-Identifier: MIT
// The engine simulator's pages in today's formats, made by its own page builder, through the
// current-format readers: what the simulator serves is what the harvest reads.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "quillmoth/harvest/engines/current_engine_profiles.h"
#include "quillmoth/harvest/engines/engine_keys.h"
#include "quillmoth/harvest/page_formats/current_formats.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace std::chrono_literals;
using namespace quillmoth;
using namespace testing_support;

namespace quillmoth {
namespace {

constexpr const char* kBase = "http://127.0.0.1:8123";

std::string SimulatorPage(const char* templateName, int page, int pictures) {
    CSpawnedProgram builder(
        {QUILLMOTH_PYTHON, "-B", QUILLMOTH_SOURCE_DIR "/tools/engine_simulator/current_pages.py",
         templateName, kBase, "树莓派's & <猫>", std::to_string(page), std::to_string(pictures)});
    EXPECT_EQ(builder.Wait(60s), 0) << builder.Errors();
    return builder.Output();
}

TEST(CurrentFormatsSimulatorPages, EveryTemplateGivesItsPictures) {
    struct Row {
        const char* templateName;
        ENUM_SEARCH_ENGINE engine;
        ENUM_ANSWER_FORM asked;
        bool followUps;  // the template today's follow-up requests use
    };
    const Row rows[] = {
        {"BI", SEARCH_ENGINE_BAIDU, ANSWER_HTML, false},
        {"BA", SEARCH_ENGINE_BAIDU, ANSWER_JSON, true},
        {"GA", SEARCH_ENGINE_BING, ANSWER_HTML, true},
        {"SN", SEARCH_ENGINE_SOGOU, ANSWER_JSON, false},
        {"SH", SEARCH_ENGINE_SOGOU, ANSWER_HTML, true},
        {"QJ", SEARCH_ENGINE_360, ANSWER_JSON, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templateName);
        const std::string body = SimulatorPage(row.templateName, 2, 5);
        const CurrentPageLinks found = ExtractCurrentLinks(row.engine, body, row.asked);
        EXPECT_EQ(found.verdict, CURRENT_PAGE_LINKS);
        std::vector<std::string> expected;
        for (int index = 1; index <= 5; ++index) {
            expected.push_back(std::string(kBase) + "/pic/" + std::string(EngineKey(row.engine)) +
                               "/page2-" + std::to_string(index) + ".jpg");
        }
        std::vector<std::string> links;
        for (const CStringW& link : found.links) {
            links.push_back(U8(link));
        }
        EXPECT_EQ(links, expected);
        if (row.followUps) {
            // Today's endpoint asks for the form the profile says.
            EXPECT_EQ(CurrentAnswerForm(GetCurrentEngineProfile(row.engine), 1), row.asked);
        }
        const CurrentPageLinks dry =
            ExtractCurrentLinks(row.engine, SimulatorPage(row.templateName, 9, 0), row.asked);
        EXPECT_EQ(dry.verdict, CURRENT_PAGE_NO_LINKS);
    }
}

}  // namespace
}  // namespace quillmoth
