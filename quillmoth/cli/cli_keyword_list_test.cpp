// SPDX-License-Identifier: MIT
// quillmoth-cli over many keywords and many runs, against the engine simulator: a keywords file,
// its shards, --resume after a stop in the middle of a page (and where an earlier run cannot be
// gone on from), and the status line on a terminal.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/cli_run.h"
#include "testing/file_contents.h"
#include "testing/spawned_program.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// Runs the real quillmoth-cli as a child process against the engine simulator and judges it from
// outside: exit status, the exact text on both streams, the folders it leaves and the requests the
// simulator recorded. A test starts the simulator first, then the program, and compares only after
// Wait has returned, because files and output are still growing until then. The fixture's folder,
// environment and simulator record are shared by all runs within one test. Tests with several runs
// therefore use a save folder for each run, compare record sizes before and after, or build on
// what the run before left.
class CliKeywordListTest : public CCliRunTest {
  protected:
    CliKeywordListTest() : CCliRunTest(QUILLMOTH_CLI_PATH) {}

    fs::path KeywordsFile(const std::string& text) {
        // The text is written in binary so that "\r\n" and UTF-8 reach the program byte for byte.
        // The temporary stream closes at the end of its statement, so the file is complete before
        // the path is returned. A second call in one test overwrites the first file.
        const fs::path file = m_dir / "keywords.txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // The run folders below `folder`, by name, sorted.
    static std::vector<std::string> RunFolders(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives entries in no set order. Sorted, the folders of one keyword
        // stand oldest first, because their names differ only in the time stamp.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The keywords of the simulator's page requests, once each, in the order first asked.
    std::vector<std::string> KeywordsAsked() {
        std::vector<std::string> keywords;
        for (const json& entry : RecordEntries()) {
            // The kind is tested first so that the keyword is only looked up in page entries;
            // operator[] on a const json needs the key to be there. The linear search keeps the
            // order of first asking, which a set would lose.
            if (entry["kind"] == "page" && entry["keyword"].is_string() &&
                std::find(keywords.begin(), keywords.end(), entry["keyword"]) == keywords.end()) {
                keywords.push_back(entry["keyword"]);
            }
        }
        return keywords;
    }
};

// The keyword's run folders of a listing, and whether each is one (keyword, "_", 14 digits).
std::vector<std::string> FoldersOf(const std::vector<std::string>& folders,
                                   const std::string& keyword) {
    std::vector<std::string> found;
    for (const std::string& name : folders) {
        // 15 is the underscore and the 14 characters of the stamp. Sizes count bytes, not
        // characters: 猫 takes 3, so its run folder names are 3 + 15 = 18 long.
        if (name.rfind(keyword + "_", 0) == 0 && name.size() == keyword.size() + 15) {
            found.push_back(name);
        }
    }
    return found;
}

// The summary expected of a run with --engines 360 alone, whose count has the last of the four
// places. The failures are fixed at 0, so a comparison with this text also asserts that no picture
// failed.
std::string SummaryOf(const std::string& keyword, int saved360) {
    const int saved[4] = {0, 0, 0, saved360};
    const int failed[4] = {0, 0, 0, 0};
    return Summary(keyword, saved, failed, "360");
}

TEST_F(CliKeywordListTest, AKeywordsFileRunsEachKeywordOnceIntoTheSameSaveFolder) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "2"});
    const fs::path file = KeywordsFile("# animals\n猫\n\n狗\r\n  猫  \n鸟\n");
    auto cli = StartCli(
        {"--dir", (m_dir / "pics").string(), "--engines", "360", "--keywords-file", file.string()});
    ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
    EXPECT_EQ(cli->Errors(), "关键字文件第 5 行的“猫”与第 2 行重复，只下载一次\n");
    const std::string out = cli->Output();
    // One run after another, each with its own lines and summary.
    std::string expected;
    for (const std::string keyword : {"猫", "狗", "鸟"}) {
        expected += "360图片下载线程开启...\n";
        for (int number = 1; number <= 2; ++number) {
            // 3 is the place of 360 among the engines, 1 the page, and then comes the picture's
            // number, which starts again at 1 for each keyword.
            expected += ProgressLine(3, 1, number, "成功!\n", keyword);
        }
        expected += "360图片下载结束...\n" + SummaryOf(keyword, 2);
    }
    // The whole output is compared, not searched, so a stray line or two keywords running at once
    // would fail here.
    EXPECT_EQ(out, expected);
    EXPECT_EQ(KeywordsAsked(), (std::vector<std::string>{"猫", "狗", "鸟"}));
    const std::vector<std::string> folders = RunFolders(m_dir / "pics");
    ASSERT_EQ(folders.size(), 3u);
    for (const std::string keyword : {"猫", "狗", "鸟"}) {
        SCOPED_TRACE(keyword);
        const std::vector<std::string> own = FoldersOf(folders, keyword);
        ASSERT_EQ(own.size(), 1u);
        // Without --manifest a run folder holds the pictures alone, with neither manifest.jsonl
        // nor summary.json.
        EXPECT_EQ(FilesBelow(m_dir / "pics" / own[0]),
                  (std::vector<std::string>{"360/1_page1-1.jpg", "360/2_page1-2.jpg"}));
    }
}

TEST_F(CliKeywordListTest, KeywordsComeFromAnyStreamThatCanBeRead) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    struct Row {
        const char* name;
        const char* script;  // "$0" is quillmoth-cli, "$@" its options
    };
    // The doubled backslash leaves "\n" for printf to turn into a line end. In each row the
    // keywords arrive through a pipe, which can be read through once and not rewound, so the
    // program has to manage with a single pass.
    const Row rows[] = {
        {"a pipe as -", "printf '猫\\n# 注释\\n狗\\n' | \"$0\" \"$@\" --keywords-file -"},
        {"/dev/stdin", "printf '猫\\n狗\\n' | \"$0\" \"$@\" --keywords-file /dev/stdin"},
        {"a process substitution", "\"$0\" \"$@\" --keywords-file <(printf '猫\\n狗\\n')"},
    };
    int folder = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row saves into a folder of its own; in a shared one the later rows would find the
        // run folders of the earlier ones and the counts below would be off.
        const fs::path save = m_dir / "pics" / std::to_string(folder++);
        fs::create_directories(save);
        // bash gives the first argument after the script to $0 and the rest to $@, so the paths
        // need no quoting inside the script. It has to be bash, because a plain POSIX sh has no
        // process substitution. In the piped rows the program is the last command, so its exit
        // status is the one bash passes on.
        CSpawnedProgram cli({"/bin/bash", "-c", row.script, QUILLMOTH_CLI_PATH, "--dir",
                             save.string(), "--engines", "360"},
                            m_environment);
        ASSERT_EQ(cli.Wait(120s), 0) << cli.Errors();
        EXPECT_EQ(cli.Errors(), "");
        EXPECT_EQ(CountOf(cli.Output(), SummaryOf("猫", 1)), 1) << cli.Output();
        EXPECT_EQ(CountOf(cli.Output(), SummaryOf("狗", 1)), 1) << cli.Output();
        const std::vector<std::string> made = RunFolders(save);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(FoldersOf(made, "猫").size(), 1u);
        EXPECT_EQ(FoldersOf(made, "狗").size(), 1u);
    }
}

TEST_F(CliKeywordListTest, AStopInAListNamesTheKeywordsItLeftOut) {
    // Three pictures at half a second each keep the first keyword busy long enough for the signal
    // to land within it.
    StartSimulator({"--pages", "1", "--pictures-per-page", "3", "--picture-delay", "0.5"});
    const fs::path file = KeywordsFile("猫\n狗\n# 注释\n鸟\n");
    struct Row {
        int signalNumber;
        int status;
    };
    // The statuses follow the shell's convention of 128 plus the signal number: SIGTERM is 15 and
    // gives 143, SIGINT is 2 and gives 130.
    for (const Row row : {Row{SIGTERM, 143}, Row{SIGINT, 130}}) {
        SCOPED_TRACE(row.status);
        const fs::path save = m_dir / "pics" / std::to_string(row.status);
        fs::create_directories(save);
        auto cli = StartCli(
            {"--dir", save.string(), "--engines", "360", "--keywords-file", file.string()});
        // The signal waits for this line, which shows that the first keyword has begun; sent
        // earlier, it could arrive before there is a run to stop.
        ASSERT_TRUE(cli->WaitForOutput("360图片下载线程开启...\n", 30s)) << cli->Errors();
        cli->Signal(row.signalNumber);
        ASSERT_EQ(cli->Wait(60s), row.status) << cli->Errors();
        // One line that counts them, then each a line, for a job to run them again.
        EXPECT_EQ(cli->Errors(), "已停止，以下 2 个关键字未下载：\n狗\n鸟\n");
        EXPECT_EQ(CountOf(cli->Output(), "*  搜索 “猫”结束!\n"), 1);
        // The keywords left out are named on standard error only, so the log on standard output
        // has no trace of them.
        EXPECT_EQ(CountOf(cli->Output(), "狗"), 0);
    }
    // The simulator's record spans both rows. 猫 was asked for in each and is listed once; 狗 or 鸟
    // here would mean that a stopped run still went on to the next keyword.
    EXPECT_EQ(KeywordsAsked(), std::vector<std::string>{"猫"});
}

TEST_F(CliKeywordListTest, ShardsSplitTheListSoThatEveryKeywordRunsOnce) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    // Five keywords on eight lines; the comment and the blank line are no keywords, but lines.
    // The last line repeats the first, in another share: no machine runs it a second time.
    const fs::path file = KeywordsFile("a\nb\n# c?\n\nc\nd\ne\na\n");
    const std::string repeated = "关键字文件第 8 行的“a”与第 1 行重复，只下载一次\n";
    struct Row {
        const char* shard;
        std::vector<std::string> keywords;
    };
    const Row rows[] = {
        {"1/2", {"a", "c", "e"}},
        {"2/2", {"b", "d"}},
        {"3/3", {"d"}},
        {"4/6", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shard);
        // The folder name is put together from the characters before and after the slash, "1/2"
        // giving "shard12", so the shards in the table need single digits.
        const fs::path save = m_dir / "pics" / (std::string("shard") + row.shard[0] + row.shard[2]);
        fs::create_directories(save);
        auto cli = StartCli({"--dir", save.string(), "--engines", "360", "--keywords-file",
                             file.string(), "--shard", row.shard});
        // A share without keywords is no failure: 4/6 also ends with 0 and only says so on
        // standard error.
        ASSERT_EQ(cli->Wait(120s), 0) << cli->Errors();
        std::string summaries;
        std::vector<std::string> folders;
        for (const std::string& keyword : row.keywords) {
            summaries += SummaryOf(keyword, 1);
            folders.push_back(keyword);
        }
        std::string shown;
        // Only the summary is kept, that is the lines starting with an asterisk and the empty
        // ones; the progress lines are the business of other tests.
        for (const std::string& line : TextLines(cli->Output())) {
            if (line.rfind("*", 0) == 0 || line.empty()) {
                shown += line + "\n";
            }
        }
        EXPECT_EQ(shown, summaries);
        std::vector<std::string> made;
        for (const std::string& name : RunFolders(save)) {
            // Cutting at the first underscore leaves the keyword, as none of these keywords
            // contains one. RunFolders sorts, so the keywords in the rows have to be in
            // alphabetical order too.
            made.push_back(name.substr(0, name.find('_')));
        }
        EXPECT_EQ(made, folders);
        EXPECT_EQ(cli->Errors(),
                  repeated + (row.keywords.empty() ? "关键字文件中没有要下载的关键字\n" : ""));
    }
}

TEST_F(CliKeywordListTest, ResumeGoesOnAfterAStopInTheMiddleOfAPage) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "5", "--picture-delay", "0.3"});
    const std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                                "360", "--manifest"};
    auto first = StartCli(arguments);
    // Waiting for the third picture of five puts the stop inside page 1, so that resuming has to
    // pick up a page that is partly saved.
    ASSERT_TRUE(first->WaitForOutput("360下载“树莓派”第1页 第3张...成功!\n", 60s))
        << first->Errors();
    first->Signal(SIGINT);
    ASSERT_EQ(first->Wait(60s), 130) << first->Errors();
    const fs::path run = RunFolder();
    const std::vector<json> before = ManifestEntries(run);
    ExpectManifestMatchesDisk(run, before);
    const std::size_t kept = before.size();
    // Three at least, and the one under way when the stop came (a busy machine may see more).
    ASSERT_GE(kept, 3u);
    // With all 10 saved, nothing would be left for the second run to do and the checks below would
    // prove nothing.
    ASSERT_LT(kept, 10u);
    std::set<std::string> savedLinks;
    for (const json& entry : before) {
        EXPECT_EQ(entry["status"], "saved");
        savedLinks.insert(entry["url"]);
    }
    EXPECT_EQ(JsonFile(run / "summary.json")["engines"]["360"]["end"], "stopped");
    // The record goes on growing over both runs, so this size marks where the second run's
    // requests begin.
    const std::size_t picturesBefore = PicturesAsked().size();

    std::vector<std::string> again = arguments;
    // --resume takes the place of --manifest, the last argument, and the manifest must still be
    // continued: the one option includes the other.
    again.back() = "--resume";
    auto second = StartCli(again);
    ASSERT_EQ(second->Wait(120s), 0) << second->Errors();
    EXPECT_EQ(second->Errors(), "");
    EXPECT_EQ(RunFolder(), run) << "the same run folder, no new one";
    // Numbering goes on after the earlier run's pictures, and nothing saved is asked again.
    const std::string out = second->Output();
    // With 4 pictures kept, the next is number 5 on page 4 / 5 + 1 = 1; with 5 kept it is number 6
    // on page 2. Finding it right behind the opening line, at position 0, shows that no line is
    // printed for the pictures skipped.
    const std::string next = ProgressLine(3, kept / 5 + 1, kept + 1, "成功!\n");
    EXPECT_EQ(out.find("360图片下载线程开启...\n" + next), 0u) << out;
    // The printed summary covers this run alone, 10 less the pictures kept, unlike summary.json,
    // which is checked at the end.
    EXPECT_EQ(out.substr(out.find("****")), SummaryOf("树莓派", static_cast<int>(10 - kept)));
    const std::vector<std::string> asked = PicturesAsked();
    ASSERT_EQ(asked.size(), picturesBefore + (10 - kept));
    for (std::size_t at = picturesBefore; at < asked.size(); ++at) {
        // The simulator records paths while the manifest holds whole links, so the base address
        // goes in front before the two are compared.
        EXPECT_EQ(savedLinks.count(m_baseUrl + asked[at]), 0u) << asked[at];
    }
    const std::vector<json> after = ManifestEntries(run);
    ASSERT_EQ(after.size(), 10u);
    ExpectManifestMatchesDisk(run, after);
    std::set<int> numbers;
    std::set<std::string> links;
    for (const json& entry : after) {
        EXPECT_EQ(entry["status"], "saved");
        numbers.insert(entry["index"].get<int>());
        links.insert(entry["url"]);
    }
    // Ten entries with exactly the numbers 1 to 10 leave room for neither a gap nor a number used
    // twice across the two runs.
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(links.size(), 10u);
    // The summary of the folder counts the earlier run's pictures as well.
    const json counts = JsonFile(run / "summary.json")["engines"]["360"];
    EXPECT_EQ(counts["saved"], 10);
    EXPECT_EQ(counts["end"], "dry");
}

TEST_F(CliKeywordListTest, ResumeAtTheMostAsksForNothingAndMoreGoesOnCounting) {
    StartSimulator({"--pages", "2", "--pictures-per-page", "3"});
    const std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                                "360", "--resume"};
    struct Row {
        const char* name;
        const char* max;
        int saved;     // in this run
        int requests;  // of pictures, in this run
        const char* end;
    };
    // The rows are one sequence and cannot be reordered: each resumes the folder the row before
    // left. The total goes from 2 to 2, to 3, and then to 6, which is all the simulator has with 2
    // pages of 3. The first row also shows that --resume works where there is no earlier run.
    const Row rows[] = {
        {"a first run", "2", 2, 2, "max"},
        {"the most already saved", "2", 0, 0, "max"},
        {"one more", "3", 1, 1, "max"},
        {"beyond what the engine has", "10", 3, 3, "dry"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t asked = PicturesAsked().size();
        std::vector<std::string> options = arguments;
        options.insert(options.end(), {"--max", row.max});
        auto cli = StartCli(options);
        ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
        EXPECT_EQ(PicturesAsked().size() - asked, static_cast<std::size_t>(row.requests));
        const std::string out = cli->Output();
        EXPECT_EQ(out.substr(out.find("****")), SummaryOf("树莓派", row.saved));
        EXPECT_EQ(CountOf(out, "...成功!\n"), row.saved);
        const json counts = JsonFile(RunFolder() / "summary.json")["engines"]["360"];
        EXPECT_EQ(counts["end"], row.end);
    }
    // 2 + 0 + 1 + 3 pictures make 6 entries in a single manifest, so no run started the file again
    // or recorded a picture twice.
    const std::vector<json> entries = ManifestEntries(RunFolder());
    EXPECT_EQ(entries.size(), 6u);
    ExpectManifestMatchesDisk(RunFolder(), entries);
}

TEST_F(CliKeywordListTest, ResumeSkipsADamagedManifestAndStartsAnewWithoutOne) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    const fs::path damaged = m_dir / "pics" / "猫_20200101000000";
    fs::create_directories(damaged);
    std::ofstream(damaged / "manifest.jsonl", std::ios::binary) << "garbage\n{}\n";
    // This folder has a picture but no manifest, so the program cannot tell what was saved. Unlike
    // the damaged one, it leads to a new run folder and not to a skipped keyword.
    const fs::path unrecorded = m_dir / "pics" / "狗_20200101000000";
    fs::create_directories(unrecorded / "360");
    std::ofstream(unrecorded / "360" / "1_page1-1.jpg", std::ios::binary) << "earlier picture";
    const fs::path file = KeywordsFile("猫\n狗\n");
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360", "--keywords-file",
                         file.string(), "--resume"});
    // One skipped keyword is enough for status 1, although 狗 after it runs to its end.
    EXPECT_EQ(cli->Wait(60s), 1) << cli->Errors();
    EXPECT_EQ(cli->Errors(),
              "关键字“猫”的清单 " + (damaged / "manifest.jsonl").string() +
                  " 第 1 行不是有效的记录：跳过此关键字\n关键字“狗”最新的运行文件夹中没有清单 " +
                  (unrecorded / "manifest.jsonl").string() +
                  "，无从得知已保存哪些图片：新建运行文件夹\n");
    EXPECT_EQ(KeywordsAsked(), std::vector<std::string>{"狗"});
    EXPECT_EQ(cli->Output(),
              "360图片下载线程开启...\n360下载“狗”第1页 第1张...成功!\n"
              "360图片下载结束...\n" +
                  SummaryOf("狗", 1));
    // The earlier folders are as they were; 狗 has a second, new one.
    EXPECT_EQ(ReadFile(damaged / "manifest.jsonl"), "garbage\n{}\n");
    EXPECT_EQ(ReadFile(unrecorded / "360" / "1_page1-1.jpg"), "earlier picture");
    const std::vector<std::string> folders = FoldersOf(RunFolders(m_dir / "pics"), "狗");
    ASSERT_EQ(folders.size(), 2u);
    // The stamp from 2020 sorts before that of the new run, so the second entry is the folder just
    // made.
    EXPECT_EQ(folders[0], "狗_20200101000000");
    EXPECT_EQ(FilesBelow(m_dir / "pics" / folders[1]),
              (std::vector<std::string>{"360/1_page1-1.jpg", "manifest.jsonl", "summary.json"}));
}

TEST_F(CliKeywordListTest, AManifestPlaceTakenByALinkIsNotFollowed) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "1"});
    const fs::path run = m_dir / "pics" / "树莓派_20200101000000";
    fs::create_directories(run);
    // An existing empty file as the target makes a followed link show: it could be opened without
    // an error, and anything written through it would be found there at the end.
    std::ofstream(m_dir / "elsewhere.jsonl", std::ios::binary) << "";
    fs::create_symlink(m_dir / "elsewhere.jsonl", run / "manifest.jsonl");
    auto cli = StartCli({"--dir", (m_dir / "pics").string(), "--engines", "360", "--resume"});
    // Neither read nor written through: the keyword is left out, and says why.
    ASSERT_EQ(cli->Wait(60s), 1) << cli->Errors();
    EXPECT_EQ(cli->Errors(),
              "关键字“树莓派”的清单 " + (run / "manifest.jsonl").string() +
                  " 不是普通文件（而是符号链接、管道、设备或文件夹），不予读取：跳过此关键字\n");
    EXPECT_EQ(cli->Output(), "");
    EXPECT_TRUE(PicturesAsked().empty());
    EXPECT_EQ(KeywordsAsked(), std::vector<std::string>());
    EXPECT_EQ(ReadFile(m_dir / "elsewhere.jsonl"), "");
    // The link itself must also survive; replacing it with a regular file would leave the target
    // untouched and still be wrong.
    EXPECT_TRUE(fs::is_symlink(run / "manifest.jsonl"));
    EXPECT_FALSE(fs::exists(run / "summary.json"));
}

TEST_F(CliKeywordListTest, TheStatusLineIsDrawnOnATerminalOnlyAndErasedBeforeTheSummary) {
    StartSimulator({"--pages", "1", "--pictures-per-page", "4", "--picture-delay", "0.25"});
    const std::vector<std::string> arguments = {"--dir", (m_dir / "pics").string(), "--engines",
                                                "360"};
    // TERM has to stay the last entry of the environment, since the second half of the test
    // changes it through back().
    m_environment.push_back("TERM=xterm");
    auto cli = StartCli(arguments, ErrorsTo::kTerminal);
    ASSERT_EQ(cli->Wait(60s), 0) << cli->Errors();
    const std::string drawn = cli->Errors();
    // Drawings in place: back to the line's start, the counts, the rest of the line cleared.
    EXPECT_EQ(drawn.rfind("\r树莓派 1/1 | 360 ", 0), 0u) << drawn;
    EXPECT_NE(drawn.find("页 成功"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(" 失败0 重复0\x1B[K"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "never a line of its own";
    const std::string erase = "\r\x1B[K";
    // Checked first because the subtraction below is unsigned: with a shorter text it would wrap
    // round, and substr would throw instead of the test reporting a difference.
    ASSERT_GE(drawn.size(), erase.size());
    EXPECT_EQ(drawn.substr(drawn.size() - erase.size()), erase) << "erased at the end";
    // The log is as ever, without a trace of the status line.
    const std::string out = cli->Output();
    EXPECT_EQ(out.find('\x1B'), std::string::npos);
    EXPECT_EQ(out.substr(out.find("****")), SummaryOf("树莓派", 4));
    EXPECT_EQ(CountOf(out, "...成功!\n"), 4);

    // A terminal that cannot draw gets none.
    m_environment.back() = "TERM=dumb";
    // The second run begins with an empty save folder like the first, so that the two outputs can
    // be compared as a whole.
    fs::remove_all(m_dir / "pics");
    fs::create_directories(m_dir / "pics");
    auto dumb = StartCli(arguments, ErrorsTo::kTerminal);
    ASSERT_EQ(dumb->Wait(60s), 0) << dumb->Errors();
    EXPECT_EQ(dumb->Errors(), "");
    // The same log with and without the drawing shows that the terminal type affects standard
    // error alone.
    EXPECT_EQ(dumb->Output(), out);
}

}  // namespace
