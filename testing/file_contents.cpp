// SPDX-License-Identifier: MIT
#include "testing/file_contents.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace testing_support {

// Reads and writes whole files in binary mode, so no newline is translated, and splits text into
// lines for comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) {
        bytes << in.rdbuf();
    }
    return std::move(bytes).str();
}

// Empty lines are kept: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first brings out write errors that buffering would hide.
    return static_cast<bool>(out.flush());
}

}  // namespace testing_support
