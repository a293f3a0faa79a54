#pragma once
// Test support for whole harvests through a console program against the engine simulator, both
// as child processes on loopback: a fixture that starts them, with every wait bounded, and the
// texts a run prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/spawned_program.h"

namespace testing_support {

// The engines as the simulator and the command line name them, and as the log does.
inline constexpr const char* kEngineKeys[4] = {"baidu", "bing", "sogou", "360"};
inline constexpr const char* kEngineNames[4] = {"百度", "必应", "搜狗", "360"};

// The lines of `text` without their newlines, and back.
std::vector<std::string> Lines(const std::string& text);
std::string Joined(const std::vector<std::string>& lines);

// The summary a run prints last, for the keyword and the saved and failed counts per engine.
std::string Summary(const std::string& keyword, const int (&saved)[4], const int (&failed)[4]);

// A folder of the test's own (removed afterwards) with an empty pics/ below it; the simulator
// and the program under test, started on demand and stopped at the end.
class CCliRunTest : public ::testing::Test {
  protected:
    // `program` is the path of the console program that StartCli runs.
    explicit CCliRunTest(std::string program) : m_strProgram(std::move(program)) {}
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator with `options`; the four host settings then point at it.
    void StartSimulator(std::vector<std::string> options);
    // Starts the program with `options` and the environment gathered so far.
    std::unique_ptr<CSpawnedProgram> StartCli(std::vector<std::string> options);
    // The one run folder below pics/.
    std::filesystem::path RunFolder();
    // The simulator's record, one JSON text a line, and the same parsed.
    std::vector<std::string> Records();
    std::vector<nlohmann::json> RecordEntries();

    std::filesystem::path m_dir;
    std::unique_ptr<CSpawnedProgram> m_simulator;
    std::string m_baseUrl;
    std::vector<std::string> m_environment;

  private:
    std::string m_strProgram;
};

}  // namespace testing_support
