#pragma once
// Test support: a fresh temporary folder that tests build trees in, removed with everything in
// it when the object goes. Paths are UTF-8 for building and UTF-16 for the calls under test.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "testing/wide_text.h"

namespace testing_support {

class CTestTree {
  public:
    // Under $TMPDIR (or /tmp), or under `base`.
    explicit CTestTree(const char* base = nullptr) {
        if (base == nullptr) {
            base = std::getenv("TMPDIR");
        }
        std::string pattern =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/quillmoth-files-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_strRoot = pattern;
    }
    CTestTree(const CTestTree&) = delete;
    CTestTree& operator=(const CTestTree&) = delete;
    ~CTestTree() {
        // Give back write permission first so that read-only folders can be emptied.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_strRoot, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                ::chmod(it->path().c_str(), 0700);
            }
        }
        ::chmod(m_strRoot.c_str(), 0700);
        std::filesystem::remove_all(m_strRoot, ignored);
    }

    const std::string& Root() const { return m_strRoot; }
    // Root + "/" + relative, UTF-8.
    std::string Path(const std::string& relative = std::string()) const {
        return relative.empty() ? m_strRoot : m_strRoot + "/" + relative;
    }
    // The same as UTF-16.
    std::u16string Wide(const std::string& relative = std::string()) const {
        return testing_support::Wide(Path(relative));
    }

    void Folder(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
    }
    void File(const std::string& relative, std::uintmax_t bytes = 0) const {
        const std::filesystem::path full = Path(relative);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out << std::string(static_cast<std::size_t>(bytes), 'x');
        if (!out) {
            throw std::runtime_error("cannot write " + full.string());
        }
    }
    // A sparse file of `bytes` bytes: large sizes without using the disk.
    void SparseFile(const std::string& relative, std::uintmax_t bytes) const {
        File(relative);
        std::filesystem::resize_file(Path(relative), bytes);
    }
    void Link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, Path(relative));
    }
    bool Exists(const std::string& relative) const {
        struct stat info {};
        return ::lstat(Path(relative).c_str(), &info) == 0;
    }

  private:
    std::string m_strRoot;
};

// Tests run as root in CI; permission refusals cannot be provoked for root.
inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// Runs `body` where permissions hold: directly for an ordinary user; for root, in a child
// process (a death test) that has become the unprivileged user "nobody" (65534) after `tree` was
// handed to it. The child's own assertions decide its exit code.
template <typename Body>
void RunUnprivileged(const CTestTree& tree, Body body) {
    if (!RunningAsRoot()) {
        body();
        return;
    }
    // "nobody" must be able to reach the tree through every folder above it.
    for (std::filesystem::path above = std::filesystem::path(tree.Root()).parent_path();
         !above.empty(); above = above.parent_path()) {
        struct stat info {};
        if (::stat(above.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
            GTEST_SKIP() << above << " cannot be passed by an unprivileged user";
        }
        if (above == above.root_path()) {
            break;
        }
    }
    constexpr uid_t kNobody = 65534;
    std::error_code ignored;
    ::lchown(tree.Root().c_str(), kNobody, kNobody);
    for (auto it = std::filesystem::recursive_directory_iterator(tree.Root(), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        ::lchown(it->path().c_str(), kNobody, kNobody);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0) {
                std::_Exit(2);
            }
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace testing_support
