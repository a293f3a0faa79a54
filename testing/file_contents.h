#pragma once
// Test support: whole files as bytes.

#include <filesystem>
#include <string>

namespace testing_support {

// Every byte of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`; false when it cannot be written.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
