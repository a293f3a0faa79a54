// SPDX-License-Identifier: MIT
// Whole harvests through quillmoth-cli with the data-set checks, against the engine simulator
// serving real pictures made by ImageMagick for the test: --verify over broken and cut-short
// bodies and the true size of a TIFF, --near-dedup over resized and re-encoded copies (the
// larger kept), opt-out headers, the archive across runs, keywords and two processes at once,
// its merge, and the export of a whole save folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/made_pictures.h"
#include "testing/spawned_program.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The record of each picture number (the last one, where a number has two).
std::map<int, json> ByIndex(const std::vector<json>& entries) {
    std::map<int, json> found;
    for (const json& entry : entries) {
        found[entry["index"].get<int>()] = entry;
    }
    return found;
}

class CliDataSetTest : public CCliRunTest {
  protected:
    CliDataSetTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    void SetUp() override {
        CCliRunTest::SetUp();
        if (!CanMakePictures()) {
            GTEST_FAIL() << "ImageMagick's convert is needed (scripts/install_deps.sh)";
        }
        m_clsPictures = m_dir / "made";
        fs::create_directories(m_clsPictures);
        const std::vector<fs::path> sources = MakeDistinctPictures(m_clsPictures);
        ASSERT_FALSE(sources.empty());
        for (const fs::path& source : sources) {
            for (const PictureVariant& variant : NearCopyVariants()) {
                ASSERT_FALSE(MakeVariant(source, variant).empty());
            }
        }
        ASSERT_TRUE(MakePicture({"logo:", "-resize", "150x150!"}, m_clsPictures / "small.tiff"));
    }

    // The simulator with one page of Bing whose pictures are `faults` in order ("file?name=..."
    // and the like), and one of 360 whose pictures are `so360`; the made pictures as its
    // picture folder.
    void StartWith(const std::vector<std::string>& faults,
                   const std::vector<std::string>& so360 = {}) {
        std::vector<std::string> options = {
            "--pages",           "1",
            "--engine-pictures", "bing=" + std::to_string(faults.size()),
            "--engine-pictures", "360=" + std::to_string(so360.size()),
            "--picture-folder",  m_clsPictures.string()};
        for (const auto& [engine, list] : {std::pair{"bing", &faults}, std::pair{"360", &so360}}) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                options.push_back("--picture-fault");
                options.push_back(std::string(engine) + ":1:" + std::to_string(i + 1) + "=" +
                                  (*list)[i]);
            }
        }
        StartSimulator(options);
    }

    // A run of `engine` into pics/ with `options` besides; its exit status must be 0. One
    // picture in flight at a time unless `parallel` says otherwise, so that they are decided in
    // the links' order.
    std::string Harvest(std::vector<std::string> options, const char* engine = "bing",
                        const char* parallel = "1") {
        std::vector<std::string> arguments = {
            "--dir", (m_dir / "pics").string(), "--engines", engine, "--parallel", parallel};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto cli = StartCli(arguments);
        EXPECT_EQ(cli->Wait(120s), 0) << cli->Errors();
        EXPECT_EQ(cli->Errors(), "");
        return cli->Output();
    }

    fs::path m_clsPictures;
};

TEST_F(CliDataSetTest, VerifyRemovesBrokenAndCutShortPicturesAndSizesEveryType) {
    StartWith({"file?name=logo.png", "truncated?name=wizard.png",
               "broken-body?name=rose-jpeg-q60.jpg", "file?name=small.tiff",
               "broken-body?name=granite.png"});
    const std::string out = Harvest({"--verify", "--manifest", "--min-size", "200x200"});
    EXPECT_NE(out.find(ProgressLine(1, 1, 1, "成功!")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(1, 1, 2, "图片已损坏!")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(1, 1, 3, "图片已损坏!")), std::string::npos) << out;
    // The header reader gives no size for a TIFF; the decoder does.
    EXPECT_NE(out.find(ProgressLine(1, 1, 4, "尺寸过小!")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(1, 1, 5, "图片已损坏!")), std::string::npos) << out;
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, entries);
    auto records = ByIndex(entries);
    EXPECT_EQ(records[1]["width"], 640);
    EXPECT_EQ(records[1]["height"], 480);
    EXPECT_EQ(records[1]["keyword"], "树莓派");
    EXPECT_TRUE(records[1]["phash"].is_string());
    for (const int corrupt : {2, 3, 5}) {
        EXPECT_EQ(records[corrupt]["status"], "corrupt");
        EXPECT_EQ(records[corrupt]["reason"].get<std::string>().rfind("图片无法解码：", 0), 0u);
    }
    EXPECT_EQ(records[4]["status"], "too-small");
    EXPECT_EQ(records[4]["width"], 150);
    EXPECT_EQ(records[4]["type"], "tiff");
    const json summary = JsonFile(run / "summary.json");
    EXPECT_EQ(summary["engines"]["bing"]["saved"], 1);
    EXPECT_EQ(summary["engines"]["bing"]["failed"], 3);
    EXPECT_EQ(summary["engines"]["bing"]["too_small"], 1);
}

// With many pictures in flight, each saved picture is checked beside the downloads and counts as
// saved only once checked: --max still ends the run with exactly that many, none of them broken.
TEST_F(CliDataSetTest, PicturesCheckedBesideTheDownloadsCountOnceChecked) {
    StartWith({"truncated?name=wizard.png", "broken-body?name=rose-jpeg-q60.jpg",
               "file?name=logo.png", "broken-body?name=granite.png", "file?name=rose.png",
               "file?name=plasma-5-larger.jpg", "file?name=plasma-3.png",
               "file?name=plasma-8-cmyk-jpeg.jpg"});
    (void)Harvest({"--verify", "--near-dedup", "--manifest", "--max", "3"}, "bing", "8");
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, entries);
    int saved = 0;
    for (const json& entry : entries) {
        if (entry["status"] == "saved") {
            ++saved;
            EXPECT_TRUE(entry["phash"].is_string()) << entry;
        }
        const std::string name = entry["url"].get<std::string>();
        if (name.find("truncated") != std::string::npos ||
            name.find("broken-body") != std::string::npos) {
            EXPECT_EQ(entry["status"], "corrupt") << entry;
        }
    }
    EXPECT_EQ(saved, 3);
    EXPECT_EQ(JsonFile(run / "summary.json")["engines"]["bing"]["saved"], 3);
}

// A run that goes on from an earlier one knows the pictures that one kept: a larger copy of one
// of them replaces it, as within one run, rather than being kept beside it.
TEST_F(CliDataSetTest, AResumedRunGoesOnWithTheEarlierRunsPictures) {
    StartWith({"file?name=rose-half-size.png"});
    (void)Harvest({"--near-dedup", "--manifest"});
    // Another simulator: the same picture larger, under a link the earlier run never met.
    StartWith({"file?name=rose.png"});
    (void)Harvest({"--near-dedup", "--manifest", "--resume"});
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]["status"], "saved");
    EXPECT_EQ(entries[1]["index"], 2);
    EXPECT_EQ(entries[2]["index"], 1);
    EXPECT_EQ(entries[2]["status"], "near-duplicate");
    EXPECT_EQ(entries[2]["matched"], entries[1]["file"]);
    EXPECT_EQ(JsonFile(run / "summary.json")["engines"]["bing"]["saved"], 1);
}

// Of near-duplicates the larger stays: the half-size copy first kept is replaced by the larger
// one that comes after it, and a JPEG at the size it was made at, smaller than that, is removed.
TEST_F(CliDataSetTest, NearDedupKeepsTheLargestCopy) {
    StartWith({"file?name=logo-half-size.png", "file?name=logo-larger.jpg", "file?name=wizard.png",
               "file?name=logo-jpeg-q60.jpg", "file?name=wizard-webp-small.webp",
               "file?name=plasma-3-cropped.png"});
    const std::string out = Harvest({"--near-dedup", "--manifest"});
    for (const int saved : {1, 2, 3, 6}) {
        EXPECT_NE(out.find(ProgressLine(1, 1, saved, "成功!")), std::string::npos) << out;
    }
    for (const int near : {4, 5}) {
        EXPECT_NE(out.find(ProgressLine(1, 1, near, "近似重复!")), std::string::npos) << out;
    }
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, entries);
    auto records = ByIndex(entries);
    std::vector<std::string> kept;
    for (const int number : {2, 3, 6}) {
        ASSERT_EQ(records[number]["status"], "saved") << number;
        kept.push_back(records[number]["file"].get<std::string>());
    }
    EXPECT_EQ(FilesBelow(run), (std::vector<std::string>{"manifest.jsonl", "summary.json", kept[0],
                                                         kept[1], kept[2]}));
    EXPECT_EQ(records[1]["status"], "near-duplicate");  // its second record: replaced
    EXPECT_EQ(records[1]["matched"], kept[0]);
    EXPECT_EQ(records[4]["matched"], kept[0]);
    EXPECT_EQ(records[5]["matched"], kept[1]);
    const json summary = JsonFile(run / "summary.json");
    EXPECT_EQ(summary["engines"]["bing"]["saved"], 3);
    EXPECT_EQ(summary["engines"]["bing"]["duplicates"], 3);
}

TEST_F(CliDataSetTest, OptOutsAreLeftOutOfDataSetRunsOnly) {
    StartWith({"opt-out?name=logo.png", "file?name=wizard.png&tag=noindex",
               "opt-out?name=rose.png&tag=otherbot:%20noimageai"});
    const std::string out = Harvest({"--manifest"});
    EXPECT_NE(out.find(ProgressLine(1, 1, 1, "不许用于AI!")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(1, 1, 2, "成功!")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(1, 1, 3, "不许用于AI!")), std::string::npos) << out;
    const fs::path run = RunFolder();
    const std::vector<json> entries = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, entries);
    auto records = ByIndex(entries);
    EXPECT_EQ(records[1]["status"], "opted-out");
    EXPECT_NE(records[1]["reason"].get<std::string>().find("noai"), std::string::npos);
    EXPECT_EQ(JsonFile(run / "summary.json")["engines"]["bing"]["opted_out"], 2);
    fs::remove_all(m_dir / "pics");
    fs::create_directories(m_dir / "pics");
    // Kept when asked, and in a run that builds no data set.
    for (const auto& options :
         {std::vector<std::string>{"--manifest", "--ignore-opt-out"}, std::vector<std::string>{}}) {
        const std::string again = Harvest(options);
        for (const int number : {1, 2, 3}) {
            EXPECT_NE(again.find(ProgressLine(1, 1, number, "成功!")), std::string::npos) << again;
        }
        fs::remove_all(m_dir / "pics");
        fs::create_directories(m_dir / "pics");
    }
}

// The archive holds across runs and keywords: a second keyword's copy of a picture the first
// kept is a near-duplicate of the first run's file, and its link one the archive has saved.
TEST_F(CliDataSetTest, TheArchiveHoldsAcrossRunsAndKeywords) {
    const std::string archive = (m_dir / "archive.db").string();
    StartWith({"file?name=logo.png", "file?name=wizard.png", "file?name=rose.png"},
              {"file?name=logo-jpeg-q60.jpg", "file?name=granite.png", "file?name=wizard.png"});
    (void)Harvest(
        {"--keyword", "猫", "--archive", archive, "--near-dedup", "--dedup", "--manifest"});
    const std::string out = Harvest(
        {"--keyword", "狗", "--archive", archive, "--near-dedup", "--dedup", "--manifest"}, "360");
    EXPECT_NE(out.find(ProgressLine(3, 1, 1, "近似重复!", "狗")), std::string::npos) << out;
    EXPECT_NE(out.find(ProgressLine(3, 1, 2, "成功!", "狗")), std::string::npos) << out;
    // The same link as the first run's: not even asked for.
    EXPECT_NE(out.find(ProgressLine(3, 1, 3, "重复!", "狗")), std::string::npos) << out;
    fs::path dogs;
    for (const auto& entry : fs::directory_iterator(m_dir / "pics")) {
        if (entry.path().filename().string().rfind("狗_", 0) == 0) {
            dogs = entry.path();
        }
    }
    auto records = ByIndex(ManifestEntries(dogs));
    const std::string matched = records[1]["matched"].get<std::string>();
    EXPECT_EQ(matched.rfind("../猫_", 0), 0u) << matched;
    EXPECT_TRUE(fs::exists(dogs / matched)) << matched;
    EXPECT_EQ(records[1]["keyword"], "狗");
}

// Two processes share one archive at once: every picture is kept by one of them only, and
// neither meets a database it cannot write.
TEST_F(CliDataSetTest, TwoProcessesShareOneArchive) {
    const std::string archive = (m_dir / "shared.db").string();
    std::vector<std::string> faults;
    for (const char* name : {"logo", "wizard", "rose", "granite", "plasma-3", "plasma-8"}) {
        faults.push_back(std::string("file?name=") + name + ".png");
    }
    StartWith(faults);
    std::vector<std::unique_ptr<CSpawnedProgram>> runs;
    for (const char* keyword : {"甲", "乙"}) {
        runs.push_back(
            StartCli({"--dir", (m_dir / "pics").string(), "--engines", "bing", "--keyword", keyword,
                      "--archive", archive, "--near-dedup", "--manifest"}));
    }
    int saved = 0;
    int near = 0;
    for (auto& run : runs) {
        ASSERT_EQ(run->Wait(120s), 0) << run->Errors();
        EXPECT_EQ(run->Errors(), "");
        for (const std::string& line : TextLines(run->Output())) {
            saved += line.find("成功!") != std::string::npos ? 1 : 0;
            near += line.find("近似重复!") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(saved, 6);
    EXPECT_EQ(near, 6);
}

// The archives of two machines merge into one, which lists the picture both kept; then one
// table of the whole save folder.
TEST_F(CliDataSetTest, MergeFindsNearDuplicatesAcrossArchivesAndExportJoinsTheRuns) {
    StartWith({"file?name=logo.png", "file?name=wizard.png"},
              {"file?name=rose.png", "file?name=logo-larger.jpg"});
    (void)Harvest(
        {"--keyword", "一", "--archive", (m_dir / "a.db").string(), "--near-dedup", "--manifest"});
    (void)Harvest(
        {"--keyword", "二", "--archive", (m_dir / "b.db").string(), "--near-dedup", "--manifest"},
        "360");
    auto merge = StartCli({"--archive", (m_dir / "all.db").string(), "--merge-archive",
                           (m_dir / "a.db").string(), (m_dir / "b.db").string()});
    ASSERT_EQ(merge->Wait(60s), 0) << merge->Errors();
    const std::vector<std::string> pairs = TextLines(merge->Output());
    ASSERT_EQ(pairs.size(), 1u) << merge->Output();
    EXPECT_NE(pairs[0].find("/必应/1_page1-1.jpg?name=logo.png\t二_"), std::string::npos)
        << pairs[0];
    EXPECT_NE(pairs[0].find("/360/2_page1-2.jpg?name=logo-larger.jpg"), std::string::npos)
        << pairs[0];
    EXPECT_EQ(pairs[0].find("\t一_"), 1u) << pairs[0];
    EXPECT_NE(merge->Errors().find("已合并 4 条记录，近似重复 1 对"), std::string::npos)
        << merge->Errors();

    auto exported = StartCli({"--export-manifest", "csv", "--dir", (m_dir / "pics").string()});
    ASSERT_EQ(exported->Wait(60s), 0) << exported->Errors();
    const std::vector<std::string> rows = TextLines(exported->Output());
    ASSERT_EQ(rows.size(), 5u) << exported->Output();
    EXPECT_EQ(rows[0].rfind("run,keyword,engine,page,index,url,file,status", 0), 0u);
    EXPECT_NE(rows[1].find(",一,bing,1,1,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[4].find(",二,360,1,2,"), std::string::npos) << rows[4];
}

}  // namespace
