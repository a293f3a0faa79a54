// SPDX-License-Identifier: MIT
// The settings that choose the engine API, the waits after a refusal and before a retry, read
// from literal environment values.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/engines/engine_api.h"
#include "testing/environment_override.h"

using namespace quillmoth;
using namespace testing_support;

namespace {

using std::chrono::milliseconds;

TEST(EngineApiSetting, NamesAndEverythingElse) {
    struct Row {
        const char* name;
        std::optional<std::string> value;
        ENUM_ENGINE_API api;
        bool valid;
    };
    const Row rows[] = {
        {"unset", std::nullopt, ENGINE_API_AUTO, true},
        {"empty", "", ENGINE_API_AUTO, true},
        {"classic", "classic", ENGINE_API_CLASSIC, true},
        {"current", "current", ENGINE_API_CURRENT, true},
        {"auto", "auto", ENGINE_API_AUTO, true},
        {"upper case", "CURRENT", ENGINE_API_AUTO, false},
        {"trailing blank", "classic ", ENGINE_API_AUTO, false},
        {"unknown", "new", ENGINE_API_AUTO, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CEnvironmentOverride setting(kEngineApiSetting, row.value);
        bool valid = !row.valid;
        EXPECT_EQ(EngineApiSetting(&valid), row.api);
        EXPECT_EQ(valid, row.valid);
    }
}

TEST(RefusalWaits, TwoWholeNumbersOfMillisecondsOrTheDefaults) {
    struct Row {
        const char* name;
        std::optional<std::string> value;
        milliseconds first;
        milliseconds second;
    };
    const milliseconds five(5000);
    const milliseconds twenty(20000);
    const Row rows[] = {
        {"unset", std::nullopt, five, twenty},
        {"both given", "100,250", milliseconds(100), milliseconds(250)},
        {"no wait at all", "0,0", milliseconds(0), milliseconds(0)},
        {"the longest", "600000,600000", milliseconds(600000), milliseconds(600000)},
        {"one too long", "600001,1", five, twenty},
        {"one number", "100", five, twenty},
        {"second missing", "100,", five, twenty},
        {"blank", "100, 200", five, twenty},
        {"sign", "-1,2", five, twenty},
        {"three numbers", "1,2,3", five, twenty},
        {"empty", "", five, twenty},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CEnvironmentOverride setting(kRefusalWaitsSetting, row.value);
        const auto waits = RefusalWaits();
        EXPECT_EQ(waits[0], row.first);
        EXPECT_EQ(waits[1], row.second);
    }
}

TEST(RetryWaitsPercent, AWholePercentOrAllOfIt) {
    struct Row {
        const char* name;
        std::optional<std::string> value;
        int percent;
    };
    const Row rows[] = {
        {"unset", std::nullopt, 100}, {"the shortest", "1", 1},  {"a tenth", "10", 10},
        {"the whole", "100", 100},    {"none at all", "0", 100}, {"more than all", "101", 100},
        {"a fraction", "2.5", 100},   {"a sign", "+5", 100},     {"empty", "", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CEnvironmentOverride setting(kRetryWaitsSetting, row.value);
        EXPECT_EQ(RetryWaitsPercent(), row.percent);
    }
}

}  // namespace
