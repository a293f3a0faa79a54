// SPDX-License-Identifier: MIT
// Whole harvests with several pictures of each engine in flight (--parallel), against the engine
// simulator and the tests' hostile server: they save what one picture after another saves, under
// the same numbers and names and with the same lines (in the order the pictures are decided);
// --max stays exact; a stop gives the downloads in flight their grace, then counts them failed
// and leaves no file.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/hostile_http_server.h"
#include "testing/spawned_program.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// What a run came to, in a form two runs can be compared by.
struct RunOutcome {
    std::string output;
    std::vector<std::string> sortedLines;
    std::vector<std::string> files;
    std::vector<std::string> pictureTargets;  // the picture requests, sorted
};

class CliParallelTest : public CCliRunTest {
  protected:
    CliParallelTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    // One run of `engines` into pics/<folder> with `options` added.
    RunOutcome Harvest(const std::string& folder, const std::string& engines,
                       std::vector<std::string> options) {
        const std::size_t recordedBefore = RecordEntries().size();
        fs::create_directories(m_dir / "pics" / folder);
        options.insert(options.end(),
                       {"--dir", (m_dir / "pics" / folder).string(), "--engines", engines});
        auto cli = StartCli(options);
        RunOutcome outcome;
        EXPECT_EQ(cli->Wait(120s), 0) << cli->Errors();
        EXPECT_EQ(cli->Errors(), "");
        outcome.output = cli->Output();
        outcome.sortedLines = TextLines(outcome.output);
        std::sort(outcome.sortedLines.begin(), outcome.sortedLines.end());
        outcome.files = FilesBelow(RunFolder(folder));
        const std::vector<json> entries = RecordEntries();
        for (std::size_t i = recordedBefore; i < entries.size(); ++i) {
            if (entries[i]["kind"] != "page") {
                // The request as sent: its target and every header line.
                outcome.pictureTargets.push_back(entries[i].value("target", "") + " " +
                                                 entries[i]["header_lines"].dump());
            }
        }
        std::sort(outcome.pictureTargets.begin(), outcome.pictureTargets.end());
        return outcome;
    }
};

// The picture numbers of `engine`'s progress lines, in the order the lines came.
std::vector<int> NumbersInOrder(const std::string& output, int engine) {
    std::vector<int> numbers;
    const std::string prefix = std::string(kEngineNames[engine]) + "下载“";
    for (const std::string& line : TextLines(output)) {
        const std::size_t page = line.find("页 第");
        if (line.rfind(prefix, 0) == 0 && page != std::string::npos) {
            numbers.push_back(std::stoi(line.substr(page + std::string("页 第").size())));
        }
    }
    return numbers;
}

TEST_F(CliParallelTest, SeveralAtOnceSaveWhatOneAfterAnotherSaves) {
    StartSimulator({"--pages", "3", "--pictures-per-page", "7", "--picture-format", "mixed",
                    "--picture-fault", "360:2:3=status", "--picture-fault",
                    "bing:1:5=not-found-text"});
    const RunOutcome one = Harvest("one", "bing,360", {"--parallel", "1"});
    const RunOutcome many = Harvest("many", "bing,360", {"--parallel", "8"});
    // One after another, each engine's lines follow the picture numbers.
    for (const int engine : {1, 3}) {
        SCOPED_TRACE(kEngineKeys[engine]);
        const std::vector<int> numbers = NumbersInOrder(one.output, engine);
        ASSERT_EQ(numbers.size(), 21u);
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        std::vector<int> numbersMany = NumbersInOrder(many.output, engine);
        std::sort(numbersMany.begin(), numbersMany.end());
        EXPECT_EQ(numbersMany, numbers);
    }
    // The same lines (in the order each picture was decided), the same summary, the same files
    // under the same numbers and names, the same requests.
    EXPECT_EQ(many.sortedLines, one.sortedLines);
    EXPECT_EQ(many.output.substr(many.output.find("****")),
              one.output.substr(one.output.find("****")));
    EXPECT_EQ(many.files, one.files);
    EXPECT_EQ(many.files.size(), 2u * 21u - 2u);
    EXPECT_EQ(many.pictureTargets, one.pictureTargets);
}

TEST_F(CliParallelTest, MaxStaysExactWithSeveralInFlight) {
    StartSimulator({"--pages", "3", "--pictures-per-page", "6", "--picture-fault",
                    "sogou:1:2=status", "--picture-fault", "sogou:1:4=reset"});
    const RunOutcome outcome = Harvest("max", "sogou,360", {"--parallel", "16", "--max", "7"});
    const int saved[4] = {0, 0, 7, 7};
    const int failed[4] = {0, 0, 2, 0};
    EXPECT_EQ(outcome.output.substr(outcome.output.find("****")),
              Summary("树莓派", saved, failed, "sogou,360"));
    EXPECT_EQ(outcome.files.size(), 14u);
}

class CliParallelHostileTest : public CCliHostileRunTest {
  protected:
    CliParallelHostileTest() : CCliHostileRunTest(QUILLMOTH_CLI_PATH) {}
};

TEST_F(CliParallelHostileTest, AStopGivesEveryDownloadInFlightItsGraceThenCountsItFailed) {
    // Above the low-speed limit and 2 GiB announced: without the grace they would take days.
    for (const char* path : {"/drip1.jpg", "/drip2.jpg", "/drip3.jpg"}) {
        m_server.Route(path, HostileDrip(kJpegStart, 2ull << 30, 3000));
    }
    m_server.Route("/done.jpg", HostileReply(200, "image/jpeg", kJpegStart + "whole"));
    ServePictures({"/drip1.jpg", "/done.jpg", "/drip2.jpg", "/drip3.jpg"});
    m_environment.push_back("QUILLMOTH_STOP_GRACE_SECONDS=1");
    auto cli =
        StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360", "--parallel", "4"});
    WaitForRequests(5);  // the page and all four pictures at once
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->Wait(60s), 130) << cli->Errors();  // stopped by Ctrl+C, after the summary
    const std::string out = cli->Output();
    const int saved[4] = {0, 0, 0, 1};
    const int failed[4] = {0, 0, 0, 3};
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed, "360"));
    const std::map<int, std::string> abandoned = {
        {1, "/drip1.jpg"}, {3, "/drip2.jpg"}, {4, "/drip3.jpg"}};
    for (const auto& [number, path] : abandoned) {
        EXPECT_NE(
            out.find(ProgressLine(3, 1, number, "失败! 图片URL为:" + m_server.BaseUrl() + path)),
            std::string::npos)
            << out;
    }
    EXPECT_EQ(FilesBelow(RunFolder()), (std::vector<std::string>{"360/2_done.jpg"}))
        << "no partial picture, no temporary";
}

}  // namespace
