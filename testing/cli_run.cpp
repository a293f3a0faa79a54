#include "testing/cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace testing_support {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::string Summary(const std::string& keyword, const int (&saved)[4], const int (&failed)[4]) {
    std::string text =
        "*******************************************\n*  搜索 “" + keyword + "”结束!\n";
    for (int engine = 0; engine < 4; ++engine) {
        text += std::string("*  ") + kEngineNames[engine] + "下载图片成功" +
                std::to_string(saved[engine]) + "张，失败" + std::to_string(failed[engine]) +
                "张...\n";
    }
    return text + "*******************************************\n\n";
}

void CCliRunTest::SetUp() {
    m_dir = fs::temp_directory_path() /
            ("quillmoth_cli_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "pics");
}

void CCliRunTest::TearDown() {
    if (m_simulator) {
        m_simulator->Signal(SIGTERM);
        m_simulator->Wait(10s);
    }
    fs::remove_all(m_dir);
}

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
    ASSERT_EQ(ready.rfind("READY http://", 0), 0u) << ready << m_simulator->Errors();
    m_baseUrl = ready.substr(6);
    for (const char* setting : {"QUILLMOTH_BAIDU_HOST", "QUILLMOTH_BING_HOST",
                                "QUILLMOTH_SOGOU_HOST", "QUILLMOTH_360_HOST"}) {
        m_environment.push_back(std::string(setting) + "=" + m_baseUrl);
    }
}

std::unique_ptr<CSpawnedProgram> CCliRunTest::StartCli(std::vector<std::string> options) {
    std::vector<std::string> arguments = {m_strProgram};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<CSpawnedProgram>(arguments, m_environment);
}

fs::path CCliRunTest::RunFolder() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(m_dir / "pics")) {
        folders.push_back(entry.path());
    }
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? fs::path() : folders.front();
}

std::vector<std::string> CCliRunTest::Records() {
    std::ifstream in(m_dir / "record.jsonl");
    std::vector<std::string> records;
    for (std::string line; std::getline(in, line);) {
        records.push_back(line);
    }
    return records;
}

std::vector<nlohmann::json> CCliRunTest::RecordEntries() {
    std::vector<nlohmann::json> entries;
    for (const std::string& line : Records()) {
        entries.push_back(nlohmann::json::parse(line, nullptr, false));
        EXPECT_FALSE(entries.back().is_discarded()) << line;
    }
    return entries;
}

}  // namespace testing_support
