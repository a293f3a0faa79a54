// SPDX-License-Identifier: MIT
#include "testing/cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

#include "testing/file_contents.h"
#include "testing/result_page.h"
#include "testing/tool_run.h"

namespace testing_support {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds the texts a run should print, starts the child processes and checks what a run leaves on
// disk. StartSimulator or ServePictures puts host settings into m_environment, which StartCli
// hands to the program, so they have to be called before it. After the run, RunFolder finds the
// output, ManifestEntries parses its manifest and ExpectManifestMatchesDisk compares the records
// with the files. Many helpers report through gtest's EXPECT and still return a value, so a test
// goes on after such a failure.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// `engine` indexes kEngineNames unchecked and must be 0 to 3. Engine 3, page 2, number 5 with the
// default keyword gives “360下载“树莓派”第2页 第5张...” followed by the outcome.
std::string ProgressLine(int engine, int page, int number, const std::string& outcome,
                         const std::string& keyword) {
    return std::string(kEngineNames[engine]) + "下载“" + keyword + "”第" + std::to_string(page) +
           "页 第" + std::to_string(number) + "张..." + outcome;
}

std::string Summary(const std::string& keyword, const int (&saved)[4], const int (&failed)[4],
                    const std::string& engines) {
    std::string text =
        "*******************************************\n*  搜索 “" + keyword + "”结束!\n";
    // The commas at both ends let a key match only as a whole list item: "baidu,360" becomes
    // ",baidu,360,", where ",360," is found and ",bing," is not. A space after a comma would
    // prevent the match.
    const std::string list = "," + engines + ",";
    // The lines follow the order of kEngineKeys, whatever the order in `engines`.
    for (int engine = 0; engine < 4; ++engine) {
        if (list.find(std::string(",") + kEngineKeys[engine] + ",") == std::string::npos) {
            continue;
        }
        text += std::string("*  ") + kEngineNames[engine] + "下载图片成功" +
                std::to_string(saved[engine]) + "张，失败" + std::to_string(failed[engine]) +
                "张...\n";
    }
    return text + "*******************************************\n\n";
}

nlohmann::json JsonFile(const fs::path& file) {
    // The false turns parse exceptions off. A file that cannot be read arrives as empty text,
    // which is no JSON either, so it gives a discarded value too.
    return nlohmann::json::parse(ReadFile(file), nullptr, false);
}

std::vector<nlohmann::json> ManifestEntries(const fs::path& runFolder) {
    std::ifstream in(runFolder / "manifest.jsonl", std::ios::binary);
    std::vector<nlohmann::json> entries;
    for (std::string line; std::getline(in, line);) {
        // A line that does not parse is kept as a discarded value, so entries and lines keep the
        // same positions. A manifest that cannot be opened gives an empty list without a failure
        // here.
        entries.push_back(nlohmann::json::parse(line, nullptr, false));
        EXPECT_TRUE(entries.back().is_object()) << line;
    }
    return entries;
}

constexpr const char* kManifestKeys[] = {"engine", "page",  "index",  "url",   "file",   "status",
                                         "reason", "bytes", "sha256", "width", "height", "type"};
// The keys every record of this version has besides; a test may write earlier records by hand.
constexpr const char* kDataSetKeys[] = {"keyword", "phash", "matched"};

void ExpectManifestMatchesDisk(const fs::path& runFolder,
                               const std::vector<nlohmann::json>& entries) {
    // A picture kept, then replaced by a larger near-duplicate, has a second record of its
    // number: its file is gone.
    std::set<std::pair<std::string, int>> replaced;
    // A pass of its own, because the record that tells of the replacement comes after the saved
    // one. If baidu's number 3 is saved and a later near-duplicate record of number 3 has a text
    // in "matched", the pair (baidu, 3) goes into the set.
    for (const nlohmann::json& entry : entries) {
        if (entry["status"] == "near-duplicate" && entry["matched"].is_string()) {
            replaced.insert({entry["engine"].get<std::string>(), entry["index"].get<int>()});
        }
    }
    std::set<std::string> saved;
    for (const nlohmann::json& entry : entries) {
        SCOPED_TRACE(entry.dump());
        // ASSERT leaves the whole function, so the comparison with the disk is not reached after a
        // record that is no object.
        ASSERT_TRUE(entry.is_object());
        for (const char* key : kManifestKeys) {
            EXPECT_TRUE(entry.contains(key)) << key;
        }
        if (entry.contains("keyword")) {
            for (const char* key : kDataSetKeys) {
                EXPECT_TRUE(entry.contains(key)) << key;
            }
            EXPECT_TRUE(entry["keyword"].is_string() &&
                        !entry["keyword"].get<std::string>().empty());
        }
        EXPECT_TRUE(entry["page"].is_number_integer());
        EXPECT_TRUE(entry["index"].is_number_integer());
        EXPECT_TRUE(entry["url"].is_string());
        // The saved record of a replaced picture stays in the manifest but is not added to
        // `saved`, so the final comparison does not expect its file. The near-duplicate record
        // itself takes the last branch: no file, but a reason.
        if (entry["status"] == "saved" &&
            replaced.count({entry["engine"].get<std::string>(), entry["index"].get<int>()}) > 0) {
            EXPECT_FALSE(fs::exists(runFolder / entry["file"].get<std::string>()));
        } else if (entry["status"] == "saved") {
            // ASSERT rather than EXPECT, since get<std::string>() below would throw on a null.
            ASSERT_TRUE(entry["file"].is_string());
            EXPECT_TRUE(entry["reason"].is_null());
            const fs::path file = runFolder / entry["file"].get<std::string>();
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            EXPECT_EQ(entry["bytes"], fs::file_size(file));
            EXPECT_EQ(entry["sha256"], Sha256Sum(file));
            // The insert reports false when an earlier saved record already named this file.
            EXPECT_TRUE(saved.insert(entry["file"].get<std::string>()).second) << "file twice";
        } else {
            EXPECT_TRUE(entry["file"].is_null());
            EXPECT_TRUE(entry["reason"].is_string());
        }
    }
    std::set<std::string> onDisk;
    // Names are relative to the run folder, so the two exceptions hold only at its top level.
    // Comparing whole sets finds a file without a record as well as a record without a file.
    for (const std::string& file : FilesBelow(runFolder)) {
        if (file != "manifest.jsonl" && file != "summary.json") {
            onDisk.insert(file);
        }
    }
    EXPECT_EQ(onDisk, saved);
}

std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception, and an
    // error on the way ends the walk with the files found so far.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory()) {
            files.push_back(fs::relative(it->path(), folder).string());
        }
    }
    // Directory iteration has no defined order; sorting makes the results comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// The process id and test name keep test processes running side by side out of each other's
// folders. The folder is cleared first in case an earlier process with the same id left one
// behind.
void CCliRunTest::SetUp() {
    m_dir = fs::temp_directory_path() /
            ("quillmoth_cli_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "pics");
}

// The simulator is stopped before the folder goes, because its record file lies in there. Tests
// that never started one have a null pointer here.
void CCliRunTest::TearDown() {
    if (m_simulator) {
        m_simulator->Signal(SIGTERM);
        m_simulator->Wait(10s);
    }
    fs::remove_all(m_dir);
}

// -B keeps Python from writing bytecode files into the source tree. The caller's options follow
// the fixed ones.
void CCliRunTest::StartSimulator(std::vector<std::string> options) {
    std::vector<std::string> arguments = {
        QUILLMOTH_PYTHON,
        "-B",
        std::string(QUILLMOTH_SOURCE_DIR) + "/tools/engine_simulator/engine_simulator.py",
        "--record",
        (m_dir / "record.jsonl").string(),
        "--max-seconds",
        "240"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    m_simulator = std::make_unique<CSpawnedProgram>(arguments);
    const std::string ready = m_simulator->ReadLine(20s);
    // rfind with position 0 tests for a prefix. On failure the function returns before m_baseUrl
    // and the host settings are set.
    ASSERT_EQ(ready.rfind("READY http://", 0), 0u) << ready << m_simulator->Errors();
    m_baseUrl = ready.substr(6);
    for (const char* setting : {"QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST",
                                "QUILLMOTH_SOGOU_HOST", "QUILLMOTH_360_HOST"}) {
        m_environment.push_back(std::string(setting) + "=" + m_baseUrl);
    }
}

// The environment is taken as it stands at this call; settings added later do not reach this
// program. The caller owns the returned process.
std::unique_ptr<CSpawnedProgram> CCliRunTest::StartCli(std::vector<std::string> options,
                                                       ErrorsTo errorsTo) {
    std::vector<std::string> arguments = {m_strProgram};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<CSpawnedProgram>(arguments, m_environment, errorsTo);
}

// Any entry counts, files included. With several, the check fails and whichever the system lists
// first is returned; with none, an empty path.
fs::path CCliRunTest::RunFolder(const std::string& below) {
    const fs::path pictures = below.empty() ? m_dir / "pics" : m_dir / "pics" / below;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        folders.push_back(entry.path());
    }
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? fs::path() : folders.front();
}

// Reads the file anew on each call, so the result holds what had been written by then.
std::vector<std::string> CCliRunTest::Records() {
    return TextLines(ReadFile(m_dir / "record.jsonl"));
}

std::vector<nlohmann::json> CCliRunTest::RecordEntries() {
    std::vector<nlohmann::json> entries;
    for (const std::string& line : Records()) {
        entries.push_back(nlohmann::json::parse(line, nullptr, false));
        EXPECT_FALSE(entries.back().is_discarded()) << line;
    }
    return entries;
}

// A target asked for twice is listed twice, so tests can detect repeated downloads.
std::vector<std::string> CCliRunTest::PicturesAsked() {
    std::vector<std::string> targets;
    for (const nlohmann::json& entry : RecordEntries()) {
        if (entry["kind"] == "picture") {
            targets.push_back(entry["target"]);
        }
    }
    return targets;
}

// A path such as "/a.jpg" gets the server's base URL in front; anything containing "://" is linked
// unchanged.
void CCliHostileRunTest::ServePictures(const std::vector<std::string>& pictures, int engine) {
    std::vector<std::string> links;
    for (const std::string& picture : pictures) {
        links.push_back(picture.find("://") != std::string::npos ? picture
                                                                 : m_server.BaseUrl() + picture);
    }
    static constexpr const char* kSettings[4] = {"QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST",
                                                 "QUILLMOTH_SOGOU_HOST", "QUILLMOTH_360_HOST"};
    if (engine == 1) {
        m_server.Route("/images/search?q=", HostileReply(200, "text/html", BingResultPage(links)));
    } else {
        // For engines 0 and 2 the function ends here, before the environment is touched.
        ASSERT_EQ(engine, 3) << "only 360 and Bing have pages here";
        m_server.Route("/i?q=", HostileReply(200, "text/html", So360ResultPage(links)));
    }
    // Only the played engine's host is pointed at the server.
    m_environment.push_back(std::string(kSettings[engine]) + "=" + m_server.BaseUrl());
    // By convention this exempts the loopback host from a proxy set in the environment.
    m_environment.push_back("no_proxy=127.0.0.1");
}

// Polls every 10 ms for at most 30 s. A timeout fails the test but returns only from this
// function, so the caller's next statements still run.
void CCliHostileRunTest::WaitForRequests(std::size_t count) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (m_server.Targets().size() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "never asked";
        std::this_thread::sleep_for(10ms);
    }
}

// Compares whole targets, so the same path with another query is not counted.
int CCliHostileRunTest::Asked(const std::string& target) const {
    const std::vector<std::string> targets = m_server.Targets();
    return static_cast<int>(std::count(targets.begin(), targets.end(), target));
}

}  // namespace testing_support
