// SPDX-License-Identifier: MIT
// Whole harvests through quillmoth-cli against the engine simulator, both as child processes on
// loopback. Every wait is bounded.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/hostile_http_server.h"
#include "testing/program_copy.h"
#include "testing/result_page.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
namespace fs = std::filesystem;

// The fixture of this program's runs.
class CliRunTest : public CCliRunTest {
  protected:
    CliRunTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}
};

// Follows a full run of four engines from the progress lines to the files, the summary and the
// requests the simulator recorded. One Sogou picture is made to fail, so both outcomes are
// covered.
TEST_F(CliRunTest, FourEnginesSaveNameCountAndSummarise) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "3", "--picture-fault",
                    "sogou:2:2=not-found-text", "--keyword", "树莓派"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string()});
    // One failed picture among 24 does not change the status, as its engine saved others.
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    EXPECT_EQ(cli->Errors(), "");  // also: no sanitizer report from the child
    const std::string out = cli->Output();
    const std::vector<std::string> lines = TextLines(out);

    for (int engine = 0; engine < 4; ++engine) {
        SCOPED_TRACE(kEngineKeys[engine]);
        const std::string name = kEngineNames[engine];
        EXPECT_EQ(CountOf(out, name + "图片下载线程开启...\n"), 1);
        EXPECT_EQ(CountOf(out, name + "图片下载结束...\n"), 1);
        EXPECT_EQ(CountOf(out, name + "图片无任何搜索结果..."), 0);
        // Numbers run on across the pages of an engine: with 3 pictures per page, the first
        // picture of page 2 is number 4.
        int number = 0;
        for (int page = 1; page <= 2; ++page) {
            for (int index = 1; index <= 3; ++index) {
                ++number;
                const std::string prefix = name + "下载“树莓派”第" + std::to_string(page) +
                                           "页 第" + std::to_string(number) + "张...";
                // Engine 2 is Sogou, matching the fault sogou:2:2 given to the simulator. It hits
                // number 5, which would have been 5_page2-2.jpg.
                const bool fails = engine == 2 && page == 2 && index == 2;
                // The failure text is checked up to the fault's path, and the rest of the link is
                // left open.
                const std::string expected =
                    fails ? prefix + "失败! 图片URL为:" + m_baseUrl + "/fault/not-found-text/"
                          : prefix + "成功!";
                EXPECT_EQ(CountOf(out, expected), 1) << expected;
                const std::string file = std::to_string(number) + "_page" + std::to_string(page) +
                                         "-" + std::to_string(index) + ".jpg";
                const fs::path path = RunFolder() / name / file;
                // A rejected download leaves no file behind.
                EXPECT_EQ(fs::exists(path), !fails) << path;
                if (!fails) {
                    EXPECT_GT(fs::file_size(path), 0u) << path;
                }
            }
        }
        // Page 3 has no links, so it must not produce a progress line.
        EXPECT_EQ(CountOf(out, name + "下载“树莓派”第3页"), 0);
    }
    // The summary closes the output, and stdout holds only log texts.
    const int saved[4] = {6, 6, 5, 6};
    const int failed[4] = {0, 0, 1, 0};
    const std::string summary = Summary("树莓派", saved, failed);
    // Guards the subtraction in the next line, which would wrap around if the output were shorter
    // than the summary.
    ASSERT_GE(out.size(), summary.size());
    EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
    // 4 start lines, 4 engines with 6 pictures each, 4 end lines and a summary of 8 lines, 40 in
    // all. A stray message shows up here even if no other check looks for it.
    EXPECT_EQ(lines.size(), 4u + 24u + 4u + 8u);
    EXPECT_EQ(out.find('\r'), std::string::npos);

    // The run folder is the keyword and fourteen digits.
    const std::string folder = RunFolder().filename().string();
    EXPECT_EQ(folder.rfind("树莓派_", 0), 0u);
    EXPECT_EQ(folder.size(), std::string("树莓派_").size() + 14);

    // Every page request matched its engine's template: pages 1 and 2 with links, then three
    // dry follow-up pages end each crawl.
    int pages[4] = {};
    for (const std::string& record : Records()) {
        if (record.find(R"("kind": "page")") == std::string::npos) {
            continue;
        }
        EXPECT_NE(record.find(R"("matched": true)"), std::string::npos) << record;
        for (int engine = 0; engine < 4; ++engine) {
            // The closing quote is part of the search, so a key matches as a whole and not as the
            // start of a longer one.
            if (record.find(std::string(R"("engine": ")") + kEngineKeys[engine] + "\"") !=
                std::string::npos) {
                ++pages[engine];
            }
        }
    }
    for (int engine = 0; engine < 4; ++engine) {
        EXPECT_EQ(pages[engine], 5) << kEngineKeys[engine];
    }
}

// A stop lets the picture in progress finish, starts no other, and still prints the end line and
// the summary.
TEST_F(CliRunTest, StopDuringSlowDownloadCompletesItThenSummarises) {
    StartSimulator({"--pages", "3", "--pictures-per-page", "5", "--picture-delay", "3"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360"});
    ASSERT_TRUE(cli->WaitForOutput("360图片下载线程开启...\n", 20s)) << cli->Errors();
    // The first page is recorded as it is answered; the first picture then takes 3 s.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    // The start line comes before the first request, so it does not show that the crawl is under
    // way. Polling the simulator's records does, and the time limit keeps a run without requests
    // from looping forever.
    while (CountOf(Joined(Records()), R"("kind": "page")") == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the first page never came";
        std::this_thread::sleep_for(10ms);
    }
    // Places the signal inside the 3 seconds the first picture takes. Without the pause it could
    // arrive before the picture was asked for, and nothing would be saved.
    std::this_thread::sleep_for(500ms);
    cli->Signal(SIGINT);
    // A stop by Ctrl+C tells a script so, after the summary.
    ASSERT_EQ(cli->Wait(60s), 130) << cli->Errors();
    EXPECT_EQ(cli->Errors(), "");
    const std::string out = cli->Output();
    const std::vector<std::string> lines = TextLines(out);
    // Start line, one picture and end line, then a summary of 5 lines: four fixed ones and one per
    // chosen engine, against 8 for four engines.
    ASSERT_EQ(lines.size(), 3u + 5u) << out;
    EXPECT_EQ(lines[0], "360图片下载线程开启...");
    EXPECT_EQ(lines[1], "360下载“树莓派”第1页 第1张...成功!");
    EXPECT_EQ(lines[2], "360图片下载结束...");
    const int saved[4] = {0, 0, 0, 1};
    const int failed[4] = {0, 0, 0, 0};
    // The summary opens with a row of stars, so everything from the first "****" to the end has to
    // equal it.
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed, "360"));
    EXPECT_TRUE(fs::exists(RunFolder() / "360" / "1_page1-1.jpg"));
    EXPECT_FALSE(fs::exists(RunFolder() / "360" / "2_page1-2.jpg"));
    int pictures = 0;
    int pages = 0;
    for (const std::string& record : Records()) {
        pictures += record.find(R"("kind": "picture")") != std::string::npos ? 1 : 0;
        pages += record.find(R"("kind": "page")") != std::string::npos ? 1 : 0;
    }
    // The second picture is missing on disk because it was never requested, not because it was
    // thrown away.
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(pages, 1);
}

// The count of dry pages starts again when a page has links. Pages 2 and 3 make two in a row, page
// 4 clears them, and pages 5 to 7 make the three that end the crawl.
TEST_F(CliRunTest, OnlyThreeDryPagesInARowEndACrawl) {
    // Pages 2 and 3 are error pages without links; page 4 has links again, so the crawl goes
    // on to it and ends after pages 5, 6 and 7.
    StartSimulator({"--pages", "4", "--pictures-per-page", "2", "--page-fault",
                    "baidu:2=not-found-text", "--page-fault", "baidu:3=status?code=500"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "baidu"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const std::string out = cli->Output();
    EXPECT_EQ(CountOf(out, "百度下载“树莓派”第1页 第1张...成功!\n"), 1);
    EXPECT_EQ(CountOf(out, "百度下载“树莓派”第1页 第2张...成功!\n"), 1);
    EXPECT_EQ(CountOf(out, "第2页"), 0);
    EXPECT_EQ(CountOf(out, "第3页"), 0);
    // Pages without links use up no picture numbers: page 1 had 1 and 2, so page 4 goes on with 3.
    EXPECT_EQ(CountOf(out, "百度下载“树莓派”第4页 第3张...成功!\n"), 1);
    EXPECT_EQ(CountOf(out, "百度下载“树莓派”第4页 第4张...成功!\n"), 1);
    EXPECT_EQ(CountOf(out, "*  百度下载图片成功4张，失败0张...\n"), 1);
    int pages = 0;
    for (const std::string& record : Records()) {
        // Counts the Baidu records that are not pictures, instead of asking for the kind "page",
        // so that a faulty page recorded under another kind is still counted.
        pages += record.find(R"("engine": "baidu")") != std::string::npos &&
                         record.find(R"("kind": "picture")") == std::string::npos
                     ? 1
                     : 0;
    }
    // Four pages up to the last one with links, then three dry ones.
    EXPECT_EQ(pages, 7);
}

// The status is 128 plus the signal number, 15 for SIGTERM, as shells report it; SIGINT gives 130
// in the same way.
TEST_F(CliRunTest, SigtermIsAStopToo) {
    StartSimulator({"--pages", "2", "--picture-delay", "1"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "baidu,bing"});
    ASSERT_TRUE(cli->WaitForOutput("必应图片下载线程开启...\n", 20s));
    std::this_thread::sleep_for(300ms);
    cli->Signal(SIGTERM);
    ASSERT_EQ(cli->Wait(60s), 143);
    EXPECT_EQ(CountOf(cli->Output(), "*  搜索 “树莓派”结束!\n"), 1);
    // Searched without an engine name, so the count covers the end lines of both engines.
    EXPECT_EQ(CountOf(cli->Output(), "图片下载结束...\n"), 2);
}

// An engine that finds nothing reports so between its start and end lines and leaves no folder
// behind.
TEST_F(CliRunTest, EngineWithoutResultsFinishesTheRunByItself) {
    StartSimulator({"--no-results", "bing"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "bing"});
    // Results that ran out at once are a normal end.
    ASSERT_EQ(cli->Wait(60s), 0);
    const int zero[4] = {0, 0, 0, 0};
    // The whole output is compared, which also shows that no dry page is reported on its own.
    EXPECT_EQ(cli->Output(),
              "必应图片下载线程开启...\n必应图片无任何搜索结果...\n必应图片下载结束...\n" +
                  Summary("树莓派", zero, zero, "bing"));
    // Its folder and the run folder held no picture: neither is left behind.
    EXPECT_TRUE(fs::is_empty(m_dir / "pics"));
}

// With no results anywhere, all four engines end at nearly the same time, which is when a summary
// could be printed twice or not at all.
TEST_F(CliRunTest, AllEnginesEndingAtOnceFinishOnce) {
    StartSimulator({"--no-results", "all"});
    // The order in which the engines end can differ from run to run, so several rounds give a
    // mistake more chances to show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto cli = StartCli({"--dir", (m_dir / "pics").string()});
        ASSERT_EQ(cli->Wait(60s), 0);
        EXPECT_EQ(cli->Errors(), "");
        const std::string out = cli->Output();
        EXPECT_EQ(CountOf(out, "*  搜索 “"), 1);
        EXPECT_EQ(CountOf(out, "图片无任何搜索结果...\n"), 4);
        // Per engine a start line, a "no results" line and an end line, then the 8 lines of the
        // summary: 20.
        EXPECT_EQ(TextLines(out).size(), 4u * 3u + 8u);
    }
}

TEST_F(CliRunTest, RunsBackToBackStartFromPictureOne) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "2"});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round saves below a folder of its own, so the second run finds nothing of the
        // first.
        auto cli = StartCli({"--dir", (m_dir / "pics" / std::to_string(round)).string(),
                             "--engines", "sogou", "--keyword", "猫"});
        ASSERT_EQ(cli->Wait(60s), 0);
        EXPECT_EQ(CountOf(cli->Output(), "搜狗下载“猫”第1页 第1张...成功!\n"), 1);
        EXPECT_EQ(CountOf(cli->Output(), "搜狗下载“猫”第1页 第2张...成功!\n"), 1);
        EXPECT_EQ(CountOf(cli->Output(), "*  搜狗下载图片成功2张，失败0张...\n"), 1);
    }
}

// A link's query stays in the file name for Bing and Sogou, while the names for 360 and Baidu end
// before it. The "?" is kept because Linux allows it in names.
TEST_F(CliRunTest, LinksWithQueriesAreSavedUnderLinuxNames) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1", "--link-suffix", "?w=300"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string()});
    ASSERT_EQ(cli->Wait(60s), 0);
    const fs::path run = RunFolder();
    EXPECT_TRUE(fs::exists(run / "必应" / "1_page1-1.jpg?w=300"));
    EXPECT_TRUE(fs::exists(run / "搜狗" / "1_page1-1.jpg?w=300"));
    EXPECT_TRUE(fs::exists(run / "360" / "1_page1-1.jpg"));
    EXPECT_TRUE(fs::exists(run / "百度" / "1_page1-1.jpg"));
    EXPECT_EQ(CountOf(cli->Output(), "成功!\n"), 4);
}

// When no search page can be opened, the output has to give the reason and not claim that there
// were no results.
TEST_F(CliRunTest, UnreachableEnginesSayWhy) {
    struct Row {
        const char* name;
        std::string host;
        std::string reason;
    };
    const Row rows[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()),
         "无法与服务器建立连接。"},
        {"name that does not resolve", std::string("http://") + kUnresolvableHost,
         "无法解析服务器的名称或地址。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the whole environment list, and no_proxy=* keeps a proxy set on the machine
        // from answering in place of the unreachable host.
        m_environment = {"no_proxy=*"};
        for (const char* setting : {"QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST",
                                    "QUILLMOTH_SOGOU_HOST", "QUILLMOTH_360_HOST"}) {
            m_environment.push_back(std::string(setting) + "=" + row.host);
        }
        auto cli = StartCli({"--dir", (m_dir / "pics").string()});
        ASSERT_EQ(cli->Wait(120s), 1);  // a failed shard shows
        const std::string out = cli->Output();
        // Each engine's reason stands between its start and end lines, and nothing claims that
        // the engines found nothing.
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            const std::string name = kEngineNames[engine];
            const std::size_t start = out.find(name + "图片下载线程开启...\n");
            const std::size_t reason =
                out.find(name + "图片搜索页无法打开，原因是：" + row.reason + "\n");
            const std::size_t end = out.find(name + "图片下载结束...\n");
            ASSERT_NE(reason, std::string::npos) << out;
            // A missing start line gives npos, the largest value, and so fails this comparison as
            // well.
            EXPECT_LT(start, reason);
            EXPECT_LT(reason, end);
        }
        EXPECT_EQ(CountOf(out, "图片无任何搜索结果"), 0);
        const int zero[4] = {0, 0, 0, 0};
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", zero, zero));
        // Start, reason and end for each of four engines plus 8 summary lines. A reason given
        // again for every retry or page would raise the count.
        EXPECT_EQ(TextLines(out).size(), 4u * 3u + 8u);
    }
}

// The hostile server plays 360: its first page links to `pictures` (paths on the server),
// follow-up pages are 404.
class CliHostileRunTest : public CCliHostileRunTest {
  protected:
    CliHostileRunTest() : CCliHostileRunTest(QUILLMOTH_CLI_PATH) {}
    // The arguments shared by the hostile tests. Limits and grace periods go in through
    // m_environment, so a test has to add them before this call.
    std::unique_ptr<CSpawnedProgram> StartHarvest() {
        return StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360"});
    }
    // Every file below the run folder.
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        // The iterator throws if the save folder does not exist, so a test that removes it has to
        // create it again before the next check.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir / "pics")) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().filename().string());
            }
        }
        // Directory order is unspecified; sorting lets the tests compare against a fixed list.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Line(int number, const std::string& outcome) {
        // Engine 3 is 360, and the page is always 1 because the server offers links on its first
        // page alone.
        return ProgressLine(3, 1, number, outcome);
    }
    std::string Failed(const std::string& picture) {
        return "失败! 图片URL为:" + m_server.BaseUrl() + picture;
    }
};

// Six replies, two of them pictures. An error status, an empty body, HTML sent as a JPEG and a
// connection cut after a valid start must all fail and leave no file.
TEST_F(CliHostileRunTest, OnlyPicturesAreKept) {
    m_server.Route("/error.png", HostileReply(500, "text/html", "<html><h1>500</h1></html>"));
    m_server.Route("/empty.jpg", HostileReply(200, "image/jpeg", ""));
    m_server.Route("/page.jpg", HostileReply(200, "image/jpeg", "<html>not a picture</html>"));
    m_server.Route("/reset.jpg", HostileReset(kJpegStart));
    m_server.Route("/good.jpg", HostileReply(200, "image/jpeg", kJpegStart + "body"));
    // A GIF announced as plain text is kept, while page.jpg, announced as a JPEG, is not: the
    // bytes decide, not the announced type.
    m_server.Route("/good.gif", HostileReply(200, "text/plain", kGifStart + "body"));
    // The order in this list fixes the picture numbers 1 to 6 expected below.
    ServePictures(
        {"/error.png", "/empty.jpg", "/page.jpg", "/reset.jpg", "/good.jpg", "/good.gif"});
    auto cli = StartHarvest();
    // Four failures still give status 0, because the engine saved two pictures.
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const int saved[4] = {0, 0, 0, 2};
    const int failed[4] = {0, 0, 0, 4};
    EXPECT_EQ(cli->Output(), "360图片下载线程开启...\n" + Line(1, Failed("/error.png")) + "\n" +
                                 Line(2, Failed("/empty.jpg")) + "\n" +
                                 Line(3, Failed("/page.jpg")) + "\n" +
                                 Line(4, Failed("/reset.jpg")) + "\n" + Line(5, "成功!") + "\n" +
                                 Line(6, "成功!") + "\n360图片下载结束...\n" +
                                 Summary("树莓派", saved, failed, "360"));
    // The numbers 1 to 4 went to the failed pictures and are not given out again. The list also
    // shows that no partial file stayed behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"5_good.jpg", "6_good.gif"}));
}

// Tries the size limit with a body that never ends, one just above the limit and one just below
// it.
TEST_F(CliHostileRunTest, PicturesBeyondTheLimitAreGivenUp) {
    m_server.Route("/endless.jpg", HostileEndless(kJpegStart));
    // The body is 1048576 bytes plus the JPEG start, so it passes 1 MiB by those few bytes.
    m_server.Route("/big.jpg",
                   HostileReply(200, "image/jpeg", kJpegStart + std::string(1024 * 1024, 'b')));
    // Slightly more than 1000000 bytes with the JPEG start, yet it has to be saved: the setting
    // counts in units of 1024 * 1024, not in millions.
    m_server.Route("/fits.jpg",
                   HostileReply(200, "image/jpeg", kJpegStart + std::string(1000000, 'f')));
    ServePictures({"/endless.jpg", "/big.jpg", "/fits.jpg"});
    m_environment.push_back("QUILLMOTH_MAX_PICTURE_MB=1");
    auto cli = StartHarvest();
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const std::string out = cli->Output();
    EXPECT_EQ(CountOf(out, Line(1, Failed("/endless.jpg")) + "\n"), 1) << out;
    EXPECT_EQ(CountOf(out, Line(2, Failed("/big.jpg")) + "\n"), 1) << out;
    EXPECT_EQ(CountOf(out, Line(3, "成功!") + "\n"), 1) << out;
    EXPECT_EQ(Files(), (std::vector<std::string>{"3_fits.jpg"}));
    // The endless body was given up soon after the limit, not read on.
    EXPECT_LT(m_server.BodyBytesSent(), 64u * 1024 * 1024);
}

// A stop normally lets the current picture finish. This one trickles on for too long, so after the
// grace period it is dropped and counted as failed.
TEST_F(CliHostileRunTest, StopAbandonsAStalledPictureAfterItsGrace) {
    // Above the low-speed limit and 2 GiB announced: without the grace it would take days.
    m_server.Route("/drip.jpg", HostileDrip(kJpegStart, 2ull << 30, 3000));
    ServePictures({"/drip.jpg", "/next.jpg"});
    auto cli = StartHarvest();
    // The first request is the search page, the second the picture, so the signal finds the
    // download already running.
    WaitForRequests(2);
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->Wait(60s), 130) << cli->Errors();
    EXPECT_EQ(cli->Errors(), "");
    const int saved[4] = {0, 0, 0, 0};
    const int failed[4] = {0, 0, 0, 1};
    EXPECT_EQ(cli->Output(), "360图片下载线程开启...\n" + Line(1, Failed("/drip.jpg")) +
                                 "\n360图片下载结束...\n" +
                                 Summary("树莓派", saved, failed, "360"));
    // The page and drip.jpg. A third request would mean that the stop went on to the next picture.
    EXPECT_EQ(m_server.Targets().size(), 2u) << "the next picture was not asked for";
    EXPECT_TRUE(Files().empty()) << "no partial picture, no temporary";
}

// With the grace set to an hour, a run that ends within 60 seconds can only have been ended by the
// second signal.
TEST_F(CliHostileRunTest, SecondSignalAbandonsAtOnce) {
    m_server.Route("/drip.jpg", HostileDrip(kJpegStart, 2ull << 30, 3000));
    ServePictures({"/drip.jpg"});
    // A grace far beyond the test's patience: only the second signal can end the wait.
    m_environment.push_back("QUILLMOTH_STOP_GRACE_SECONDS=3600");
    // Both signals are tried as the second one, each time after a SIGINT.
    for (const int second : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(second == SIGINT ? "SIGINT" : "SIGTERM");
        // The server keeps its list of requests over both rounds, so the wait below counts from
        // here: one page and one picture more.
        const std::size_t before = m_server.Targets().size();
        auto cli = StartHarvest();
        WaitForRequests(before + 2);
        cli->Signal(SIGINT);
        // Pending signals of the same kind merge into one. The pause lets the first SIGINT be
        // handled before another is sent.
        std::this_thread::sleep_for(300ms);
        cli->Signal(second);
        // The first signal, the stop, gives the status.
        ASSERT_EQ(cli->Wait(60s), 130) << cli->Errors();
        const int saved[4] = {0, 0, 0, 0};
        const int failed[4] = {0, 0, 0, 1};
        // While the stop waited, nothing was printed.
        EXPECT_EQ(cli->Output(), "360图片下载线程开启...\n" + Line(1, Failed("/drip.jpg")) +
                                     "\n360图片下载结束...\n" +
                                     Summary("树莓派", saved, failed, "360"));
        EXPECT_TRUE(Files().empty());
        // Empties the save folder so that the next round's check for leftover files sees its own
        // files. The folder itself has to exist again for that check.
        fs::remove_all(m_dir / "pics");
        fs::create_directories(m_dir / "pics");
    }
}

// What a terminal would obey: C0 controls but the newline, DEL, and C1 controls in UTF-8.
std::vector<std::string> ControlBytes(const std::string& out) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < out.size(); ++at) {
        // char may be signed, in which case 0xC2 would be negative and pass for a control below
        // 0x20.
        const auto byte = static_cast<unsigned char>(out[at]);
        // Code points 0x80 to 0x9F are encoded in UTF-8 as 0xC2 and one more byte: 0x9B is C2 9B.
        // The length check keeps a 0xC2 at the very end from reading past the text.
        const bool c1 = byte == 0xC2 && at + 1 < out.size() &&
                        static_cast<unsigned char>(out[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(out[at + 1]) <= 0x9F;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
            // Keeps up to 20 bytes before the find and at most 40 in all, so that a failed check
            // shows where the control stood. A find at offset 5 starts the excerpt at 0.
            found.push_back(out.substr(at >= 20 ? at - 20 : 0, 40));
        }
    }
    return found;
}

TEST_F(CliRunTest, ControlBytesOfLinksAndKeywordsNeverReachTheTerminal) {
    // Bing's pages carry their links unescaped: a title change and a screen clear in each.
    const std::string payload = "\x1B]0;title\x07\x1B[2J";
    // The first picture is made to fail because a failure line prints the link, and with it the
    // payload; a success line does not.
    StartSimulator({"--pages", "1", "--pictures-per-page", "2", "--picture-fault",
                    "bing:1:1=not-found-text", "--link-suffix", payload});
    // The keyword brings an escape character and a C1 control, so both kinds have to be caught in
    // progress lines, summary and folder name.
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "bing", "--keyword",
                         "猫\x1B[2J\xC2\x9B"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const std::string out = cli->Output();
    EXPECT_EQ(ControlBytes(out), std::vector<std::string>()) << out;
    // Each control is shown as a backslash, x and two hex digits, and the characters around it
    // stay as they are. The two bytes C2 9B in the keyword become a single \x9B.
    const std::string shown = "\\x1B]0;title\\x07\\x1B[2J";
    EXPECT_EQ(CountOf(out, "必应下载“猫\\x1B[2J\\x9B”第1页 第1张...失败! 图片URL为:" + m_baseUrl +
                               "/fault/not-found-text/page1-1.jpg" + shown + "\n"),
              1)
        << out;
    EXPECT_EQ(CountOf(out, "必应下载“猫\\x1B[2J\\x9B”第1页 第2张...成功!\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "*  搜索 “猫\\x1B[2J\\x9B”结束!\n"), 1);
    // Names hold "_" where the controls were; the picture's own link was asked for unchanged.
    const fs::path run = RunFolder();
    // The first "_" stands for the escape character, the next for the C1 control, and the last is
    // the separator before the date.
    EXPECT_EQ(run.filename().string().rfind("猫_[2J__", 0), 0u) << run;
    EXPECT_TRUE(fs::exists(run / "必应" / "2_page1-2.jpg_]0;title__[2J"));
    int asked = 0;
    for (const std::string& record : Records()) {
        // The request carries the controls percent-encoded, %1B and %07: the link is changed for
        // display and for file names, not for the server.
        asked += record.find(R"("target": "/pic/bing/page1-2.jpg%1B]0;title%07%1B[2J")") !=
                         std::string::npos
                     ? 1
                     : 0;
    }
    EXPECT_EQ(asked, 1) << Joined(Records());
}

// A keyword with "../" must not lead out of the save folder, while the progress line still shows
// it as typed.
TEST_F(CliRunTest, ParentPartsOfAKeywordStayInsideTheSaveFolder) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    // Nested this deep so that two steps up from the save folder end in "a", still below m_dir,
    // where the search that follows would find an escaped file.
    const fs::path save = m_dir / "a" / "b" / "pics";
    fs::create_directories(save);
    auto cli = StartCli({"--dir", save.string(), "--engines", "360", "--keyword", "../../ESCAPED"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    EXPECT_EQ(CountOf(cli->Output(), "360下载“../../ESCAPED”第1页 第1张...成功!\n"), 1);
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
        // The simulator's own record file lies in m_dir too and is not a picture.
        if (entry.is_regular_file() && entry.path().filename() != "record.jsonl") {
            // Relative to the save folder, a picture that got out would show as a path starting
            // with "..".
            pictures.push_back(fs::relative(entry.path(), save));
        }
    }
    ASSERT_EQ(pictures.size(), 1u);
    const std::string picture = pictures.front().string();
    // Each ".." has turned into "__", while the slashes still separate folders.
    EXPECT_EQ(picture.rfind("__/__/ESCAPED_", 0), 0u) << picture;
    EXPECT_EQ(picture.substr(picture.size() - std::string("/360/1_page1-1.jpg").size()),
              "/360/1_page1-1.jpg");
}

// When the save folder cannot be written, each engine names its folder and the reason, and no
// request goes out.
TEST_F(CliRunTest, AReadOnlySaveFolderDownloadsNothingAndSaysWhy) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "3"});
    const fs::path save = m_dir / "pics";
    ASSERT_EQ(::chmod(save.c_str(), 0555), 0);
    std::vector<std::string> arguments = {"--dir", save.string()};
    std::unique_ptr<CSpawnedProgram> cli;
    if (::geteuid() == 0) {
        // Root writes anywhere: the run is made as the unprivileged user "nobody".
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "setpriv is needed to run quillmoth-cli unprivileged";
        }
        // The build tree may lie where nobody cannot enter (a checkout in /root): nobody runs
        // a copy of the program and its libraries beside the save folder instead.
        std::string why;
        const std::string program = CopyForEveryone(QUILLMOTH_CLI_PATH, m_dir / "program", &why);
        if (program.empty()) {
            GTEST_SKIP() << "quillmoth-cli cannot be run as nobody here: " << why;
        }
        // setpriv takes these options and drops to user and group 65534. "--" ends its options, so
        // that the program's own arguments reach the program.
        arguments.insert(arguments.begin(),
                         {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
        std::vector<std::string> command = {"/usr/bin/setpriv"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // This branch spawns the process directly and not through StartCli, so it has to hand over
        // the environment itself. The copy can be extended without changing the fixture's list.
        std::vector<std::string> environment = m_environment;
        // A ThreadSanitizer build reads its suppressions at start: nobody gets a copy it can read.
        const char* tsan = std::getenv("TSAN_OPTIONS");
        const std::string options = tsan != nullptr ? tsan : "";
        const std::size_t at = options.find("suppressions=");
        if (at != std::string::npos) {
            const std::size_t from = at + std::string("suppressions=").size();
            // The path ends at a space or a colon, or with the text. In
            // "suppressions=/x/a.supp:halt_on_error=1" it runs from offset 13 to 22. Without a
            // separator `end` is npos, and substr stops at the end of the text.
            const std::size_t end = options.find_first_of(" :", from);
            const fs::path copy = m_dir / "program" / "tsan.supp";
            std::error_code error;
            fs::copy_file(options.substr(from, end - from), copy,
                          fs::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << error.message();
            ::chmod(copy.c_str(), 0644);
            // Puts the copied file's path in place of the old one and keeps the options before and
            // after it.
            environment.push_back("TSAN_OPTIONS=" + options.substr(0, from) + copy.string() +
                                  (end == std::string::npos ? "" : options.substr(end)));
        }
        cli = std::make_unique<CSpawnedProgram>(command, environment);
    } else {
        cli = StartCli(arguments);
    }
    ASSERT_EQ(cli->Wait(60s), 1) << cli->Errors();
    ::chmod(save.c_str(), 0755);
    const std::string out = cli->Output();
    for (int engine = 0; engine < 4; ++engine) {
        SCOPED_TRACE(kEngineKeys[engine]);
        const std::string name = kEngineNames[engine];
        // Stops before the date in the folder name, which the test cannot know; the end of the
        // line is checked separately.
        const std::string line = name + "图片保存目录无法使用：" + save.string() + "/树莓派_";
        const std::size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string whole = out.substr(at, out.find('\n', at) - at);
        const std::string reason = "/" + name + "/，原因是：拒绝访问。";
        ASSERT_GE(whole.size(), reason.size());
        EXPECT_EQ(whole.substr(whole.size() - reason.size()), reason) << whole;
        EXPECT_GT(out.find(name + "图片下载结束...\n"), at);
        EXPECT_EQ(CountOf(out, name + "下载“"), 0);
    }
    const int zero[4] = {0, 0, 0, 0};
    EXPECT_NE(out.find(Summary("树莓派", zero, zero)), std::string::npos) << out;
    // Not one request: neither a page nor a picture.
    EXPECT_EQ(Records(), std::vector<std::string>());
    EXPECT_TRUE(fs::is_empty(save));
}

// 360 saves both of its pictures, yet the status is 1: a single chosen engine with failures and no
// saved picture is enough.
TEST_F(CliRunTest, AnEngineWhosePicturesAllFailEndsShort) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "2", "--picture-fault",
                    "bing:1:1=status", "--picture-fault", "bing:1:2=status"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "bing,360"});
    ASSERT_EQ(cli->Wait(60s), 1) << cli->Errors();
    const int saved[4] = {0, 0, 0, 2};
    const int failed[4] = {0, 2, 0, 0};
    const std::string out = cli->Output();
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed, "bing,360"));
}

// A dry run asks for the search pages and prints one line per link, but requests no picture and
// creates no folder.
TEST_F(CliRunTest, ADryRunListsWhatWouldBeDownloadedAndWritesNothing) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--link-suffix", "?w=1"});
    struct Row {
        const char* name;
        std::vector<std::string> options;
        int listed;  // per engine
    };
    // Two pages of two pictures make 4 links per engine. With --max 3 the fourth has to be
    // missing, and the limit holds for each engine, not for both together.
    const Row rows[] = {
        {"every link", {}, 4},
        {"--max counts the links", {"--max", "3"}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The simulator's records add up over the rows, so the requests of this run start at this
        // index.
        const std::size_t recordsBefore = Records().size();
        std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                              "bing,360", "--dry-run"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        auto cli = StartCli(arguments);
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        EXPECT_EQ(cli->Errors(), "");
        const std::string out = cli->Output();
        // The positions of Bing and 360 in kEngineKeys.
        for (const int engine : {1, 3}) {
            SCOPED_TRACE(kEngineKeys[engine]);
            for (int number = 1; number <= 4; ++number) {
                // Turns a running number into page and position with two pictures per page: 3
                // gives page 4 / 2 = 2 and position 4 % 2 + 1 = 1; 2 gives page 1 and position 2.
                const std::string stem = "page" + std::to_string((number + 1) / 2) + "-" +
                                         std::to_string((number + 1) % 2 + 1) + ".jpg";
                // The link as a download would ask for it, the name it would be saved under
                // (Bing's keeps the page's query).
                const std::string name = engine == 1 ? stem + "?w=1" : stem;
                // Tab-separated fields: engine key, number, file name, link.
                const std::string line = std::string(kEngineKeys[engine]) + "\t" +
                                         std::to_string(number) + "\t" + std::to_string(number) +
                                         "_" + name + "\t" + m_baseUrl + "/pic/" +
                                         kEngineKeys[engine] + "/" + stem + "\n";
                EXPECT_EQ(CountOf(out, line), number <= row.listed ? 1 : 0) << line << out;
            }
        }
        EXPECT_EQ(CountOf(out, "下载“"), 0) << "no progress line: nothing was downloaded";
        const int zero[4] = {0, 0, 0, 0};
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", zero, zero, "bing,360"));
        // Not a file, not a folder, not one request for a picture; the pages were asked for.
        EXPECT_TRUE(fs::is_empty(m_dir / "pics"));
        int pictures = 0;
        int pages = 0;
        const std::vector<std::string> records = Records();
        for (std::size_t at = recordsBefore; at < records.size(); ++at) {
            pictures += records[at].find(R"("kind": "picture")") != std::string::npos ? 1 : 0;
            pages += records[at].find(R"("kind": "page")") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(pictures, 0);
        EXPECT_GT(pages, 0);
    }
}

// Runs the same harvest under three locales and expects the same text, byte for byte.
TEST_F(CliRunTest, TheProgressLinesAndTheSummaryAreChineseInEveryLocale) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "2"});
    std::string chinese;
    for (const char* locale : {"LANG=C", "LANG=en_US.UTF-8", "LANG=de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // substr(5) cuts off "LANG=", which leaves a folder named after the locale, such as
        // "en_US.UTF-8".
        const fs::path save = m_dir / "pics" / std::string(locale).substr(5);
        fs::create_directories(save);
        m_environment.push_back(locale);
        // An empty LC_ALL counts as not set, so a value from the machine cannot override LANG.
        m_environment.push_back("LC_ALL=");
        auto cli = StartCli({"--dir", save.string(), "--engines", "360"});
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        // Takes off the two settings added above, so that the next round does not carry two values
        // for LANG.
        m_environment.resize(m_environment.size() - 2);
        if (chinese.empty()) {
            chinese = cli->Output();
            EXPECT_EQ(CountOf(chinese, "360下载“树莓派”第1页 第2张...成功!\n"), 1) << chinese;
        }
        // The first round's output is the reference for the others. The whole text can be
        // compared, as neither the save folder nor the date appears in it.
        EXPECT_EQ(cli->Output(), chinese);
    }
}

TEST_F(CliRunTest, InputChecksAndUsage) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        // Either the exact error text or the word "usage", which selects the looser check for
        // messages that name a wrong option or engine.
        std::string err;
        bool usageOnStdout;
    };
    const Row rows[] = {
        {"empty keyword", {"--keyword", ""}, 2, "请填写搜索关键字和保存图片文件夹路径！\n", false},
        {"empty folder", {"--dir", ""}, 2, "请填写搜索关键字和保存图片文件夹路径！\n", false},
        {"text check first",
         {"--keyword", "", "--engines", ""},
         2,
         "请填写搜索关键字和保存图片文件夹路径！\n",
         false},
        {"no engine", {"--engines", ""}, 2, "请至少勾选一个搜索引擎！\n", false},
        {"unknown option", {"--fast"}, 2, "usage", false},
        {"unknown engine", {"--engines", "google"}, 2, "usage", false},
        {"help", {"--help"}, 0, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string()};
        // The row's options come after the usual --dir, so the row with an empty --dir relies on
        // the later value winning.
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        auto cli = StartCli(arguments);
        ASSERT_EQ(cli->Wait(20s), row.status);
        if (row.err == "usage") {
            // The option or engine named, and the way to the usage, in two lines.
            EXPECT_EQ(cli->Errors().rfind("quillmoth-cli: ", 0), 0u) << cli->Errors();
            EXPECT_EQ(CountOf(cli->Errors(), "\n"), 2) << cli->Errors();
            // The last argument is the one at fault in these rows, "--fast" or "google", and the
            // message has to name it.
            EXPECT_NE(cli->Errors().find(row.arguments.back()), std::string::npos);
            EXPECT_TRUE(cli->Output().empty());
        } else if (row.usageOnStdout) {
            EXPECT_NE(cli->Output().find("--keyword"), std::string::npos);
        } else {
            EXPECT_EQ(cli->Errors(), row.err);
            EXPECT_TRUE(cli->Output().empty());
        }
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "pics"));  // no run started
}

// A host setting with a scheme other than HTTP is refused before the run starts, with status 2 as
// for wrong arguments and with the name of the variable in the message.
TEST_F(CliRunTest, InvalidHostSettingIsRefused) {
    m_environment = {"QUILLMOTH_SOGOU_HOST=ftp://example"};
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "sogou"});
    ASSERT_EQ(cli->Wait(20s), 2);
    EXPECT_NE(cli->Errors().find("QUILLMOTH_SOGOU_HOST"), std::string::npos);
    EXPECT_TRUE(cli->Output().empty());
}

}  // namespace
