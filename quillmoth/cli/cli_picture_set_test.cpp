// SPDX-License-Identifier: MIT
// Whole harvests through quillmoth-cli that build picture sets, against the engine simulator and
// the tests' hostile server: --max, --manifest (read back as JSON and checked against the files
// on disk), --dedup across engines, --min-size and --min-bytes, --retries, --host-delay and
// --quiet; and a run without them, which must stay the dialog's run to the byte.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/hostile_http_server.h"
#include "testing/loopback_socket.h"
#include "testing/picture_bytes.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The part of a link after its last "/".
std::string LastPart(const std::string& link) {
    // With no "/" in the link, rfind gives npos and the + 1 wraps it to 0, so the whole link comes
    // back. A query or fragment stays on the result: ".../same.jpg#top" gives "same.jpg#top".
    return link.substr(link.rfind('/') + 1);
}

// Copies the matching records and keeps their order. The const operator[] of nlohmann::json needs
// the key to be there, so the entries passed in must carry a "status".
std::vector<json> OfStatus(const std::vector<json>& entries, const std::string& status) {
    std::vector<json> found;
    for (const json& entry : entries) {
        if (entry["status"] == status) {
            found.push_back(entry);
        }
    }
    return found;
}

// Runs against the engine simulator. Both helpers below read the simulator's whole record afresh
// on each call, so they count what has been asked since it began, not what one run asked; a test
// that starts the program twice would have to subtract the earlier count.
class CliPictureSetTest : public CCliRunTest {
  protected:
    CliPictureSetTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    // The simulator's picture requests of `engine` ("" for all), in the order they were read.
    std::vector<json> PictureRequests(const std::string& engine = "") {
        // Requests that the simulator answers with a fault are recorded under the kind "fault",
        // not "picture". A picture with an injected fault therefore has a number and a progress
        // line but is missing from this list.
        std::vector<json> pictures;
        for (const json& entry : RecordEntries()) {
            if (entry["kind"] == "picture" && (engine.empty() || entry["engine"] == engine)) {
                pictures.push_back(entry);
            }
        }
        return pictures;
    }
    int PageRequests(const std::string& engine) {
        int pages = 0;
        for (const json& entry : RecordEntries()) {
            // The && binds tighter than the ?:, so an entry counts only when both its kind and its
            // engine match.
            pages += entry["kind"] == "page" && entry["engine"] == engine ? 1 : 0;
        }
        return pages;
    }
};

// With one engine and one picture at a time the order of the lines is fixed, so the whole output
// can be compared as one string instead of by its parts. Numbers run on across pages: page 2's
// first picture is (2 - 1) * 2 + 1 = 3, and its failure leaves a gap in the file numbers.
TEST_F(CliPictureSetTest, ARunWithoutTheOptionsIsTheDialogsToTheByte) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--picture-format", "mixed",
                    "--picture-fault", "360:2:1=status"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    EXPECT_EQ(cli->Errors(), "");
    // The counts are indexed by engine in the order of kEngineKeys: baidu, bing, sogou, 360.
    // Summary() picks the engines to print by its last argument, so the zeros only fill places
    // here.
    const int saved[4] = {0, 0, 0, 3};
    const int failed[4] = {0, 0, 0, 1};
    EXPECT_EQ(
        cli->Output(),
        "360图片下载线程开启...\n" + ProgressLine(3, 1, 1, "成功!") + "\n" +
            ProgressLine(3, 1, 2, "成功!") + "\n" +
            ProgressLine(3, 2, 3, "失败! 图片URL为:" + m_baseUrl + "/fault/status/page2-1.jpg") +
            "\n" + ProgressLine(3, 2, 4, "成功!") + "\n360图片下载结束...\n" +
            Summary("树莓派", saved, failed, "360"));
    // Only the pictures: no manifest, no summary file, nothing else.
    EXPECT_EQ(
        FilesBelow(RunFolder()),
        (std::vector<std::string>{"360/1_page1-1.jpg", "360/2_page1-2.png", "360/4_page2-2.png"}));
    // A 500 is asked for once: retries are for those who ask for them.
    int faults = 0;
    // The failed picture is looked for under its own kind, since PictureRequests() passes it over;
    // together they account for the four pictures, 1 + 3.
    for (const json& entry : RecordEntries()) {
        faults += entry["kind"] == "fault" ? 1 : 0;
    }
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(PictureRequests().size(), 3u);
    // Two pages with links and the three empty ones after them that end the crawl.
    EXPECT_EQ(PageRequests("360"), 5);
}

TEST_F(CliPictureSetTest, TheManifestRecordsEveryPictureAndTheSummaryEveryCrawl) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "3", "--picture-format", "mixed",
                    "--picture-fault", "sogou:2:2=not-found-text"});
    // One picture after another, and several at once: a record per picture either way.
    for (const std::string parallel : {"1", "8"}) {
        SCOPED_TRACE("--parallel " + parallel);
        // Each pass gets its own folder below pics, so that RunFolder(parallel) finds the run just
        // made and not the one of the pass before.
        fs::create_directories(m_dir / "pics" / parallel);
        auto cli = StartCli(
            {"--dir", (m_dir / "pics" / parallel).string(), "--manifest", "--parallel", parallel});
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        EXPECT_EQ(cli->Errors(), "");
        const std::string out = cli->Output();
        // Two pages of three pictures make six per engine and 24 in all; the one fault takes a
        // picture from sogou's saved count and adds it to its failed count.
        const int saved[4] = {6, 6, 5, 6};
        const int failed[4] = {0, 0, 1, 0};
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed));
        // The log is the dialog's: the same lines as without --manifest.
        EXPECT_EQ(TextLines(out).size(), 4u + 24u + 4u + 8u);

        const fs::path run = RunFolder(parallel);
        const std::vector<json> entries = ManifestEntries(run);
        ASSERT_EQ(entries.size(), 24u);
        ExpectManifestMatchesDisk(run, entries);
        // The mixed format follows a picture's place on its page, so both tables are read with
        // index - 1. The manifest names the type, not the extension: "jpeg" for a ".jpg" file.
        const char* extensions[3] = {"jpg", "png", "gif"};
        const char* types[3] = {"jpeg", "png", "gif"};
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            std::set<int> numbers;
            for (const json& entry : entries) {
                if (entry["engine"] != kEngineKeys[engine]) {
                    continue;
                }
                const int number = entry["index"];
                // The page and the place on it are worked back from the running number, with three
                // pictures to a page. Number 5 gives page 4 / 3 + 1 = 2 and place 4 % 3 + 1 = 2,
                // which is sogou's faulty picture, "page2-2.png".
                const int page = (number - 1) / 3 + 1;
                const int index = (number - 1) % 3 + 1;
                // A false .second means the engine used a number twice. Together with the
                // comparison after the loop this proves one record for each number from 1 to 6, in
                // whatever order the parallel run wrote them.
                EXPECT_TRUE(numbers.insert(number).second);
                EXPECT_EQ(entry["page"], page);
                const std::string name = "page" + std::to_string(page) + "-" +
                                         std::to_string(index) + "." + extensions[index - 1];
                // The faulty picture is linked from the simulator's fault path and has no file,
                // type or size to compare, so it leaves the loop before those checks.
                if (engine == 2 && page == 2 && index == 2) {
                    EXPECT_EQ(entry["url"], m_baseUrl + "/fault/not-found-text/" + name);
                    EXPECT_EQ(entry["status"], "failed");
                    EXPECT_EQ(entry["reason"], "返回的不是图片");
                    continue;
                }
                EXPECT_EQ(entry["url"], m_baseUrl + "/pic/" + kEngineKeys[engine] + "/" + name);
                EXPECT_EQ(entry["status"], "saved");
                // The path is relative to the run folder and starts with the engine's display
                // name, not its key; for 360 the two are the same, as in "360/4_page2-1.jpg".
                EXPECT_EQ(entry["file"], std::string(kEngineNames[engine]) + "/" +
                                             std::to_string(number) + "_" + name);
                EXPECT_EQ(entry["type"], types[index - 1]);
                // The simulator's pictures are 16x16, but its GIFs are always 1x1.
                EXPECT_EQ(entry["width"], index == 3 ? 1 : 16);
                EXPECT_EQ(entry["height"], index == 3 ? 1 : 16);
            }
            EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6}));
        }

        const json summary = JsonFile(run / "summary.json");
        // Stops here if the file could not be read as an object, because indexing any other kind
        // of const json value by name throws instead of failing a check.
        ASSERT_TRUE(summary.is_object()) << summary;
        EXPECT_EQ(summary["keyword"], "树莓派");
        ASSERT_EQ(summary["engines"].size(), 4u);
        for (int engine = 0; engine < 4; ++engine) {
            SCOPED_TRACE(kEngineKeys[engine]);
            const json& counts = summary["engines"][kEngineKeys[engine]];
            // Two pages with links, then the three without that end a crawl.
            EXPECT_EQ(counts["pages_fetched"], 5);
            EXPECT_EQ(counts["links_found"], 6);
            EXPECT_EQ(counts["saved"], saved[engine]);
            EXPECT_EQ(counts["failed"], failed[engine]);
            EXPECT_EQ(counts["duplicates"], 0);
            EXPECT_EQ(counts["too_small"], 0);
            // A failed picture does not change how the crawl ended: sogou is "dry" like the
            // others.
            EXPECT_EQ(counts["end"], "dry");
        }
    }
}

// The limit holds for each engine by itself. Four saved pictures need one more than the first page
// gives, so the crawl has to end in the middle of page 2, with page 3 still to be had.
TEST_F(CliPictureSetTest, MaxEndsEachEnginesCrawlOnceItHasSavedThatMany) {
    // Sogou's second picture fails: a failure does not count towards the most.
    StartSimulator({"--pages", "3", "--pictures-per-page", "3", "--picture-fault",
                    "sogou:1:2=not-found-text"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--max", "4", "--manifest"});
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    const std::string out = cli->Output();
    const int saved[4] = {4, 4, 4, 4};
    const int failed[4] = {0, 0, 1, 0};
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed));
    const json summary = JsonFile(RunFolder() / "summary.json");
    for (int engine = 0; engine < 4; ++engine) {
        SCOPED_TRACE(kEngineKeys[engine]);
        const std::string name = kEngineNames[engine];
        // Sogou saves numbers 1 and 3 on the first page, then 4 and 5 on the second, so it needs
        // one number more than the others to reach four.
        const int numbered = engine == 2 ? 5 : 4;
        EXPECT_EQ(CountOf(out, name + "下载“"), numbered);
        // The progress line is matched up to its outcome, which is left empty. It shows that the
        // last number handed out belongs to page 2.
        EXPECT_EQ(CountOf(out, ProgressLine(engine, 2, numbered, "")), 1);
        EXPECT_EQ(CountOf(out, name + "图片下载结束...\n"), 1);
        // Nothing beyond: no further picture, no further page.
        EXPECT_EQ(PictureRequests(kEngineKeys[engine]).size(), 4u);
        EXPECT_EQ(PageRequests(kEngineKeys[engine]), 2);
        EXPECT_EQ(summary["engines"][kEngineKeys[engine]]["end"], "max");
        EXPECT_EQ(summary["engines"][kEngineKeys[engine]]["saved"], 4);
    }
    ExpectManifestMatchesDisk(RunFolder(), ManifestEntries(RunFolder()));
}

// Brings about four different ends in a single run, which also shows that one engine's trouble
// does not keep the others from finishing.
TEST_F(CliPictureSetTest, TheSummaryFileSaysWhyEachCrawlEnded) {
    // Baidu cannot be reached, Bing refuses every search, Sogou has nothing, 360 gives enough.
    StartSimulator({"--pages", "2", "--pictures-per-page", "2", "--refuse", "bing:all=forbidden",
                    "--no-results", "sogou"});
    // Two waits of 10 ms lie between the three tries of a refused search, which keeps the test
    // short.
    m_environment.push_back("QUILLMOTH_REFUSAL_WAITS_MS=10,10");
    // Nothing listens on this port, so the connection itself fails. That is "unreachable", as
    // opposed to Bing, which answers and refuses.
    m_environment.push_back("QUILLMOTH_BAIDU_HOST=http://127.0.0.1:" +
                            std::to_string(UnusedLoopbackPort()));
    // A proxy set in the tester's environment could otherwise answer for the dead port, and Baidu
    // would no longer count as unreachable.
    m_environment.push_back("no_proxy=127.0.0.1");
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--manifest", "--max", "1"});
    // Two engines ended short: the exit status says so.
    ASSERT_EQ(cli->Wait(120s), 1) << cli->Errors();
    const std::string out = cli->Output();
    EXPECT_EQ(CountOf(out, "百度图片搜索页无法打开，原因是："), 1) << out;
    EXPECT_EQ(CountOf(out, "必应图片搜索被拒绝，原因是：HTTP 状态 403\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "搜狗图片无任何搜索结果...\n"), 1) << out;
    // Has to be a copy: operator[] returns a reference into the temporary that JsonFile() returns,
    // and a reference kept here would dangle after this statement.
    const json engines = JsonFile(RunFolder() / "summary.json")["engines"];
    struct Row {
        const char* engine;
        const char* end;
        int pages;
        int saved;
    };
    // A refused reply still counts as a page fetched, while a connection that never came about
    // does not, hence 4 against 0. The 360 crawl reaches its limit of one with its first picture
    // and asks for no second page.
    const Row rows[] = {
        {"baidu", "unreachable", 0, 0},
        {"bing", "refused", 4, 0},  // the classic page once, then today's three times
        {"sogou", "dry", 2, 0},     // the classic first page, then today's
        {"360", "max", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.engine);
        EXPECT_EQ(engines[row.engine]["end"], row.end);
        EXPECT_EQ(engines[row.engine]["pages_fetched"], row.pages);
        EXPECT_EQ(engines[row.engine]["saved"], row.saved);
    }
}

// The links differ between the engines because the engine's key is part of their path, so only a
// comparison of the downloaded bytes can find these duplicates.
TEST_F(CliPictureSetTest, DedupRemovesThePictureAnotherEngineSavedUnderAnotherLink) {
    // The simulator serves page P's picture I as the same bytes at every engine.
    StartSimulator({"--pages", "2", "--pictures-per-page", "3", "--picture-format", "mixed"});
    auto cli = StartCli(
        {"--dir", (m_dir / "pics").string(), "--engines", "baidu,bing", "--dedup", "--manifest"});
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    const std::string out = cli->Output();
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ASSERT_EQ(entries.size(), 12u);
    ExpectManifestMatchesDisk(run, entries);
    const std::vector<json> kept = OfStatus(entries, "saved");
    const std::vector<json> duplicates = OfStatus(entries, "duplicate");
    ASSERT_EQ(kept.size(), 6u);
    ASSERT_EQ(duplicates.size(), 6u);
    // Each picture is kept once, by whichever engine had it first, and its twin names it.
    std::map<std::string, std::string> keptDigests;  // file name without number -> digest
    for (const json& entry : kept) {
        EXPECT_TRUE(keptDigests.emplace(LastPart(entry["url"]), entry["sha256"]).second)
            << entry["url"];
    }
    for (const json& entry : duplicates) {
        SCOPED_TRACE(entry.dump());
        // A name that was never kept makes operator[] insert an empty digest, which cannot equal a
        // real one, so a duplicate without a kept twin fails here.
        EXPECT_EQ(entry["sha256"], keptDigests[LastPart(entry["url"])]);
        // This text stands for equal content. A repeated link has a reason of its own and no
        // digest, since it is not downloaded.
        EXPECT_EQ(entry["reason"], "内容与本次运行中已保存的图片相同");
    }
    // Every picture's line says what became of it; duplicates are no failures.
    EXPECT_EQ(CountOf(out, "...成功!\n"), 6);
    EXPECT_EQ(CountOf(out, "...重复!\n"), 6);
    EXPECT_EQ(CountOf(out, "...失败!"), 0);
    const json summary = JsonFile(run / "summary.json");
    const json& baidu = summary["engines"]["baidu"];
    const json& bing = summary["engines"]["bing"];
    // Which engine gets to a picture first depends on timing, so only the sums are fixed: six kept
    // and six removed, in whatever shares.
    EXPECT_EQ(baidu["saved"].get<int>() + bing["saved"].get<int>(), 6);
    EXPECT_EQ(baidu["duplicates"].get<int>() + bing["duplicates"].get<int>(), 6);
    EXPECT_EQ(baidu["failed"], 0);
    EXPECT_EQ(bing["failed"], 0);
    // The shares are taken from summary.json and put into the expected text, so this checks that
    // the printed summary and the file agree.
    const int saved[4] = {baidu["saved"], bing["saved"], 0, 0};
    const int failed[4] = {0, 0, 0, 0};
    EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed, "baidu,bing"));
}

// Runs against the hostile server, where a test decides the reply to each picture. Each call of
// Harvest() should name a folder of its own, because CheckedRecords() finds the run again by that
// name.
class CliHostilePictureSetTest : public CCliHostileRunTest {
  protected:
    CliHostilePictureSetTest() : CCliHostileRunTest(QUILLMOTH_CLI_PATH) {}

    // Returns the program while it is still running, so that a test can watch the server or send a
    // signal before it waits for the end.
    std::unique_ptr<CSpawnedProgram> Harvest(const std::string& folder,
                                             std::vector<std::string> options) {
        std::vector<std::string> arguments = {"--dir", (m_dir / "pics" / folder).string(),
                                              "--engines", "360", "--manifest"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return StartCli(arguments);
    }
    // The manifest of the run below pics/<folder>, checked against its files; `count` records.
    std::vector<json> CheckedRecords(const std::string& folder, std::size_t count) {
        const fs::path run = RunFolder(folder);
        const std::vector<json> entries = ManifestEntries(run);
        // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void.
        // Callers go on with whatever records there are.
        EXPECT_EQ(entries.size(), count);
        ExpectManifestMatchesDisk(run, entries);
        return entries;
    }
};

TEST_F(CliHostilePictureSetTest, DedupAsksOnceForALinkTwoEnginesOfferInDifferentForms) {
    // The other two pictures add a suffix to these bytes, so no two of the three have the same
    // content. The one duplicate expected below can then only come from the link.
    const std::string jpeg = kJpegStart + std::string(3000, 'j');
    m_server.Route("/same.jpg", HostileReply(200, "image/jpeg", jpeg));
    m_server.Route("/only360.jpg", HostileReply(200, "image/jpeg", jpeg + "360"));
    m_server.Route("/onlybing.jpg", HostileReply(200, "image/jpeg", jpeg + "bing"));
    const std::string port = std::to_string(m_server.Port());
    // The last argument is the engine's index: 3 is 360, and the call below uses 1 for bing.
    ServePictures({"/same.jpg", "/only360.jpg"}, 3);
    // The same link with the scheme in upper case and a fragment: the same picture.
    ServePictures({"HTTP://127.0.0.1:" + port + "/same.jpg#top", "/onlybing.jpg"}, 1);
    auto cli = StartCli(
        {"--dir", (m_dir / "pics").string(), "--engines", "bing,360", "--dedup", "--manifest"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    // One request for two offers: the second link is dropped before a download, not after its
    // bytes are compared.
    EXPECT_EQ(Asked("/same.jpg"), 1);
    EXPECT_EQ(Asked("/only360.jpg"), 1);
    EXPECT_EQ(Asked("/onlybing.jpg"), 1);
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ASSERT_EQ(entries.size(), 4u);
    ExpectManifestMatchesDisk(run, entries);
    const std::vector<json> duplicates = OfStatus(entries, "duplicate");
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0]["reason"], "链接在本次运行中已出现过");
    // Either spelling may be the one that came second, so only the part common to both is looked
    // for.
    EXPECT_NE(duplicates[0]["url"].get<std::string>().find("same.jpg"), std::string::npos);
    EXPECT_TRUE(duplicates[0]["sha256"].is_null()) << "never downloaded";
    EXPECT_EQ(OfStatus(entries, "saved").size(), 3u);
    const std::string out = cli->Output();
    EXPECT_EQ(CountOf(out, "...重复!\n"), 1);
    EXPECT_EQ(CountOf(out, "...成功!\n"), 3);
}

// The same six pictures are run under three sets of limits. Each picture is built to pass some
// limits and miss others, so a wrong choice of rule shows in the reason recorded and not just in
// the counts.
TEST_F(CliHostilePictureSetTest, SmallPicturesAreRemovedByTheirHeadersAndLengths) {
    m_server.Route("/big.png", HostileReply(200, "image/png", PngOfSize(800, 600, 3000)));
    m_server.Route("/small.png", HostileReply(200, "image/png", PngOfSize(32, 32, 3000)));
    m_server.Route("/low.png", HostileReply(200, "image/png", PngOfSize(800, 50, 3000)));
    m_server.Route("/icon.svg", HostileReply(200, "image/svg+xml", SvgPicture()));
    // Twenty bytes hold the PNG signature (8), the length and type of the first chunk (4 + 4) and
    // the width (4), but end before the height. The file is still known as a picture, yet its size
    // cannot be read.
    m_server.Route("/broken.png",
                   HostileReply(200, "image/png", PngOfSize(800, 600, 3000).substr(0, 20)));
    m_server.Route("/short.png", HostileReply(200, "image/png", PngOfSize(800, 600)));
    ServePictures({"/big.png", "/small.png", "/low.png", "/icon.svg", "/broken.png", "/short.png"});
    // The lengths in the expected reasons are taken from the same builders that make the replies,
    // so a change to those pictures does not break the texts below.
    const std::string shortBytes = std::to_string(PngOfSize(800, 600).size());
    const std::string svgBytes = std::to_string(SvgPicture().size());
    struct Row {
        const char* name;
        std::vector<std::string> options;
        // The reason of each picture removed (by its name), "" for one kept.
        std::map<std::string, std::string> reasons;
    };
    // The last set shows two rules. A 0 leaves that side without a limit, so 800x50 passes 100x0.
    // The length is judged before the size: broken.png misses both limits, and its reason names
    // the 20 bytes.
    const Row rows[] = {
        {"least size",
         {"--min-size", "100x100"},
         {{"big.png", ""},
          {"small.png", "尺寸 32x32，小于 100x100"},
          {"low.png", "尺寸 800x50，小于 100x100"},
          {"icon.svg", ""},  // a size the header does not give keeps it
          {"broken.png", "图片头中读不出尺寸"},
          {"short.png", ""}}},
        {"least length",
         {"--min-bytes", "1000"},
         {{"big.png", ""},
          {"small.png", ""},
          {"low.png", ""},
          {"icon.svg", "大小 " + svgBytes + " 字节，小于 1000 字节"},
          {"broken.png", "大小 20 字节，小于 1000 字节"},
          {"short.png", "大小 " + shortBytes + " 字节，小于 1000 字节"}}},
        {"a width alone",
         {"--min-size", "100x0", "--min-bytes", "100"},
         {{"big.png", ""},
          {"small.png", "尺寸 32x32，小于 100x0"},
          {"low.png", ""},
          {"icon.svg", ""},
          {"broken.png", "大小 20 字节，小于 100 字节"},
          {"short.png", "大小 " + shortBytes + " 字节，小于 100 字节"}}},
    };
    int folder = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = std::to_string(folder++);
        auto cli = Harvest(name, row.options);
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        const std::vector<json> entries = CheckedRecords(name, 6);
        int kept = 0;
        for (const json& entry : entries) {
            const std::string picture = LastPart(entry["url"]);
            // at() throws on a picture the row does not list, so an unexpected record ends the
            // test instead of passing as kept.
            const std::string reason = row.reasons.at(picture);
            SCOPED_TRACE(picture);
            const int number = entry["index"];
            // The line up to its outcome. All six pictures come from the first page of engine 3,
            // so only the number changes.
            const std::string line = ProgressLine(3, 1, number, "");
            if (reason.empty()) {
                ++kept;
                EXPECT_EQ(entry["status"], "saved");
                EXPECT_EQ(CountOf(cli->Output(), line + "成功!\n"), 1);
            } else {
                EXPECT_EQ(entry["status"], "too-small");
                EXPECT_EQ(entry["reason"], reason);
                // The log has one wording for both limits; only the manifest's reason tells a
                // short file from a small picture.
                EXPECT_EQ(CountOf(cli->Output(), line + "尺寸过小!\n"), 1);
            }
        }
        // Pictures too small are neither saved nor failed.
        const int saved[4] = {0, 0, 0, kept};
        const int failed[4] = {0, 0, 0, 0};
        const std::string out = cli->Output();
        EXPECT_EQ(out.substr(out.find("****")), Summary("树莓派", saved, failed, "360"));
        const json counts = JsonFile(RunFolder(name) / "summary.json")["engines"]["360"];
        EXPECT_EQ(counts["saved"], kept);
        EXPECT_EQ(counts["too_small"], 6 - kept);
        EXPECT_EQ(counts["failed"], 0);
    }
}

TEST_F(CliHostilePictureSetTest, RetriesAskAgainForFailuresThatPass) {
    // Cuts each wait before a retry to a hundredth, or the six runs below would spend most of
    // their time waiting.
    m_environment.push_back("QUILLMOTH_RETRY_WAITS_PERCENT=1");
    const std::string jpeg = kJpegStart + std::string(2000, 'r');
    // The replies given in turn are used up as a run asks for them. Calling this before each run
    // makes that run meet the failures from the first one on.
    const auto route = [&] {
        m_server.RouteInTurn("/flaky.jpg", {HostileReply(503, "text/html", "<p>busy</p>"),
                                            HostileReply(503, "text/html", "<p>busy</p>"),
                                            HostileReply(200, "image/jpeg", jpeg)});
        m_server.RouteInTurn("/throttled.jpg", {HostileReply(429, "text/plain", "slow down"),
                                                HostileReply(200, "image/jpeg", jpeg + "t")});
        m_server.RouteInTurn("/reset.jpg",
                             {HostileReset(jpeg), HostileReply(200, "image/jpeg", jpeg + "s")});
        // These two stay the same however often they are asked for: a 404 and a reply that is no
        // picture count as final, so each is requested once even with retries allowed.
        m_server.Route("/gone.jpg", HostileReply(404, "text/html", "<p>gone</p>"));
        m_server.Route("/text.jpg", HostileReply(200, "image/jpeg", "<html>no picture</html>"));
    };
    ServePictures({"/flaky.jpg", "/throttled.jpg", "/reset.jpg", "/gone.jpg", "/text.jpg"});
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::map<std::string, int> asked;            // how often each picture was asked for
        std::map<std::string, std::string> reasons;  // "" for a saved picture
    };
    // N retries allow N + 1 requests. flaky.jpg needs three (503, 503, 200), so it is saved with
    // two retries and fails with one. The reason gives the number of requests only when there was
    // more than one.
    const Row rows[] = {
        {"two retries",
         {"--retries", "2"},
         {{"/flaky.jpg", 3},
          {"/throttled.jpg", 2},
          {"/reset.jpg", 2},
          {"/gone.jpg", 1},
          {"/text.jpg", 1}},
         {{"flaky.jpg", ""},
          {"throttled.jpg", ""},
          {"reset.jpg", ""},
          {"gone.jpg", "HTTP 状态 404"},
          {"text.jpg", "返回的不是图片"}}},
        {"one retry",
         {"--retries", "1"},
         {{"/flaky.jpg", 2},
          {"/throttled.jpg", 2},
          {"/reset.jpg", 2},
          {"/gone.jpg", 1},
          {"/text.jpg", 1}},
         {{"flaky.jpg", "HTTP 状态 503（共请求 2 次）"},
          {"throttled.jpg", ""},
          {"reset.jpg", ""},
          {"gone.jpg", "HTTP 状态 404"},
          {"text.jpg", "返回的不是图片"}}},
        {"none asked for",
         {},
         {{"/flaky.jpg", 1},
          {"/throttled.jpg", 1},
          {"/reset.jpg", 1},
          {"/gone.jpg", 1},
          {"/text.jpg", 1}},
         {{"flaky.jpg", "HTTP 状态 503"},
          {"throttled.jpg", "HTTP 状态 429"},
          {"reset.jpg", "*"},  // the system's text of a reset
          {"gone.jpg", "HTTP 状态 404"},
          {"text.jpg", "返回的不是图片"}}},
    };
    int folder = 0;
    // One picture after another, and several at once, which retry without holding each other up.
    for (const std::vector<std::string>& parallel :
         {std::vector<std::string>{}, std::vector<std::string>{"--parallel", "8"}}) {
        // Taken by copy because the options are extended below; the table has to be unchanged for
        // the second pass.
        for (Row row : rows) {
            SCOPED_TRACE(std::string(row.name) + (parallel.empty() ? "" : ", eight at once"));
            row.options.insert(row.options.end(), parallel.begin(), parallel.end());
            route();
            // Asked() counts over the server's whole life, and six runs ask for the same paths, so
            // what one run asked is the difference from this snapshot.
            const std::map<std::string, int> before = {{"/flaky.jpg", Asked("/flaky.jpg")},
                                                       {"/throttled.jpg", Asked("/throttled.jpg")},
                                                       {"/reset.jpg", Asked("/reset.jpg")},
                                                       {"/gone.jpg", Asked("/gone.jpg")},
                                                       {"/text.jpg", Asked("/text.jpg")}};
            const std::string name = std::to_string(folder++);
            auto cli = Harvest(name, row.options);
            // The status is kept and judged later, because the value expected depends on how many
            // pictures the manifest says were saved.
            const int status = cli->Wait(60s);
            for (const auto& [picture, times] : row.asked) {
                EXPECT_EQ(Asked(picture) - before.at(picture), times) << picture;
            }
            int saved = 0;
            for (const json& entry : CheckedRecords(name, 5)) {
                const std::string reason = row.reasons.at(LastPart(entry["url"]));
                SCOPED_TRACE(entry["url"].get<std::string>());
                if (reason.empty()) {
                    ++saved;
                    EXPECT_EQ(entry["status"], "saved");
                } else {
                    EXPECT_EQ(entry["status"], "failed");
                    if (reason != "*") {
                        EXPECT_EQ(entry["reason"], reason);
                    }
                }
            }
            // Every picture failed without retries: an engine that ended short.
            EXPECT_EQ(status, saved == 0 ? 1 : 0) << cli->Errors();
            const int savedCounts[4] = {0, 0, 0, saved};
            const int failedCounts[4] = {0, 0, 0, 5 - saved};
            const std::string out = cli->Output();
            EXPECT_EQ(out.substr(out.find("****")),
                      Summary("树莓派", savedCounts, failedCounts, "360"));
        }
    }
}

TEST_F(CliHostilePictureSetTest, RetryAfterIsWaitedForAndAStopEndsTheWait) {
    // A tenth of every wait: the server's 60 s are 6 s, the first back-off would be 0.1 s.
    m_environment.push_back("QUILLMOTH_RETRY_WAITS_PERCENT=10");
    HostileRoute busy = HostileReply(503, "text/html", "<p>busy</p>");
    busy.headers = "Retry-After: 60\r\n";
    // The second reply would succeed, so a retry made too early would show as a saved picture as
    // well as a second request.
    m_server.RouteInTurn("/busy.jpg", {busy, HostileReply(200, "image/jpeg", kJpegStart + "b")});
    ServePictures({"/busy.jpg"});
    auto cli = Harvest("busy", {"--retries", "3"});
    // The stop must come during the wait, which begins only after the first reply, so the test
    // polls for the request first. The limit turns a program that never asks into a failure
    // instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (Asked("/busy.jpg") == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the picture was never asked for";
        std::this_thread::sleep_for(10ms);
    }
    // Long enough for the 0.1 s back-off to have run out and well short of the server's 6 s, so a
    // single request at this point shows which of the two waits is being kept.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Asked("/busy.jpg"), 1) << "asked again before the server's wait was over";
    cli->Signal(SIGINT);
    // 130 is 128 + 2, the usual status for SIGINT. The picture that was waiting counts as failed,
    // and the lines that close the crawl and the summary are still printed.
    ASSERT_EQ(cli->Wait(30s), 130) << cli->Errors();
    EXPECT_EQ(Asked("/busy.jpg"), 1);
    const int saved[4] = {0, 0, 0, 0};
    const int failed[4] = {0, 0, 0, 1};
    EXPECT_EQ(cli->Output(),
              "360图片下载线程开启...\n" +
                  ProgressLine(3, 1, 1, "失败! 图片URL为:" + m_server.BaseUrl() + "/busy.jpg") +
                  "\n360图片下载结束...\n" + Summary("树莓派", saved, failed, "360"));
    const std::vector<json> entries = ManifestEntries(RunFolder("busy"));
    ASSERT_EQ(entries.size(), 1u);
    // No count of requests in the reason, even with three retries allowed: the stop came before a
    // second request was made.
    EXPECT_EQ(entries[0]["reason"], "HTTP 状态 503");
    EXPECT_EQ(JsonFile(RunFolder("busy") / "summary.json")["engines"]["360"]["end"], "stopped");
}

// Both engines' pictures come from the simulator's one address, so the delay has to be shared
// between the crawls. If each engine kept its own, requests of the two could arrive close
// together.
TEST_F(CliPictureSetTest, HostDelayPacesTheRequestsToOnePictureHost) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "3"});
    auto cli = StartCli(
        {"--dir", (m_dir / "pics").string(), "--engines", "baidu,360", "--host-delay", "800"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    EXPECT_EQ(CountOf(cli->Output(), "...成功!\n"), 6);
    std::vector<double> times;
    for (const json& entry : PictureRequests()) {
        times.push_back(entry["time"]);
    }
    ASSERT_EQ(times.size(), 6u);
    // Puts the requests of both engines on one time line, so that each gap below is between
    // neighbours whichever engine sent them. The stamps are in seconds, so 0.5 stands against a
    // delay of 0.8.
    std::sort(times.begin(), times.end());
    for (std::size_t at = 1; at < times.size(); ++at) {
        // The record is stamped as a request arrives, a moment after it was sent: a little
        // less than the whole delay may lie between two stamps, never much less.
        EXPECT_GE(times[at] - times[at - 1], 0.5) << "requests " << at - 1 << " and " << at;
    }
}

TEST_F(CliPictureSetTest, QuietLeavesOutOnlyThePictureLines) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "2"});
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "bing,360", "--quiet"});
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const std::string out = cli->Output();
    const int saved[4] = {0, 4, 0, 4};
    const int failed[4] = {0, 0, 0, 0};
    const std::string summary = Summary("树莓派", saved, failed, "bing,360");
    // Guards the subtraction below: with a shorter output the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(out.size(), summary.size());
    // Cut from the end and not searched for, which also proves that nothing follows the summary.
    EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
    const std::vector<std::string> lines = TextLines(out.substr(0, out.size() - summary.size()));
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0], "必应图片下载线程开启...");
    EXPECT_EQ(lines[1], "360图片下载线程开启...");
    // The crawls open in the order of the engines, but which one ends first depends on timing, so
    // the two closing lines are compared as a set.
    EXPECT_EQ(std::set<std::string>(lines.begin() + 2, lines.end()),
              (std::set<std::string>{"必应图片下载结束...", "360图片下载结束..."}));
    // Two engines with two pages of two pictures: the pictures are saved as usual, and only their
    // lines are missing.
    EXPECT_EQ(FilesBelow(RunFolder()).size(), 8u);
}

}  // namespace
