// SPDX-License-Identifier: MIT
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

#include "testing/hostile_http_server.h"
#include "testing/spawned_program.h"

namespace testing_support {

// The engines as the simulator and the command line name them, and as the log does.
inline constexpr const char* kEngineKeys[4] = {"baidu", "bing", "sogou", "360"};
inline constexpr const char* kEngineNames[4] = {"百度", "必应", "搜狗", "360"};

// Lines (file_contents.h's TextLines) joined back, each with its newline.
std::string Joined(const std::vector<std::string>& lines);

// A picture's progress line without its newline: "<engine>下载“<keyword>”第<page>页
// 第<number>张...<outcome>" (engine 0 Baidu ... 3 360).
std::string ProgressLine(int engine, int page, int number, const std::string& outcome,
                         const std::string& keyword = "树莓派");

// The summary a run prints last, for the keyword and the saved and failed counts per engine,
// with a line for each engine of `engines` (as --engines lists them).
std::string Summary(const std::string& keyword, const int (&saved)[4], const int (&failed)[4],
                    const std::string& engines = "baidu,bing,sogou,360");

// A JSON file parsed (a discarded value when it is not JSON), and the lines of a run folder's
// manifest.jsonl each parsed (every line must be JSON).
nlohmann::json JsonFile(const std::filesystem::path& file);
std::vector<nlohmann::json> ManifestEntries(const std::filesystem::path& runFolder);

// Checks a manifest's records (ManifestEntries) against the run folder: every record has every
// key (a record of this version its keyword too), a saved one names its file, which has the length
// and SHA-256 (sha256sum's) recorded, any other names none and gives a reason; and the files on
// disk are exactly the saved records' files, besides manifest.jsonl and summary.json (a saved
// picture that a later record of its number says was replaced by a larger near-duplicate has none).
void ExpectManifestMatchesDisk(const std::filesystem::path& runFolder,
                               const std::vector<nlohmann::json>& entries);

// Every file below `folder` that is not a folder, as a path relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder);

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
    std::unique_ptr<CSpawnedProgram> StartCli(std::vector<std::string> options,
                                              ErrorsTo errorsTo = ErrorsTo::kPipe);
    // The one run folder below pics/, or below pics/<below>.
    std::filesystem::path RunFolder(const std::string& below = "");
    // The simulator's record, one JSON text a line, and the same parsed.
    std::vector<std::string> Records();
    std::vector<nlohmann::json> RecordEntries();
    // The targets of the simulator's picture requests, in the order they were read.
    std::vector<std::string> PicturesAsked();

    std::filesystem::path m_dir;
    std::unique_ptr<CSpawnedProgram> m_simulator;
    std::string m_baseUrl;
    std::vector<std::string> m_environment;

  private:
    std::string m_strProgram;
};

// The same with a hostile server (hostile_http_server.h) of the test's own that plays engines:
// their first result pages link to what the test chooses, their follow-up pages are 404.
class CCliHostileRunTest : public CCliRunTest {
  protected:
    using CCliRunTest::CCliRunTest;

    // Plays `engine` (0 Baidu ... 3 360; 360 and Bing have pages here) with a first page that
    // links to `pictures`: paths on the server, or whole links (with a scheme).
    void ServePictures(const std::vector<std::string>& pictures, int engine = 3);
    // Waits until the server has been asked for `count` targets.
    void WaitForRequests(std::size_t count);
    // How often the server was asked for `target`.
    int Asked(const std::string& target) const;

    CHostileHttpServer m_server;
};

}  // namespace testing_support
