// SPDX-License-Identifier: MIT
// quillmoth-cli's records under faults, against the engine simulator: a file system that fills
// up, manifests that are no files, run folders of other users, picture numbers at their end,
// and --resume of a keyword that is done.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/spawned_program.h"
#include "testing/tool_run.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// Drives the command-line program through runs whose save folder, manifest or picture numbers are
// in a bad state, then compares exit status, messages, manifest, summary and files on disk. A test
// starts the simulator, prepares the folder, spawns the program and waits for its end before it
// reads what was left. The resume tests write run folders by hand, with Record making manifest
// lines that match real files, so that the program meets an earlier run without one having taken
// place. The disk test shrinks and grows one mounted file system between two runs on the same
// folder.
class CliRecordsTest : public CCliRunTest {
  protected:
    CliRecordsTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    // A manifest line of 360 for the simulator's picture `name` of page 1.
    std::string Record(int index, const std::string& name, const std::string& status,
                       const fs::path& runFolder = {}) {
        json record = {{"engine", "360"},   {"page", 1},
                       {"index", index},    {"url", m_baseUrl + "/pic/360/" + name},
                       {"file", nullptr},   {"status", status},
                       {"reason", nullptr}, {"bytes", nullptr},
                       {"sha256", nullptr}, {"width", nullptr},
                       {"height", nullptr}, {"type", nullptr}};
        // A saved record has to agree with a real file, so the picture is written here and its
        // size and checksum are read back from disk. Other states leave the file fields null and
        // carry a reason instead, and need no runFolder.
        if (status == "saved") {
            const std::string file = "360/" + std::to_string(index) + "_" + name;
            fs::create_directories(runFolder / "360");
            // The unnamed stream closes at the end of this statement, which puts the bytes on disk
            // before file_size and the checksum read them. For page1-1.jpg the content is "earlier
            // page1-1.jpg", 19 bytes.
            std::ofstream(runFolder / file, std::ios::binary) << "earlier " << name;
            record["file"] = file;
            record["bytes"] = fs::file_size(runFolder / file);
            record["sha256"] = Sha256Sum(runFolder / file);
        } else {
            record["reason"] = "earlier";
        }
        // dump() without an indent gives a single line, so one newline per record keeps the
        // manifest at one JSON object per line.
        return record.dump() + "\n";
    }
};

// A tmpfs of the test's own, of a size it chooses: a file system that fills up for real.
class CSmallFileSystem {
  public:
    explicit CSmallFileSystem(fs::path folder) : m_folder(std::move(folder)) {
        fs::create_directories(m_folder);
    }
    ~CSmallFileSystem() {
        // Without the flag, a failed first mount would lead to unmounting something this object
        // does not own. MNT_DETACH takes the mount out of the tree at once, even while something
        // still holds a file on it open.
        if (m_bMounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;

    // Mounts it with `bytes`, or gives it that size when it is mounted; false when it cannot.
    bool Size(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        // MS_REMOUNT changes the size limit in place and keeps the files. The resume half of the
        // disk test depends on this, as a fresh mount would hide the first run's records.
        const unsigned long flags = m_bMounted ? MS_REMOUNT : 0;
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
            return false;
        }
        m_bMounted = true;
        return true;
    }

  private:
    fs::path m_folder;
    bool m_bMounted = false;
};

// The saved records of each engine have numbers of their own and links of their own.
void ExpectNumbersAndLinksOnce(const std::vector<json>& entries) {
    std::map<std::string, std::set<int>> numbers;
    std::map<std::string, std::set<std::string>> links;
    for (const json& entry : entries) {
        // insert() reports false in `second` when the number was there already. Records of every
        // status take part, since a failed picture uses up its number too.
        EXPECT_TRUE(numbers[entry["engine"]].insert(entry["index"].get<int>()).second)
            << entry.dump();
        EXPECT_GT(entry["index"].get<int>(), 0);
        // Links are compared among saved records alone: a link that failed and was saved on resume
        // rightly stands in the manifest twice, under two numbers.
        if (entry["status"] == "saved") {
            EXPECT_TRUE(links[entry["engine"]].insert(entry["url"]).second) << entry.dump();
        }
    }
}

// Fills the disk at eight different points of a run and checks that the manifest still matches the
// files, then grows the disk and lets --resume complete the set.
TEST_F(CliRecordsTest, AFullFileSystemLeavesEveryFileWithItsRecord) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    // Two engines with 2 pages of 5 pictures ask for 20 pictures of 5000 bytes, 100000 bytes in
    // all. The largest disk below has 69632, so no size in the list can hold the whole run.
    StartSimulator({"--pages", "2", "--pictures-per-page", "5", "--picture-bytes", "5000"});
    // From too small for the first record to large enough for most of the run: the disk fills
    // in a picture, in a record, in the summary, at every engine.
    const std::size_t sizes[] = {4096, 8192, 12288, 20480, 28672, 40960, 53248, 69632};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const fs::path save = m_dir / "pics" / ("disk" + std::to_string(size));
        // Declared before the child processes, so it is destroyed after them and the unmount comes
        // last in each round.
        CSmallFileSystem disk(save);
        if (!disk.Size(size)) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
        }
        // "--manifest" has to stay the last argument, because the second run replaces the last one
        // with "--resume".
        const std::vector<std::string> arguments = {"--dir", save.string(), "--engines", "360,bing",
                                                    "--manifest"};
        auto cli = StartCli(arguments);
        // An engine whose folder or manifest could not take what it had, or whose every picture
        // failed, ends short.
        const int status = cli->Wait(60s);
        const std::string& out = cli->Output();
        // The expected status is worked out from the output, since the size alone does not tell
        // which step runs out of room. An unwritable manifest, an unusable folder, or an engine
        // with 0 saved and at least 1 failed picture each mean status 1.
        const bool endedShort = out.find("图片清单无法写入：") != std::string::npos ||
                                out.find("图片保存目录无法使用：") != std::string::npos ||
                                std::regex_search(out, std::regex("下载图片成功0张，失败[1-9]"));
        ASSERT_EQ(status, endedShort ? 1 : 0) << cli->Errors() << cli->Output();
        const fs::path run = RunFolder(save.filename().string());
        // Holds after the full disk as well: a picture without its record, or a record without its
        // picture, would mislead the resume that follows.
        ExpectManifestMatchesDisk(run, ManifestEntries(run));

        // With room again, --resume goes on from every whole record and ends the set.
        ASSERT_TRUE(disk.Size(4 << 20));
        // 4 << 20 is 4 MiB, ample for 100000 bytes of pictures with their records.
        std::vector<std::string> again = arguments;
        again.back() = "--resume";
        auto second = StartCli(again);
        ASSERT_EQ(second->Wait(60s), 0) << second->Errors();
        EXPECT_EQ(second->Errors(), "");
        const std::vector<json> entries = ManifestEntries(run);
        ExpectManifestMatchesDisk(run, entries);
        ExpectNumbersAndLinksOnce(entries);
        std::map<std::string, int> saved;
        for (const json& entry : entries) {
            saved[entry["engine"]] += entry["status"] == "saved" ? 1 : 0;
        }
        // 2 pages of 5 pictures per engine, counted over the records of both runs. An engine
        // missing from the manifest reads as 0 here and fails the check.
        EXPECT_EQ(saved["360"], 10);
        EXPECT_EQ(saved["bing"], 10);
        const json summary = JsonFile(run / "summary.json");
        EXPECT_EQ(summary["engines"]["360"]["saved"], 10);
        EXPECT_EQ(summary["engines"]["bing"]["saved"], 10);
    }
}

// Resumes a hand-written run with one record of each outcome. Saved, duplicate and too-small count
// as settled; the failed link alone is fetched again.
TEST_F(CliRecordsTest, ResumeKeepsWhatWasDoneAndAsksOnlyForWhatFailed) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "4"});
    const fs::path run = m_dir / "pics" / "树莓派_20200101000000";
    fs::create_directories(run);
    std::ofstream(run / "manifest.jsonl", std::ios::binary)
        << Record(1, "page1-1.jpg", "saved", run) << Record(2, "page1-2.jpg", "duplicate")
        << Record(3, "page1-3.jpg", "too-small") << Record(4, "page1-4.jpg", "failed");
    const std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                                "360", "--resume"};
    struct Row {
        const char* name;
        std::vector<std::string> asked;  // in this run
    };
    // The order matters: the second row finds the folder as the first one left it, with the failed
    // link now saved.
    const Row rows[] = {
        {"the failed link is asked again, nothing else", {"/pic/360/page1-4.jpg"}},
        {"a keyword that is done asks for nothing", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The simulator's list grows over both rounds, so the requests of this run are those after
        // the earlier count.
        const std::size_t before = PicturesAsked().size();
        auto cli = StartCli(arguments);
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        const std::vector<std::string> asked = PicturesAsked();
        EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<long>(before), asked.end()),
                  row.asked);
        // The folder's summary counts the pictures of every run in it, not this run's alone.
        const json counts = JsonFile(run / "summary.json")["engines"]["360"];
        // One picture saved by the earlier records and one by the resumed run.
        EXPECT_EQ(counts["saved"], 2);
        EXPECT_EQ(counts["duplicates"], 1);
        EXPECT_EQ(counts["too_small"], 1);
        EXPECT_EQ(JsonFile(run / "summary.json")["folder"], "树莓派_20200101000000");
    }
    const std::vector<json> entries = ManifestEntries(run);
    // Four records written above and one appended by the first round; the second round adds none.
    // The retry takes the next free number, 5, and the failed record 4 stays in place.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[4]["index"], 5);
    EXPECT_EQ(entries[4]["status"], "saved");
    ExpectManifestMatchesDisk(run, entries);
}

// Puts something other than a readable manifest of the user in each keyword's run folder, and
// expects one message per keyword and no download.
TEST_F(CliRecordsTest, ResumeReadsOnlyAManifestThatIsAFileOfTheUser) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    const fs::path save = m_dir / "pics";
    struct Row {
        const char* keyword;
        const char* error;  // after "关键字“<keyword>”"
        bool folderShown;   // the line names the run folder rather than the manifest
    };
    std::vector<Row> rows = {
        {"fifo",
         "的清单 %s 不是普通文件（而是符号链接、管道、设备或文件夹），不予读取：跳过此关键字",
         false},
        {"zero",
         "的清单 %s 不是普通文件（而是符号链接、管道、设备或文件夹），不予读取：跳过此关键字",
         false},
        {"folder",
         "的清单 %s 不是普通文件（而是符号链接、管道、设备或文件夹），不予读取：跳过此关键字",
         false},
        {"huge", "的清单 %s 超过 256 MiB，不予读取：跳过此关键字", false},
    };
    const auto runFolder = [&](const std::string& keyword) {
        const fs::path folder = save / (keyword + "_20200101000000");
        fs::create_directories(folder);
        return folder;
    };
    // Opening a pipe that has no writer blocks, so a program that simply read it would hang until
    // the bounded wait below runs out.
    ASSERT_EQ(::mkfifo((runFolder("fifo") / "manifest.jsonl").c_str(), 0644), 0);
    // The link leads to a device that never reports an end, so reading to the end would not
    // finish.
    fs::create_symlink("/dev/zero", runFolder("zero") / "manifest.jsonl");
    fs::create_directories(runFolder("folder") / "manifest.jsonl");
    {
        // Sparse: its length is what counts, not what it holds.
        std::ofstream(runFolder("huge") / "manifest.jsonl", std::ios::binary) << "";
        // One byte above the limit named in the message: 256 << 20 is 268435456.
        fs::resize_file(runFolder("huge") / "manifest.jsonl", (256ULL << 20) + 1);
    }
    // Giving a folder to another user takes root, so this row is added for root alone.
    if (::geteuid() == 0) {
        const fs::path other = runFolder("other");
        ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
        rows.push_back(
            {"other", "最新的运行文件夹 %s 属于另一个用户，不在其中继续：跳过此关键字", true});
    }
    std::string keywords;
    std::string expected;
    // The keywords file and the expected messages are built in one pass, which keeps both in the
    // same order; the comparison below covers the whole error output.
    for (const Row& row : rows) {
        keywords += std::string(row.keyword) + "\n";
        const fs::path folder = save / (std::string(row.keyword) + "_20200101000000");
        const std::string shown =
            row.folderShown ? folder.string() + "/" : (folder / "manifest.jsonl").string();
        std::string line = row.error;
        line.replace(line.find("%s"), 2, shown);
        expected += "关键字“" + std::string(row.keyword) + "”" + line + "\n";
    }
    const fs::path file = m_dir / "keywords.txt";
    std::ofstream(file, std::ios::binary) << keywords;
    auto cli = StartCli(
        {"--dir", save.string(), "--engines", "360", "--keywords-file", file.string(), "--resume"});
    ASSERT_EQ(cli->Wait(60s), 1) << cli->Errors();
    EXPECT_EQ(cli->Errors(), expected);
    EXPECT_EQ(cli->Output(), "");
    EXPECT_TRUE(PicturesAsked().empty());
}

// The highest number is 2147483647, the largest 32-bit int. One more would wrap to -2147483648, so
// the engine has to stop before it numbers another picture.
TEST_F(CliRecordsTest, PictureNumbersEndAtTheHighestAndNeverTurnNegative) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "2"});
    const fs::path save = m_dir / "pics";
    // One keyword whose manifest used the highest number, one whose folder holds a file of it.
    const fs::path recorded = save / "甲_20200101000000";
    fs::create_directories(recorded);
    std::ofstream(recorded / "manifest.jsonl", std::ios::binary)
        << Record(2147483647, "z.jpg", "failed");
    const fs::path named = save / "乙_20200101000000";
    fs::create_directories(named / "360");
    // The manifest is empty on purpose: the number can be learned from the file name in the 360
    // folder and from nowhere else.
    std::ofstream(named / "manifest.jsonl", std::ios::binary) << "";
    std::ofstream(named / "360" / "2147483647_z.jpg", std::ios::binary) << "earlier";
    const fs::path file = m_dir / "keywords.txt";
    std::ofstream(file, std::ios::binary) << "甲\n乙\n";
    auto cli = StartCli(
        {"--dir", save.string(), "--engines", "360", "--keywords-file", file.string(), "--resume"});
    // An engine that can number no more pictures ends short of its results.
    ASSERT_EQ(cli->Wait(60s), 1) << cli->Errors();
    const std::string out = cli->Output();
    EXPECT_EQ(out.find("第-"), std::string::npos) << out;
    const std::string line = "360图片编号已到 2147483647，无法再为图片编号：此搜索引擎停止下载。\n";
    // Position 0 means that the message follows the first start line directly, with no progress
    // line between them.
    EXPECT_EQ(out.find("360图片下载线程开启...\n" + line), 0u) << out;
    EXPECT_NE(out.find(line, 1), std::string::npos) << out;
    EXPECT_TRUE(PicturesAsked().empty());
    for (const fs::path& run : {recorded, named}) {
        SCOPED_TRACE(run.filename().string());
        EXPECT_EQ(JsonFile(run / "summary.json")["engines"]["360"]["end"], "numbers");
        for (const std::string& name : FilesBelow(run)) {
            // The wrapped number must not turn up in a file name either.
            EXPECT_EQ(name.find("-2147483648"), std::string::npos) << name;
        }
    }
}

// Three processes with the same keyword start at almost the same moment, so their time-stamped
// folder names can collide. Each still has to end with a folder of its own.
TEST_F(CliRecordsTest, RunsStartedTogetherGetAFolderEach) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "3"});
    const std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                                "360,bing", "--manifest"};
    std::vector<std::unique_ptr<CSpawnedProgram>> clis;
    for (int cli = 0; cli < 3; ++cli) {
        // All three are started before the first wait; waiting inside this loop would run them one
        // after another and test nothing.
        clis.push_back(StartCli(arguments));
    }
    for (const auto& cli : clis) {
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    }
    std::set<std::string> named;
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(m_dir / "pics")) {
        ++folders;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<json> entries = ManifestEntries(entry.path());
        // Two engines with 3 pictures each. Another count would mean that two runs shared a folder
        // or that one lost records.
        EXPECT_EQ(entries.size(), 6u);
        ExpectManifestMatchesDisk(entry.path(), entries);
        ExpectNumbersAndLinksOnce(entries);
        const json summary = JsonFile(entry.path() / "summary.json");
        EXPECT_EQ(summary["folder"], entry.path().filename().string());
        EXPECT_EQ(summary["engines"].size(), 2u);
        named.insert(summary["folder"]);
    }
    EXPECT_EQ(folders, 3);
    EXPECT_EQ(named.size(), 3u);
}

}  // namespace
