// SPDX-License-Identifier: MIT
#pragma once
// Test support: whole files as bytes, and text as lines.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Every byte of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The lines of `text`, each without its newline; a last line without one counts too.
std::vector<std::string> TextLines(const std::string& text);

// Replaces the file's content with `bytes`; false when it cannot be written.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
